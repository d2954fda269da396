// Table edits of the scribble editor as plain text replacements: the page text stays the only
// source of the tables, and every edit is one splice of it.
import {
  findScribbleTables,
  orderTableSelection,
  type ScribbleTable,
  type TableSelection,
  type TextRange,
} from '../tables';
import type { TextEdit } from './inlineMarker';

export interface CellAddress {
  section: 'head' | 'body';
  row: number;
  col: number;
}

export function tableAt(text: string, tableIndex: number): ScribbleTable | null {
  return findScribbleTables(text).tables[tableIndex] ?? null;
}

export function cellRange(table: ScribbleTable, cell: CellAddress): TextRange | null {
  if (cell.section === 'head') return table.header[cell.col] ?? null;
  return table.rows[cell.row]?.[cell.col] ?? null;
}

/**
 * Where typing into a cell goes. An empty cell's range sits just before its closing bar; when
 * blanks pad it on both sides ("|  |"), typing goes between them so the cell reads "| x |".
 */
export function editableRange(text: string, range: TextRange): TextRange {
  if (range.start !== range.end) return range;
  const at = range.start;
  if (at >= 2 && text[at - 1] === ' ' && text[at - 2] === ' ')
    return { start: at - 1, end: at - 1 };
  return range;
}

export function columnCount(table: ScribbleTable): number {
  return Math.max(1, table.header.length);
}

/** Tab, Shift+Tab, Enter and Shift+Enter in the cell editor; null where the key goes nowhere. */
export function navigateCell(
  from: CellAddress,
  key: 'Tab' | 'Enter',
  shift: boolean,
  columns: number,
  bodyRows: number,
): CellAddress | null {
  const lastCol = Math.max(1, columns) - 1;
  const lastRow = bodyRows - 1;
  if (bodyRows <= 0) {
    if (key === 'Tab' && from.section === 'head') {
      const col = shift ? from.col - 1 : from.col + 1;
      return col >= 0 && col <= lastCol ? { section: 'head', row: 0, col } : null;
    }
    return null;
  }
  const clampRow = (row: number) => Math.max(0, Math.min(lastRow, row));
  if (key === 'Tab') {
    if (!shift) {
      if (from.col < lastCol) return { ...from, col: from.col + 1 };
      if (from.section === 'head') return { section: 'body', row: 0, col: 0 };
      return {
        section: 'body',
        row: from.row < lastRow ? from.row + 1 : clampRow(from.row),
        col: 0,
      };
    }
    if (from.col > 0) return { ...from, col: Math.min(from.col, lastCol + 1) - 1 };
    const row = from.section === 'head' ? 0 : clampRow(from.row - 1);
    return { section: 'body', row, col: lastCol };
  }
  if (!shift) {
    if (from.section === 'head') return { section: 'body', row: 0, col: from.col };
    return { section: 'body', row: clampRow(from.row + 1), col: from.col };
  }
  if (from.section === 'head' || from.row <= 0) return null;
  return { section: 'body', row: clampRow(from.row - 1), col: from.col };
}

/** Cleans what was typed into a cell: one line, and "|" as the broken bar so no column appears. */
export function cleanCellInput(value: string): string {
  return value.replace(/\r\n?/g, '\n').replace(/\n+/g, ' ').replace(/\|/g, '\u00a6');
}

function lineBounds(text: string, at: number): { start: number; end: number } {
  const start = text.lastIndexOf('\n', at - 1) + 1;
  const next = text.indexOf('\n', at);
  return { start, end: next === -1 ? text.length : next };
}

/**
 * Rewrites a space-aligned table as a pipe table (header, delimiter row, rows), so that an empty
 * cell or an empty row can stand in it. Null when the table is not a space table.
 */
export function spaceTableToPipe(text: string, tableIndex: number): string | null {
  const table = tableAt(text, tableIndex);
  if (!table || table.syntax !== 'space') return null;
  const read = (cells: TextRange[]) => cells.map((cell) => text.slice(cell.start, cell.end).trim());
  const width = columnCount(table);
  const indent = /^[ \t]*/.exec(text.slice(table.range.start))?.[0] ?? '';
  const row = (cells: string[]) => {
    const padded = cells.slice(0, width);
    while (padded.length < width) padded.push('');
    return `${indent}| ${padded.join(' | ')} |`;
  };
  const lines = [
    row(read(table.header)),
    `${indent}|${Array.from({ length: width }, () => ' --- ').join('|')}|`,
    ...table.rows.map((cells) => row(read(cells))),
  ];
  return text.slice(0, table.range.start) + lines.join('\n') + text.slice(table.range.end);
}

/** The ranges of the selected cells, in text order. */
export function selectedCellRanges(table: ScribbleTable, selection: TableSelection): TextRange[] {
  const sel = orderTableSelection(selection);
  const ranges: TextRange[] = [];
  if (sel.section === 'head') {
    for (let col = sel.colStart; col <= sel.colEnd; col += 1) {
      const cell = table.header[col];
      if (cell) ranges.push(cell);
    }
    return ranges;
  }
  for (let row = sel.rowStart; row <= sel.rowEnd; row += 1) {
    for (let col = sel.colStart; col <= sel.colEnd; col += 1) {
      const cell = table.rows[row]?.[col];
      if (cell) ranges.push(cell);
    }
  }
  return ranges;
}

