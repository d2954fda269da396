import { describe, expect, test } from 'vitest';
import type { TableSelection } from '../tables';
import {
  anchorOf,
  autoScrollStep,
  coversManyCells,
  dragSelection,
  dragStillOnStart,
  relativeBox,
  rowHandlePlaces,
  rowSelection,
  rowTarget,
  sameCells,
} from './tableGestures';

const body = (rowStart: number, rowEnd: number, colStart: number, colEnd: number) =>
  ({ tableIndex: 1, section: 'body', rowStart, rowEnd, colStart, colEnd, origin: 'cell' }) as const;

describe('drag selection', () => {
  test.each([
    [
      'within the body, from its start to the hit',
      { tableIndex: 1, section: 'body', row: 2, col: 0 },
      { section: 'body', row: 0, col: 3 },
      body(2, 0, 0, 3),
    ],
    [
      'within the header, one row',
      { tableIndex: 1, section: 'head', row: 0, col: 2 },
      { section: 'head', row: 0, col: 0 },
      { ...body(0, 0, 2, 0), section: 'head' },
    ],
    [
      'from the header into the body: body rows from the top, header included',
      { tableIndex: 1, section: 'head', row: 0, col: 1 },
      { section: 'body', row: 3, col: 2 },
      { ...body(0, 3, 1, 2), includeHeader: true },
    ],
    [
      'from the body up into the header: down to the start row',
      { tableIndex: 1, section: 'body', row: 4, col: 2 },
      { section: 'head', row: 0, col: 0 },
      { ...body(0, 4, 2, 0), includeHeader: true },
    ],
  ] as const)('%s', (_name, start, hit, expected) => {
    expect(dragSelection(start, hit)).toEqual(expected);
  });

  test.each([
    ['3 px off, another cell', { row: 1, col: 1 }, { x: 13, y: 10 }, true],
    ['4 px off, another cell', { row: 1, col: 1 }, { x: 14, y: 10 }, false],
    ['far off, the same cell', { row: 0, col: 0 }, { x: 90, y: 10 }, true],
  ] as const)('a press moved %s is still on its cell: %s', (_name, cell, at, expected) => {
    const start = { tableIndex: 0, section: 'body', row: 0, col: 0, x: 10, y: 10 } as const;
    expect(dragStillOnStart(start, { section: 'body', ...cell }, at)).toBe(expected);
  });

  test('the same cells are the same selection, whichever origin they came from', () => {
    expect(sameCells(body(0, 1, 0, 1), body(0, 1, 0, 1))).toBe(true);
    expect(sameCells({ ...body(0, 1, 0, 1), origin: 'row' }, body(0, 1, 0, 1))).toBe(true);
    expect(sameCells(body(0, 1, 0, 1), { ...body(0, 1, 0, 1), includeHeader: true })).toBe(false);
    expect(sameCells(body(0, 1, 0, 1), body(0, 1, 0, 2))).toBe(false);
    expect(sameCells(null, body(0, 0, 0, 0))).toBe(false);
  });

  test.each([
    ['in the middle', 200, 0],
    ['just inside the top band', 131, -1],
    ['at the top edge', 100, -22],
    ['above the editor', 40, -22],
    ['half into the bottom band', 284, 11],
    ['at the bottom edge', 300, 22],
  ])('a drag %s scrolls %i px', (_name, y, expected) => {
    expect(autoScrollStep(y, { top: 100, bottom: 300 })).toBe(expected);
  });
});

describe('keys over a selection', () => {
  test.each<[string, TableSelection, object, TableSelection]>([
    [
      'a body block: its top-left cell',
      body(1, 3, 2, 4),
      { section: 'body', row: 1, col: 2 },
      { ...body(1, 1, 2, 2), includeHeader: false },
    ],
    [
      'a block with the header: body row 0, not the header',
      { ...body(0, 2, 1, 2), includeHeader: true },
      { section: 'body', row: 0, col: 1 },
      { ...body(0, 0, 1, 1), includeHeader: false },
    ],
    [
      'header cells: the first of them',
      { ...body(0, 0, 1, 3), section: 'head' },
      { section: 'head', row: 0, col: 1 },
      { ...body(0, 0, 1, 1), section: 'head', includeHeader: false },
    ],
  ])('%s', (_name, selection, anchor, narrowed) => {
    expect(anchorOf(selection)).toEqual({ anchor, selection: narrowed });
  });

  test.each([
    ['one cell', body(1, 1, 2, 2), false],
    ['two rows', body(1, 2, 2, 2), true],
    ['two columns', body(1, 1, 2, 3), true],
    ['one cell and the header', { ...body(0, 0, 2, 2), includeHeader: true }, true],
  ])('%s covers many cells: %s', (_name, selection, expected) => {
    expect(coversManyCells(selection)).toBe(expected);
  });
});

describe('rows', () => {
  test.each([
    [
      'the edited body cell',
      { tableIndex: 2, section: 'body', row: 3, col: 1 },
      null,
      { tableIndex: 2, row: 3, col: 1 },
    ],
    [
      'an edited header cell has none',
      { tableIndex: 2, section: 'head', row: 0, col: 1 },
      null,
      null,
    ],
    ['a selection in one body row', null, body(2, 2, 1, 3), { tableIndex: 1, row: 2, col: 1 }],
    ['a selection over two rows has none', null, body(2, 3, 1, 1), null],
    ['a header selection has none', null, { ...body(0, 0, 0, 1), section: 'head' }, null],
  ] as const)('%s', (_name, editing, selection, expected) => {
    expect(rowTarget(editing, selection)).toEqual(expected);
  });

  test('the handle selects its whole row, one column at least', () => {
    expect(rowSelection({ tableIndex: 1, row: 2 }, 3)).toEqual({
      ...body(2, 2, 0, 2),
      origin: 'row',
    });
    expect(rowSelection({ tableIndex: 1, row: 2 }, 0).colEnd).toBe(0);
  });

  test('the handle sits left of the cell, centred on it; the open menu right of the handle', () => {
    const cell = { left: 150, top: 240, height: 30 };
    const box = { left: 100, top: 200 };
    expect(rowHandlePlaces(cell, box, false)).toEqual({
      handle: { left: 18, top: 44 },
      menu: null,
    });
    expect(rowHandlePlaces(cell, box, true).menu).toEqual({ left: 48, top: 38 });
  });

  test('the cell editor box is relative to the editor and at least 24 px wide', () => {
    const box = { left: 100, top: 200 };
    expect(relativeBox({ left: 130, top: 260, width: 10, height: 24 }, box)).toEqual({
      left: 30,
      top: 60,
      width: 24,
      height: 24,
    });
    expect(relativeBox({ left: 100, top: 200, width: 80, height: 24 }, box).width).toBe(80);
  });
});
