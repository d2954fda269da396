// Run by hand: npx vitest bench --run bench/frontend/scribbleMarkdown.bench.ts
// The scribble view re-parses the whole page on every keystroke; a 5,000-line note should
// parse (and its inline text split) well within one 16 ms frame.
import { bench, describe } from 'vitest';
import { SMART_DATE_HINT, splitInkTokens } from '$scribble/inlineSegments';
import { findNaturalDates } from '$tasks/naturalDates';
import { parseInlineMarkdown, parseMarkdownBlocks, type InlineNode } from '$scribble/markdown';
import { findScribbleTables } from '$scribble/tables';
import { applyTextToDocument, documentFromText } from '$scribble/workspace';

const LINES = 5000;
const NOW = new Date('2026-03-04T10:00:00Z');

// A mixed note: headings, prose with inline marks, ink tags and dates, lists, tables, code.
const PATTERN = [
  '## Week {n} plan',
  'Call the **supplier** about *invoice* {n} before friday #ember',
  'Notes from the ==standup==, nothing urgent, see `ticket-{n}`',
  '',
  '- draft the report tomorrow at 3pm',
  '- review {n} pull requests #forest',
  '1. book flights for jan 5',
  '',
  'name | owner | due',
  '--- | :---: | ---:',
  'item {n} | ann | next week',
  'item {n}b | bob | in 2 days',
  '',
  'task  owner  state',
  'wash  me  open',
  '',
  '```ts',
  'const x = {n} * 2; // not markdown **here**',
  '```',
  'A plain paragraph line without any hint words at all, just text.',
  '',
];

function makeNote(lines: number): string {
  const out: string[] = [];
  for (let n = 0; out.length < lines; n += 1) {
    for (const line of PATTERN) out.push(line.replaceAll('{n}', String(n)));
  }
  return out.slice(0, lines).join('\n');
}

const note = makeNote(LINES);
const noteLines = note.split('\n');

function inlineTexts(nodes: InlineNode[], into: string[]): void {
  for (const node of nodes) {
    if (node.type === 'text') into.push(node.text);
    else if (node.type !== 'code') inlineTexts(node.children, into);
  }
}

describe(`scribble page of ${LINES} lines`, () => {
  bench('parseMarkdownBlocks (scribble variant)', () => {
    parseMarkdownBlocks(note, { preserveBlankLines: true });
  });

  bench('blocks + inline nodes + ink and date marks (full re-render logic)', () => {
    parseMarkdownBlocks(note, { preserveBlankLines: true });
    for (const line of noteLines) {
      const texts: string[] = [];
      inlineTexts(parseInlineMarkdown(line), texts);
      for (const text of texts) splitInkTokens(text, 4, NOW);
    }
  });

  // The share of the date finder in the line above: the same calls, nothing else.
  const hinted = noteLines.filter((line) => SMART_DATE_HINT.test(line));
  bench(`findNaturalDates alone (${hinted.length} hinted lines)`, () => {
    for (const line of hinted) findNaturalDates(line, NOW);
  });

  bench('findScribbleTables', () => {
    findScribbleTables(note);
  });

  const document = documentFromText(note);
  const edited = noteLines.slice();
  edited.splice(2500, 0, 'a new line typed in the middle');
  const editedText = edited.join('\n');
  bench('applyTextToDocument after inserting one line', () => {
    applyTextToDocument(document, editedText);
  });

  // A paste that replaces every line: the matching gives up at its edit limit.
  const replaced = noteLines.map((line, i) => `${i}: ${line}`).join('\n');
  bench('applyTextToDocument after replacing every line', () => {
    applyTextToDocument(document, replaced);
  });
});
