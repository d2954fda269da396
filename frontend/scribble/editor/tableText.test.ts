import { describe, expect, it } from 'vitest';
import { findScribbleTables, type TableSelection } from '../tables';
import { parseMarkdownBlocks } from '../markdown';
import {
  clearCells,
  cleanCellInput,
  outerBarsFor,
  shiftPastBars,
  withOuterBars,
  editableRange,
  navigateCell,
  removeRanges,
  rowDeletion,
  rowInsertion,
  selectedCellRanges,
  spaceTableToPipe,
  type CellAddress,
} from './tableText';
import { applyTextEdit } from './inlineMarker';

const head = (col: number): CellAddress => ({ section: 'head', row: 0, col });
const body = (row: number, col: number): CellAddress => ({ section: 'body', row, col });

describe('navigateCell (3 columns, 2 body rows)', () => {
  it.each([
    ['Tab moves right', body(0, 0), 'Tab', false, body(0, 1)],
    ['Tab past the last column goes to the next row', body(0, 2), 'Tab', false, body(1, 0)],
    ['Tab on the last cell stays in that row', body(1, 2), 'Tab', false, body(1, 0)],
    ['Tab from the last header cell goes to body row 0', head(2), 'Tab', false, body(0, 0)],
    ['Shift+Tab moves left', body(1, 1), 'Tab', true, body(1, 0)],
    ['Shift+Tab before column 0 goes to the previous row end', body(1, 0), 'Tab', true, body(0, 2)],
    ['Shift+Tab on body row 0 column 0 stays on row 0', body(0, 0), 'Tab', true, body(0, 2)],
    ['Shift+Tab from header column 0 goes to body row 0', head(0), 'Tab', true, body(0, 2)],
    ['Enter in the header goes to body row 0', head(1), 'Enter', false, body(0, 1)],
    ['Enter goes down', body(0, 1), 'Enter', false, body(1, 1)],
    ['Enter on the last row stays', body(1, 1), 'Enter', false, body(1, 1)],
    ['Shift+Enter goes up', body(1, 2), 'Enter', true, body(0, 2)],
    ['Shift+Enter on body row 0 does nothing', body(0, 2), 'Enter', true, null],
  ] as const)('%s', (_name, from, key, shift, expected) => {
    expect(navigateCell(from, key, shift, 3, 2)).toEqual(expected);
  });
});

describe('table text edits', () => {
  const pipe = 'intro\n| a | b | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n  | 4 | 5 | 6 |';

  it('types into an empty cell between its padding blanks', () => {
    const text = '| a |  |';
    expect(editableRange(text, { start: 7, end: 7 })).toEqual({ start: 6, end: 6 });
    expect(editableRange(text, { start: 2, end: 3 })).toEqual({ start: 2, end: 3 });
    expect(editableRange('|a||', { start: 3, end: 3 })).toEqual({ start: 3, end: 3 });
  });

  it('cleans typed cell text', () => {
    expect(cleanCellInput('x|y')).toBe('x\u00a6y');
    expect(cleanCellInput('one\r\n\r\ntwo\nthree')).toBe('one two three');
  });

  it('clears the selected cells and keeps the columns', () => {
    const table = findScribbleTables(pipe).tables[0];
    const ranges = selectedCellRanges(table, {
      tableIndex: 0,
      section: 'body',
      rowStart: 1,
      rowEnd: 0,
      colStart: 1,
      colEnd: 0,
      origin: 'cell',
    });
    expect(removeRanges(pipe, ranges)).toBe(
      'intro\n| a | b | c |\n| --- | --- | --- |\n|  |  | 3 |\n  |  |  | 6 |',
    );
  });

  it('adds an empty row below with the row indentation', () => {
    const table = findScribbleTables(pipe).tables[0];
    const edit = rowInsertion(pipe, table, 1)!;
    expect(applyTextEdit(pipe, edit).split('\n').at(-1)).toBe('  |  |  |  |');
  });

  it.each([
    [
      'a middle row takes its line break after it',
      0,
      'intro\n| a | b | c |\n| --- | --- | --- |\n  | 4 | 5 | 6 |',
    ],
    [
      'the last line of the page takes the break before it',
      1,
      'intro\n| a | b | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |',
    ],
  ])('deleting a row: %s', (_name, row, expected) => {
    const table = findScribbleTables(pipe).tables[0];
    expect(applyTextEdit(pipe, rowDeletion(pipe, table, row)!)).toBe(expected);
  });

  it('rewrites a space table in pipe syntax so an empty cell keeps its column', () => {
    const space = 'Name  Age  City\nAnn  31  Oslo\nBo  40  Rome';
    const piped = spaceTableToPipe(space, 0)!;
    expect(piped).toBe(
      '| Name | Age | City |\n| --- | --- | --- |\n| Ann | 31 | Oslo |\n| Bo | 40 | Rome |',
    );
    const table = findScribbleTables(piped).tables[0];
    expect(table.syntax).toBe('pipe');
    const cleared = removeRanges(piped, [table.rows[0][1]]);
    const after = findScribbleTables(cleared).tables[0];
    expect(after.rows[0].map((cell) => cleared.slice(cell.start, cell.end))).toEqual([
      'Ann',
      '',
      'Oslo',
    ]);
    expect(spaceTableToPipe(pipe, 0)).toBeNull();
  });
});

