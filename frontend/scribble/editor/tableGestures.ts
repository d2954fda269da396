// The table editor's decisions as plain steps: which cells a drag selects, which cell a key
// opens, which row the row menu acts on, and where the overlays sit beside a drawn cell.
import type { TableSelection } from '../tables';
import type { CellAddress } from './tableText';

export interface CellAt extends CellAddress {
  tableIndex: number;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Place {
  left: number;
  top: number;
}

/** Pixels a press must travel over its first cell before it selects by dragging. */
export const DRAG_SELECT_DISTANCE = 4;
/** The band at the editor's top and bottom edges in which a drag scrolls, and its top speed. */
export const AUTO_SCROLL_BAND = 32;
export const AUTO_SCROLL_STEP = 22;

/**
 * The cells a drag from `start` to `hit` selects. A drag across the header row takes the body
 * rows from the top with the header included.
 */
export function dragSelection(start: CellAt, hit: CellAddress): TableSelection {
  if (hit.section !== start.section) {
    return {
      tableIndex: start.tableIndex,
      section: 'body',
      rowStart: 0,
      rowEnd: start.section === 'head' ? hit.row : start.row,
      colStart: start.col,
      colEnd: hit.col,
      includeHeader: true,
      origin: 'cell',
    };
  }
  return {
    tableIndex: start.tableIndex,
    section: start.section,
    rowStart: start.section === 'head' ? 0 : start.row,
    rowEnd: start.section === 'head' ? 0 : hit.row,
    colStart: start.col,
    colEnd: hit.col,
    origin: 'cell',
  };
}

/** Whether a drag still counts as a press on its first cell: not moved far, or still on it. */
export function dragStillOnStart(
  start: CellAt & { x: number; y: number },
  hit: CellAddress,
  at: { x: number; y: number },
): boolean {
  return (
    Math.hypot(at.x - start.x, at.y - start.y) < DRAG_SELECT_DISTANCE ||
    (hit.row === start.row && hit.col === start.col && hit.section === start.section)
  );
}

/** Whether two selections cover the same cells of a table. */
export function sameCells(current: TableSelection | null, next: TableSelection): boolean {
  return (
    !!current &&
    current.section === next.section &&
    current.rowStart === next.rowStart &&
    current.rowEnd === next.rowEnd &&
    current.colStart === next.colStart &&
    current.colEnd === next.colEnd &&
    !!current.includeHeader === !!next.includeHeader
  );
}

/** How far a drag near the editor's top (negative) or bottom edge scrolls it in one move. */
export function autoScrollStep(y: number, box: { top: number; bottom: number }): number {
  const top = y - box.top;
  const bottom = box.bottom - y;
  if (top < AUTO_SCROLL_BAND)
    return -Math.ceil(Math.min(1, (AUTO_SCROLL_BAND - top) / AUTO_SCROLL_BAND) * AUTO_SCROLL_STEP);
  if (bottom < AUTO_SCROLL_BAND)
    return Math.ceil(
      Math.min(1, (AUTO_SCROLL_BAND - bottom) / AUTO_SCROLL_BAND) * AUTO_SCROLL_STEP,
    );
  return 0;
}

/**
 * The top-left cell of an ordered selection, which Enter or a typed letter edits, and the
 * selection narrowed to it.
 */
export function anchorOf(selection: TableSelection): {
  anchor: CellAddress;
  selection: TableSelection;
} {
  const anchor: CellAddress =
    selection.section === 'head' || selection.includeHeader
      ? {
          section: selection.section === 'head' ? 'head' : 'body',
          row: selection.section === 'head' ? 0 : selection.rowStart,
          col: selection.colStart,
        }
      : { section: 'body', row: selection.rowStart, col: selection.colStart };
  const narrowed: TableSelection =
    anchor.section === 'head'
      ? {
          ...selection,
          rowStart: 0,
          rowEnd: 0,
          colEnd: selection.colStart,
          includeHeader: false,
        }
      : {
          ...selection,
          rowEnd: selection.rowStart,
          colEnd: selection.colStart,
          includeHeader: false,
        };
  return { anchor, selection: narrowed };
}

/** Whether an ordered selection covers more than one cell (typing over it clears them first). */
export function coversManyCells(selection: TableSelection): boolean {
  return (
    selection.rowEnd > selection.rowStart ||
    selection.colEnd > selection.colStart ||
    !!selection.includeHeader
  );
}

/**
 * The body row the row menu acts on: the edited cell's, else that of an ordered selection
 * within one body row.
 */
export function rowTarget(
  editing: CellAt | null,
  selection: TableSelection | null,
): { tableIndex: number; row: number; col: number } | null {
  if (editing && editing.section === 'body') {
    return { tableIndex: editing.tableIndex, row: editing.row, col: editing.col };
  }
  if (selection && selection.section === 'body' && selection.rowStart === selection.rowEnd) {
    return { tableIndex: selection.tableIndex, row: selection.rowStart, col: selection.colStart };
  }
  return null;
}

/** The whole body row selected from its handle. */
export function rowSelection(
  target: { tableIndex: number; row: number },
  columns: number,
): TableSelection {
  return {
    tableIndex: target.tableIndex,
    section: 'body',
    rowStart: target.row,
    rowEnd: target.row,
    colStart: 0,
    colEnd: Math.max(0, columns - 1),
    origin: 'row',
  };
}

/** A window rectangle relative to the editor's box; the cell editor is never narrower than 24. */
export function relativeBox(
  rect: { left: number; top: number; width: number; height: number },
  box: { left: number; top: number },
): Box {
  return {
    left: rect.left - box.left,
    top: rect.top - box.top,
    width: Math.max(24, rect.width),
    height: rect.height,
  };
}

/** The row handle left of a drawn cell, and the open row menu beside the handle. */
export function rowHandlePlaces(
  cell: { left: number; top: number; height: number },
  box: { left: number; top: number },
  menuOpen: boolean,
): { handle: Place; menu: Place | null } {
  const left = Math.round(cell.left - box.left - 10 - 22);
  const top = Math.round(cell.top - box.top + cell.height / 2 - 11);
  return { handle: { left, top }, menu: menuOpen ? { left: left + 22 + 8, top: top - 6 } : null };
}
