import { describe, expect, it } from 'vitest';
import {
  findScribbleTables,
  normalizeSpaceTable,
  pipeCellRanges,
  spaceCellRanges,
  tableCellSelection,
  selectionClasses,
  type TableSelection,
  type TextRange,
} from './tables';

// Reads back the text of every range, so the cases show what the ranges cover.
const texts = (text: string, ranges: TextRange[]) => ranges.map((r) => text.slice(r.start, r.end));

describe('row cell ranges', () => {
  it.each([
    [
      '| a | b |',
      10,
      [
        { start: 12, end: 13 },
        { start: 16, end: 17 },
      ],
    ],
    [
      'a|b',
      0,
      [
        { start: 0, end: 1 },
        { start: 2, end: 3 },
      ],
    ],
    ['|', 0, []],
    [
      '| |  |',
      0,
      [
        { start: 2, end: 2 },
        { start: 5, end: 5 },
      ],
    ],
    ['no bars', 0, []],
    ['  | x\t|  ', 5, [{ start: 9, end: 10 }]],
  ])('pipeCellRanges(%j, %i)', (line, start, ranges) => {
    expect(pipeCellRanges(line, start)).toEqual(ranges);
  });

  it.each([
    ['a  b', ['a', 'b']],
    ['  Name\t  Age  City  ', ['Name', 'Age', 'City']],
    ['a b', []],
    ['x  ', []],
  ])('spaceCellRanges(%j)', (line, cells) => {
    expect(texts(line, spaceCellRanges(line, 0))).toEqual(cells);
  });
});

describe('findScribbleTables', () => {
  it('pads the header of a pipe table up to the delimiter count', () => {
    const text = 'a | b\n--- | --- | ---\n1 | 2 | 3';
    const [table] = findScribbleTables(text).tables;
    expect(table.syntax).toBe('pipe');
    expect(table.range).toEqual({ start: 0, end: text.length });
    expect(texts(text, table.header)).toEqual(['a', 'b', '']);
    expect(table.header[2]).toEqual({ start: 5, end: 5 });
    expect(texts(text, table.rows[0])).toEqual(['1', '2', '3']);
  });

  it('pads short pipe rows at the end of their own line and keeps long ones', () => {
    const text = 'x\n\n| a | b |\n|---|---|\n| 1 |\n| 2 | 3 | 4 |';
    const [table] = findScribbleTables(text).tables;
    expect(table.range.start).toBe(3);
    const rowLine = text.indexOf('| 1 |');
    expect(table.rows[0]).toEqual([
      { start: rowLine + 2, end: rowLine + 3 },
      { start: rowLine + 5, end: rowLine + 5 },
    ]);
    expect(texts(text, table.rows[1])).toEqual(['2', '3', '4']);
  });

  it('ends a pipe table without body rows at its delimiter row', () => {
    const text = '| a | b |\n|---|---|\n\nafter';
    const [table] = findScribbleTables(text).tables;
    expect(table.rows).toEqual([]);
    expect(table.range).toEqual({ start: 0, end: 19 });
  });

  it('ends a pipe table before a line without a bar', () => {
    const text = 'a | b\n--- | ---\n1\n2 | 3';
    const { tables } = findScribbleTables(text);
    expect(tables).toHaveLength(1);
    expect(tables[0].rows).toEqual([]);
    expect(tables[0].range.end).toBe(15);
  });

  it('pads space rows to the header count only', () => {
    const text = 'Name  Age  City\nBob  42\nA  B  C  D';
    const [table] = findScribbleTables(text).tables;
    expect(table.syntax).toBe('space');
    expect(texts(text, table.header)).toEqual(['Name', 'Age', 'City']);
    expect(table.rows[0][2]).toEqual({ start: 23, end: 23 });
    expect(texts(text, table.rows[1])).toEqual(['A', 'B', 'C', 'D']);
    expect(table.range).toEqual({ start: 0, end: text.length });
  });

  it('counts UTF-16 units and a CR LF pair as one position', () => {
    const text = '😀 | é\r\n---|---\r\n𝄞x | y';
    const normalized = text.replace(/\r\n/g, '\n');
    const [table] = findScribbleTables(text).tables;
    expect(table.header).toEqual([
      { start: 0, end: 2 },
      { start: 5, end: 6 },
    ]);
    expect(texts(normalized, table.rows[0])).toEqual(['𝄞x', 'y']);
    expect(table.rows[0][0]).toEqual({ start: 15, end: 18 });
    expect(table.range.end).toBe(normalized.length);
  });

  it('finds only the tables the block grammar draws', () => {
    const text = [
      '```',
      'a | b',
      '--- | ---',
      '```',
      '# a | b',
      '--- | ---',
      '- x | y',
      '- --- | ---',
      'p  q  r',
      's  t  u',
    ].join('\n');
    const { tables } = findScribbleTables(text);
    expect(tables).toHaveLength(1);
    expect(tables[0].syntax).toBe('space');
    expect(texts(text, tables[0].header)).toEqual(['p', 'q', 'r']);
  });

  it.each([[undefined], [''], [' \n\t']])('has no tables in %j', (text) => {
    expect(findScribbleTables(text)).toEqual({ tables: [] });
  });

  it('gives tables in text order', () => {
    const text = 'a  b  c\n1  2  3\n\nx | y\n--- | ---';
    expect(findScribbleTables(text).tables.map((t) => t.syntax)).toEqual(['space', 'pipe']);
  });
});