/** The text with the given ranges removed, last first. */
export function removeRanges(text: string, ranges: TextRange[]): string {
  let next = text;
  for (const range of [...ranges].sort((a, b) => b.start - a.start)) {
    const start = Math.max(0, Math.min(range.start, next.length));
    const end = Math.max(start, Math.min(range.end, next.length));
    next = next.slice(0, start) + next.slice(end);
  }
  return next;
}

/** An outer "|" to add to a pipe row: at its content's start ("lead") or after its end. */
export interface OuterBar {
  at: number;
  insert: string;
  lead: boolean;
}

/**
 * The outer "|" a pipe row lacks beside the given cells once they are empty: a row read without
 * them drops an empty first or last cell, and its other cells move a column.
 */
export function outerBarsFor(text: string, table: ScribbleTable, cells: CellAddress[]): OuterBar[] {
  if (table.syntax !== 'pipe') return [];
  const last = columnCount(table) - 1;
  const bars = new Map<number, OuterBar>();
  for (const cell of cells) {
    if (cell.col !== 0 && cell.col !== last) continue;
    const row = cell.section === 'head' ? table.header : table.rows[cell.row];
    if (!row || row.length === 0) continue;
    const line = lineBounds(text, row[0].start);
    const content = text.slice(line.start, line.end);
    const from = line.start + (content.length - content.trimStart().length);
    const to = line.start + content.trimEnd().length;
    if (cell.col === 0 && text[from] !== '|')
      bars.set(from, { at: from, insert: '| ', lead: true });
    if (cell.col === last && (to === from || text[to - 1] !== '|')) {
      bars.set(to, { at: to, insert: ' |', lead: false });
    }
  }
  return [...bars.values()].sort((a, b) => a.at - b.at);
}

export function withOuterBars(text: string, bars: OuterBar[]): string {
  let next = text;
  for (const bar of [...bars].sort((a, b) => b.at - a.at)) {
    next = next.slice(0, bar.at) + bar.insert + next.slice(bar.at);
  }
  return next;
}

/** Where a position of the text lies once the bars are in: a row's content stays inside them. */
export function shiftPastBars(position: number, bars: OuterBar[]): number {
  let shift = 0;
  for (const bar of bars) {
    if (bar.lead ? bar.at <= position : bar.at < position) shift += bar.insert.length;
  }
  return position + shift;
}

/** The addresses of the selected cells. */
function selectedCells(table: ScribbleTable, selection: TableSelection): CellAddress[] {
  const sel = orderTableSelection(selection);
  const cells: CellAddress[] = [];
  const rows = sel.section === 'head' ? [0] : [];
  if (sel.section !== 'head') for (let r = sel.rowStart; r <= sel.rowEnd; r += 1) rows.push(r);
  for (const row of rows) {
    for (let col = sel.colStart; col <= Math.min(sel.colEnd, columnCount(table) - 1); col += 1) {
      cells.push({ section: sel.section, row, col });
    }
  }
  return cells;
}

/**
 * The text with the selected cells emptied, every row keeping its columns; null when nothing
 * is selected in that table.
 */
export function clearCells(text: string, selection: TableSelection): string | null {
  const before = tableAt(text, selection.tableIndex);
  if (!before) return null;
  const barred = withOuterBars(text, outerBarsFor(text, before, selectedCells(before, selection)));
  const table = tableAt(barred, selection.tableIndex);
  if (!table) return null;
  const ranges = selectedCellRanges(table, selection);
  if (ranges.length === 0) return null;
  return removeRanges(barred, ranges);
}

/** The span that deleting body row `row` removes: its line and one adjoining line break. */
export function rowDeletion(text: string, table: ScribbleTable, row: number): TextEdit | null {
  const cells = table.rows[row];
  if (!cells || cells.length === 0) return null;
  const line = lineBounds(text, cells[0].start);
  let from = line.start;
  let to = line.end;
  if (to < text.length) to += 1;
  else if (from > 0) from -= 1;
  return { from, to, insert: '', selectionStart: from, selectionEnd: from };
}

/** The insertion of an empty pipe row below body row `row`. */
export function rowInsertion(text: string, table: ScribbleTable, row: number): TextEdit | null {
  const cells = table.rows[row];
  if (!cells || cells.length === 0) return null;
  const line = lineBounds(text, cells[0].start);
  const indent = /^[ \t]*/.exec(text.slice(line.start, line.end))?.[0] ?? '';
  const insert = '\n' + indent + '|' + '  |'.repeat(columnCount(table));
  return {
    from: line.end,
    to: line.end,
    insert,
    selectionStart: line.end + insert.length,
    selectionEnd: line.end + insert.length,
  };
}