describe('emptying cells of pipe rows without outer bars', () => {
  const bare = 'Task | Owner | Due\n--- | --- | ---\nPaint | Ann | May\n  Fix | Bo | June';
  const cells = (over: Partial<TableSelection>): TableSelection => ({
    tableIndex: 0,
    section: 'body',
    rowStart: 0,
    rowEnd: 0,
    colStart: 0,
    colEnd: 2,
    origin: 'cell',
    ...over,
  });
  /** The table as drawn: header and body rows, each a list of cell texts. */
  const drawn = (text: string) => {
    const table = parseMarkdownBlocks(text).find((block) => block.type === 'table');
    return table && table.type === 'table' ? [table.header, ...table.rows] : null;
  };

  it.each([
    [
      'a whole row',
      cells({}),
      'Task | Owner | Due\n--- | --- | ---\n|  |  |  |\n  Fix | Bo | June',
      [
        ['', '', ''],
        ['Fix', 'Bo', 'June'],
      ],
    ],
    [
      'the first cell',
      cells({ colEnd: 0 }),
      'Task | Owner | Due\n--- | --- | ---\n|  | Ann | May\n  Fix | Bo | June',
      [
        ['', 'Ann', 'May'],
        ['Fix', 'Bo', 'June'],
      ],
    ],
    [
      'the last cell',
      cells({ colStart: 2 }),
      'Task | Owner | Due\n--- | --- | ---\nPaint | Ann |  |\n  Fix | Bo | June',
      [
        ['Paint', 'Ann', ''],
        ['Fix', 'Bo', 'June'],
      ],
    ],
    [
      'a middle cell, which needs no bar',
      cells({ colStart: 1, colEnd: 1 }),
      'Task | Owner | Due\n--- | --- | ---\nPaint |  | May\n  Fix | Bo | June',
      [
        ['Paint', '', 'May'],
        ['Fix', 'Bo', 'June'],
      ],
    ],
    [
      'the first column of two rows, one indented',
      cells({ rowEnd: 1, colEnd: 0 }),
      'Task | Owner | Due\n--- | --- | ---\n|  | Ann | May\n  |  | Bo | June',
      [
        ['', 'Ann', 'May'],
        ['', 'Bo', 'June'],
      ],
    ],
    [
      'header cells',
      cells({ section: 'head', colStart: 1 }),
      'Task |  |  |\n--- | --- | ---\nPaint | Ann | May\n  Fix | Bo | June',
      [
        ['Paint', 'Ann', 'May'],
        ['Fix', 'Bo', 'June'],
      ],
    ],
  ])('%s', (_name, selection, text, rows) => {
    const cleared = clearCells(bare, selection)!;
    expect(cleared).toBe(text);
    const table = drawn(cleared)!;
    expect(table.slice(1)).toEqual(rows);
    for (const row of table) expect(row).toHaveLength(3);
  });

  it('adds no bar to rows that have them', () => {
    const piped = '| a | b |\n| --- | --- |\n| 1 | 2 |';
    expect(clearCells(piped, cells({ colEnd: 1 }))).toBe('| a | b |\n| --- | --- |\n|  |  |');
  });

  it('is null for a missing table or row', () => {
    expect(clearCells(bare, cells({ tableIndex: 1 }))).toBeNull();
    expect(clearCells(bare, cells({ rowStart: 5, rowEnd: 5 }))).toBeNull();
  });

  it('keeps a cell being emptied in the cell editor inside the bars', () => {
    const table = findScribbleTables(bare).tables[0];
    const [first, , last] = table.rows[0];
    const bars = outerBarsFor(bare, table, [body(0, 0), body(0, 2)]);
    const barred = withOuterBars(bare, bars);
    expect(barred.split('\n')[2]).toBe('| Paint | Ann | May |');
    const at = (range: { start: number; end: number }) =>
      barred.slice(shiftPastBars(range.start, bars), shiftPastBars(range.end, bars));
    expect([at(first), at(last)]).toEqual(['Paint', 'May']);
    expect(outerBarsFor(bare, table, [body(0, 1)])).toEqual([]);
  });
});