describe('normalizeSpaceTable', () => {
  it.each([
    ['keeps a canonical table and its indent', '  Name  Age  City\n  Ann  31  Oslo', 0, null],
    ['pads a short row', 'Name  Age  City\nBob  42', 0, 'Name  Age  City\nBob  42  '],
    ['pads the header', 'a  b  c\n1  2  3  4', 0, 'a  b  c  \n1  2  3  4'],
    [
      'collapses tabs and wide gaps',
      'p\n\na\tb     c\n1\t\t2\t3\n\nz',
      0,
      'p\n\na  b  c\n1  2  3\n\nz',
    ],
    [
      'writes LF line breaks everywhere',
      'x\r\na  b  c\r\n1  2  3\r\ny',
      0,
      'x\na  b  c\n1  2  3\ny',
    ],
  ])('%s', (_name, text, index, expected) => {
    const result = normalizeSpaceTable(text, index);
    expect(result).not.toBeNull();
    expect(result!.next).toBe(expected ?? text);
    expect(normalizeSpaceTable(result!.next, index)!.next).toBe(result!.next);
  });

  it.each([
    ['a pipe table', 'a | b\n--- | ---', 0],
    ['an index past the last table', 'a  b  c\n1  2  3', 1],
    ['a text without tables', 'hello', 0],
  ])('returns null for %s', (_name, text, index) => {
    expect(normalizeSpaceTable(text, index)).toBeNull();
  });
});

describe('table selection', () => {
  const body = (over: Partial<TableSelection>): TableSelection => ({
    tableIndex: 0,
    section: 'body',
    rowStart: 0,
    rowEnd: 0,
    colStart: 0,
    colEnd: 0,
    origin: 'cell',
    ...over,
  });

  it('selects nothing without a selection or in another table', () => {
    expect(tableCellSelection(null, 0, 'body', 0, 0).selected).toBe(false);
    expect(tableCellSelection(body({ tableIndex: 1 }), 0, 'body', 0, 0).selected).toBe(false);
  });

  it('orders reversed bounds', () => {
    const sel = body({ colStart: 3, colEnd: 1, rowStart: 2, rowEnd: 0 });
    const picked = [0, 1, 2, 3, 4].filter((c) => tableCellSelection(sel, 0, 'body', 1, c).selected);
    expect(picked).toEqual([1, 2, 3]);
    expect(tableCellSelection(sel, 0, 'body', 3, 2).selected).toBe(false);
    expect(tableCellSelection(sel, 0, 'head', 0, 2).selected).toBe(false);
  });

  // Edge classes of a 2x2 body selection plus its header, drawn as one frame.
  it.each([
    ['head', 0, 0, ['top', 'left', 'tl']],
    ['head', 0, 1, ['top', 'right', 'tr']],
    ['body', 0, 0, ['left']],
    ['body', 0, 1, ['right']],
    ['body', 1, 0, ['bottom', 'left', 'bl']],
    ['body', 1, 1, ['bottom', 'right', 'br']],
  ] as const)('includeHeader frame: %s row %i col %i', (section, row, col, edges) => {
    const sel = body({ rowEnd: 1, colEnd: 1, includeHeader: true });
    const cell = tableCellSelection(sel, 0, section, row, col);
    expect(selectionClasses(cell)).toEqual([
      'md-preview__cell--selected',
      ...edges.map((e) => `md-preview__cell--sel-${e}`),
    ]);
  });

  it('frames a header selection alone', () => {
    const sel: TableSelection = { ...body({ colEnd: 1 }), section: 'head' };
    expect(tableCellSelection(sel, 0, 'head', 0, 0).edges).toMatchObject({
      top: true,
      bottom: true,
      left: true,
      right: false,
    });
    expect(tableCellSelection(sel, 0, 'body', 0, 0).selected).toBe(false);
  });

  it('draws a top edge on the first body row when the header is not included', () => {
    const cell = tableCellSelection(body({}), 0, 'body', 0, 0);
    expect(cell.edges).toEqual({
      top: true,
      bottom: true,
      left: true,
      right: true,
      tl: true,
      tr: true,
      bl: true,
      br: true,
    });
    expect(tableCellSelection(body({}), 0, 'head', 0, 0).selected).toBe(false);
  });
});
