import { describe, expect, it } from 'vitest';
import { rescanBlocks, scanBlocks } from './blockRescan';
import { scanMarkdownBlocks } from './markdown';

const PAGE = [
  '## Week plan',
  'Call the **supplier** before friday',
  'Notes from the ==standup==',
  '',
  '- draft the report',
  '- review pull requests',
  '',
  'name | owner | due',
  '--- | :---: | ---:',
  'item | ann | next week',
  '',
  'task  owner  state',
  'wash  me  open',
  '',
  '```ts',
  'const x = 2; // **here**',
  '```',
  'A plain paragraph line.',
  'and its second line',
  '',
  '---',
  'last words',
];

type Edit = (lines: string[]) => string[];
const at =
  (index: number, line: string): Edit =>
  (lines) =>
    lines.map((old, i) => (i === index ? line : old));
const insert =
  (index: number, ...added: string[]): Edit =>
  (lines) => [...lines.slice(0, index), ...added, ...lines.slice(index)];
const remove =
  (index: number, count = 1): Edit =>
  (lines) => [...lines.slice(0, index), ...lines.slice(index + count)];
// Joining line i with the next, as a backspace at its start does.
const join =
  (index: number): Edit =>
  (lines) => [...lines.slice(0, index), lines[index] + lines[index + 1], ...lines.slice(index + 2)];
const split =
  (index: number, column: number): Edit =>
  (lines) => [
    ...lines.slice(0, index),
    lines[index].slice(0, column),
    lines[index].slice(column),
    ...lines.slice(index + 1),
  ];

const cases: [string, Edit][] = [
  ['typing at the top', at(0, '## Week plans')],
  ['typing in the middle', at(1, 'Call the **supplier** before friday e')],
  ['typing at the end', at(21, 'last words e')],
  ['a new line at the end', insert(22, '')],
  ['a new first line', insert(0, 'hello')],
  ['a heading turned paragraph', at(0, '#Week plan')],
  ['a paragraph line that becomes a table head', insert(3, '--- | ---')],
  ['typing in a pipe table cell', at(9, 'item | anne | next week')],
  ['a pipe table losing its delimiter', at(8, '-- | :---: | ---:')],
  ['a space table row losing its columns', at(12, 'wash me open')],
  ['typing inside fenced code', at(15, 'const x = 3; // **here**')],
  ['the opening fence removed', remove(14)],
  ['the closing fence removed', remove(16)],
  ['a fence opened above everything', insert(0, '```')],
  ['a fence opened in the middle', insert(7, '```')],
  ['a blank line removed between blocks', remove(3)],
  ['a list item joined with the next', join(4)],
  ['a paragraph joined with the blank after it', join(2)],
  ['a paragraph split', split(17, 7)],
  ['a table row split', split(9, 6)],
  ['a list split into two lines', split(5, 2)],
  ['the rule line joined with the last', join(20)],
  ['a blank line typed into', at(13, 'x')],
  ['everything removed', () => ['']],
  ['lines pasted in the middle', insert(10, 'a | b', '--- | ---', '1 | 2', '', '- one')],
  ['a block of lines deleted', remove(6, 9)],
  ['the same lines repeated', insert(3, '', '')],
];

describe('rescanBlocks', () => {
  for (const preserve of [true, false]) {
    it.each(cases)(
      `equals a full scan after %s (blank lines ${preserve ? 'kept' : 'dropped'})`,
      (_name, edit) => {
        const previous = scanBlocks(PAGE, preserve);
        const next = edit(PAGE);
        const scan = rescanBlocks(previous, next, preserve);
        expect(scan.blocks).toEqual(scanMarkdownBlocks(next, preserve));
      },
    );
  }

  it('keeps the block objects the change did not reach and scans little again', () => {
    const lines = Array.from({ length: 400 }, (_, i) => (i % 4 === 3 ? '' : `line ${i}`));
    const previous = scanBlocks(lines, true);
    const next = insert(201, 'typed')(lines);
    const scan = rescanBlocks(previous, next, true);
    expect(scan.blocks).toEqual(scanMarkdownBlocks(next, true));
    const { first, end } = scan.rescanned;
    expect(end - first).toBeLessThanOrEqual(3);
    expect(scan.blocks[0]).toBe(previous.blocks[0]);
    expect(scan.blocks[first - 1].block).toBe(previous.blocks[first - 1].block);
    expect(scan.blocks.at(-1)?.block).toBe(previous.blocks.at(-1)?.block);
  });

  it('hands back the last blocks when nothing changed', () => {
    const previous = scanBlocks(PAGE, true);
    expect(rescanBlocks(previous, [...PAGE], true).blocks).toBe(previous.blocks);
  });

  it('scans everything when blank lines are read differently', () => {
    const previous = scanBlocks(PAGE, true);
    expect(rescanBlocks(previous, PAGE, false).blocks).toEqual(scanMarkdownBlocks(PAGE, false));
  });
});
