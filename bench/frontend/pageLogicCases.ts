// The page-logic benchmark cases, shared by the vitest benches (V8) and the bundle that runs
// them in the app's own engine (JavaScriptCore, bench/frontend/jsc). A case with a goal is
// one the page runs inside a 16 ms frame.
import { SMART_DATE_HINT, splitInkTokens } from '$scribble/inlineSegments';
import { findNaturalDates } from '$tasks/naturalDates';
import { parseInlineMarkdown, parseMarkdownBlocks, type InlineNode } from '$scribble/markdown';
import { findScribbleTables } from '$scribble/tables';
import { inkSegmentsOf, inlineNodesOf } from '$scribble/lineCache';
import { applyTextToDocument, documentFromText } from '$scribble/workspace';
import { scribblePage } from './scribblePage.mjs';

export interface PageLogicCase {
  group: string;
  name: string;
  run: () => void;
  goalMs?: number;
}

export const FRAME_MS = 16;
const LINE_COUNT = 5_000;

function lines(shapes: readonly string[], count: number): string[] {
  let seed = 7;
  const out: string[] = [];
  for (let i = 0; i < count; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    out.push(shapes[(seed >>> 16) % shapes.length]);
  }
  return out;
}

// Lines with date phrases, times, numbers and tables: a worst case where nearly every line
// holds something to read.
const DENSE = [
  'Call dentist tomorrow at 2pm about the crown',
  '- [ ] Ship the release notes by fri #forest',
  '| Ana | Draft spec review | 5/3 |',
  'Pay rent March 3rd, 2026 and renew parking 2026-04-01',
  '  * groceries: milk, eggs, bread, 2.5/10 rating for the old store',
  'Standup weekdays at 9am in room 4B',
  'Think about whether 13pm or 3 amazing ideas are worth it',
  'Follow up in 2 days, then again next week if no answer',
  'Wrap up eod; lunch review after lunch; party tonight',
  '> quote: in 90 min we land, next wed we rest',
  'Score (8/10): great',
];

// Mostly prose, headings and lists, with a date phrase on about one line in eight.
const TYPICAL = [
  '# Weekly review',
  'Meeting notes: discussed roadmap, budget and hiring plan for the quarter',
  'Long paragraph line without any date phrase at all, just words and more words to read through.',
  '- keep the onboarding copy short and friendly',
  '- ask design about the empty states',
  '',
  'Call dentist tomorrow at 2pm about the crown',
  'The new parser handles most phrases people type into the composer.',
];

function inlineTexts(nodes: InlineNode[], into: string[]): void {
  for (const node of nodes) {
    if (node.type === 'text') into.push(node.text);
    else if (node.type !== 'code') inlineTexts(node.children, into);
  }
}

/** The preview's work for a whole page: blocks, then each line's inline nodes and marks. */
function renderLogic(text: string, textLines: readonly string[], now: Date): void {
  parseMarkdownBlocks(text, { preserveBlankLines: true });
  for (const line of textLines) {
    const texts: string[] = [];
    inlineTexts(parseInlineMarkdown(line), texts);
    for (const piece of texts) splitInkTokens(piece, 4, now);
  }
}

/** The same work on a keystroke: each line's nodes and marks come from the line cache. */
function renderLogicCached(text: string, textLines: readonly string[]): void {
  parseMarkdownBlocks(text, { preserveBlankLines: true });
  for (const line of textLines) {
    const texts: string[] = [];
    inlineTexts(inlineNodesOf(line), texts);
    for (const piece of texts) inkSegmentsOf(piece, 4);
  }
}

export function pageLogicCases(): PageLogicCase[] {
  const cases: PageLogicCase[] = [];
  const datesNow = new Date(2026, 2, 4, 14, 0);
  for (const [kind, shapes] of [
    ['dense', DENSE],
    ['typical', TYPICAL],
  ] as const) {
    const noteLines = lines(shapes, LINE_COUNT);
    const text = noteLines.join('\n');
    const group = `findNaturalDates over a ${LINE_COUNT}-line ${kind} note`;
    cases.push({
      group,
      name: 'line by line (as the markdown view draws)',
      run: () => {
        for (const line of noteLines) findNaturalDates(line, datesNow);
      },
      goalMs: kind === 'dense' ? FRAME_MS : undefined,
    });
    cases.push({
      group,
      name: 'whole note in one call',
      run: () => findNaturalDates(text, datesNow),
    });
  }

  const now = new Date('2026-03-04T10:00:00Z');
  const page = scribblePage(LINE_COUNT);
  const pageLines = page.split('\n');
  const group = `scribble page of ${LINE_COUNT} lines`;
  cases.push({
    group,
    name: 'parseMarkdownBlocks (scribble variant)',
    run: () => parseMarkdownBlocks(page, { preserveBlankLines: true }),
  });
  cases.push({
    group,
    name: 'blocks + inline nodes + ink and date marks (full re-render logic)',
    run: () => renderLogic(page, pageLines, now),
    goalMs: FRAME_MS,
  });
  // One new character in the middle line per run; every other line is as last time.
  const middle = pageLines.length >> 1;
  const before = pageLines.slice(0, middle).join('\n');
  const after = pageLines.slice(middle + 1).join('\n');
  const typed = pageLines.slice();
  let keystrokes = 0;
  cases.push({
    group,
    name: 're-render after one keystroke (unchanged lines cached)',
    run: () => {
      keystrokes += 1;
      typed[middle] = `${pageLines[middle]} typed ${keystrokes}`;
      renderLogicCached(`${before}\n${typed[middle]}\n${after}`, typed);
    },
    goalMs: FRAME_MS,
  });
  const hinted = pageLines.filter((line) => SMART_DATE_HINT.test(line));
  cases.push({
    group,
    name: `findNaturalDates alone (${hinted.length} hinted lines)`,
    run: () => {
      for (const line of hinted) findNaturalDates(line, now);
    },
  });
  cases.push({ group, name: 'findScribbleTables', run: () => findScribbleTables(page) });

  const document = documentFromText(page);
  const edited = pageLines.slice();
  edited.splice(2500, 0, 'a new line typed in the middle');
  const editedText = edited.join('\n');
  cases.push({
    group,
    name: 'applyTextToDocument after inserting one line',
    run: () => applyTextToDocument(document, editedText),
  });
  // A paste that replaces every line: the matching gives up at its edit limit.
  const replaced = pageLines.map((line, i) => `${i}: ${line}`).join('\n');
  cases.push({
    group,
    name: 'applyTextToDocument after replacing every line',
    run: () => applyTextToDocument(document, replaced),
  });
  return cases;
}
