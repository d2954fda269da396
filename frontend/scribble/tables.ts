// Where each table and cell of a scribble text lies, the canonical layout of space tables and
// the table selection the editor keeps. Positions are UTF-16 offsets into the text after its
// line breaks were normalised, the units of the editor's text field.

import {
  normalizeLineBreaks,
  scanMarkdownBlocks,
  splitSpaceColumns,
  type TableSyntax,
} from './markdown';

export interface TextRange {
  start: number;
  end: number;
}

export interface ScribbleTable {
  syntax: TableSyntax;
  range: TextRange;
  header: TextRange[];
  rows: TextRange[][];
}

export interface ScribbleTables {
  tables: ScribbleTable[];
}

export type TableSection = 'head' | 'body';

export interface TableSelection {
  tableIndex: number;
  section: TableSection;
  rowStart: number;
  rowEnd: number;
  colStart: number;
  colEnd: number;
  includeHeader?: boolean;
  origin: 'cell' | 'row';
}

export interface SelectionEdges {
  top: boolean;
  bottom: boolean;
  left: boolean;
  right: boolean;
  tl: boolean;
  tr: boolean;
  bl: boolean;
  br: boolean;
}

export interface CellSelection {
  selected: boolean;
  edges: SelectionEdges | null;
}

const CELL_PADDING = new Set([
  '\t',
  ' ',
  '\u00A0',
  '\u2000',
  '\u2001',
  '\u2002',
  '\u2003',
  '\u2004',
  '\u2005',
  '\u2006',
  '\u2007',
  '\u2008',
  '\u2009',
  '\u200A',
  '\u202F',
  '\u205F',
  '\u3000',
]);
const SEPARATOR_RUN = /\t+|[ \u00A0\u2000-\u200A\u202F\u205F\u3000]{2,}/g;

/** Narrows a piece of a line to its text without tabs and space characters at either end. */
function trimCellRange(line: string, from: number, to: number, lineStart: number): TextRange {
  let start = from;
  let end = to;
  while (start < end && CELL_PADDING.has(line[start])) start += 1;
  while (end > start && CELL_PADDING.has(line[end - 1])) end -= 1;
  if (start === end) return { start: lineStart + to, end: lineStart + to };
  return { start: lineStart + start, end: lineStart + end };
}

export function pipeCellRanges(line: string, lineStart: number): TextRange[] {
  const bars: number[] = [];
  for (let i = 0; i < line.length; i += 1) if (line[i] === '|') bars.push(i);
  if (bars.length === 0) return [];
  const pieces: Array<[number, number]> = [[0, bars[0]]];
  for (let k = 1; k < bars.length; k += 1) pieces.push([bars[k - 1] + 1, bars[k]]);
  pieces.push([bars[bars.length - 1] + 1, line.length]);
  let first = 0;
  let last = pieces.length;
  if (line.trimStart().startsWith('|')) first += 1;
  if (line.trimEnd().endsWith('|')) last -= 1;
  return pieces
    .slice(first, Math.max(first, last))
    .map(([from, to]) => trimCellRange(line, from, to, lineStart));
}

export function spaceCellRanges(line: string, lineStart: number): TextRange[] {
  if (!splitSpaceColumns(line)) return [];
  const body = line.trimEnd();
  const ranges: TextRange[] = [];
  const addPiece = (from: number, to: number) => {
    let start = from;
    let end = to;
    while (start < end && /\s/.test(body[start])) start += 1;
    while (end > start && /\s/.test(body[end - 1])) end -= 1;
    if (end > start) ranges.push({ start: lineStart + start, end: lineStart + end });
  };
  let from = 0;
  for (const match of body.matchAll(SEPARATOR_RUN)) {
    const at = match.index ?? 0;
    addPiece(from, at);
    from = at + match[0].length;
  }
  addPiece(from, body.length);
  return ranges;
}

function padTo(cells: TextRange[], count: number, at: number): TextRange[] {
  const out = cells.slice();
  while (out.length < count) out.push({ start: at, end: at });
  return out;
}

export function findScribbleTables(text?: string | null): ScribbleTables {
  const normalized = normalizeLineBreaks(text ?? '');
  if (normalized.trim().length === 0) return { tables: [] };
  const lines = normalized.split('\n');
  const starts: number[] = [];
  let offset = 0;
  for (const line of lines) {
    starts.push(offset);
    offset += line.length + 1;
  }
  const lineEnd = (k: number) => starts[k] + lines[k].length;

  const tables: ScribbleTable[] = [];
  for (const { block, start, end } of scanMarkdownBlocks(lines, false)) {
    if (block.type !== 'table') continue;
    const range = { start: starts[start], end: lineEnd(end - 1) };
    if (block.syntax === 'pipe') {
      const headCells = pipeCellRanges(lines[start], starts[start]);
      const width = Math.max(
        headCells.length,
        pipeCellRanges(lines[start + 1], starts[start + 1]).length,
      );
      const rows: TextRange[][] = [];
      for (let k = start + 2; k < end; k += 1) {
        rows.push(padTo(pipeCellRanges(lines[k], starts[k]), width, lineEnd(k)));
      }
      tables.push({ syntax: 'pipe', range, header: padTo(headCells, width, lineEnd(start)), rows });
    } else {
      const header = spaceCellRanges(lines[start], starts[start]);
      const rows: TextRange[][] = [];
      for (let k = start + 1; k < end; k += 1) {
        rows.push(padTo(spaceCellRanges(lines[k], starts[k]), header.length, lineEnd(k)));
      }
      tables.push({ syntax: 'space', range, header, rows });
    }
  }
  return { tables };
}

/** Rewrites one space table with cells joined by two spaces and every line of equal width. */
export function normalizeSpaceTable(text: string, tableIndex: number): { next: string } | null {
  const normalized = normalizeLineBreaks(text ?? '');
  const table = findScribbleTables(normalized).tables[tableIndex];
  if (!table || table.syntax !== 'space') return null;
  const read = (cells: TextRange[]) =>
    cells.map((cell) => normalized.slice(cell.start, cell.end).trim());
  const lines = [read(table.header), ...table.rows.map(read)];
  const width = Math.max(...lines.map((cells) => cells.length));
  const lineBreak = normalized.indexOf('\n', table.range.start);
  const firstLine = normalized.slice(
    table.range.start,
    lineBreak === -1 ? normalized.length : lineBreak,
  );
  const indent = /^\s*/.exec(firstLine)?.[0] ?? '';
  const rewritten = lines.map((cells) => {
    const padded = cells.slice();
    while (padded.length < width) padded.push('');
    return indent + padded.join('  ');
  });
  return {
    next:
      normalized.slice(0, table.range.start) +
      rewritten.join('\n') +
      normalized.slice(table.range.end),
  };
}

/** The selection with each pair of bounds in ascending order. */
/** The selection of one cell; a header cell is always row 0 of the head. */
export function singleCellSelection(
  tableIndex: number,
  section: TableSection,
  row: number,
  col: number,
): TableSelection {
  const at = section === 'head' ? 0 : row;
  return {
    tableIndex,
    section,
    rowStart: at,
    rowEnd: at,
    colStart: col,
    colEnd: col,
    origin: 'cell',
  };
}

export function orderTableSelection(selection: TableSelection): TableSelection {
  return {
    ...selection,
    rowStart: Math.min(selection.rowStart, selection.rowEnd),
    rowEnd: Math.max(selection.rowStart, selection.rowEnd),
    colStart: Math.min(selection.colStart, selection.colEnd),
    colEnd: Math.max(selection.colStart, selection.colEnd),
  };
}

const NOT_SELECTED: CellSelection = { selected: false, edges: null };

/** Whether a drawn cell lies in the selection, and which sides of the frame it draws. */
export function tableCellSelection(
  selection: TableSelection | null | undefined,
  tableIndex: number,
  section: TableSection,
  row: number,
  col: number,
): CellSelection {
  if (!selection || selection.tableIndex !== tableIndex) return NOT_SELECTED;
  const sel = orderTableSelection(selection);
  const inCols = col >= sel.colStart && col <= sel.colEnd;
  let selected = false;
  if (sel.section === section) {
    selected = inCols && row >= sel.rowStart && row <= sel.rowEnd;
  } else if (section === 'head' && sel.section === 'body' && sel.includeHeader) {
    selected = inCols;
  }
  if (!selected) return NOT_SELECTED;

  const left = col === sel.colStart;
  const right = col === sel.colEnd;
  let top: boolean;
  let bottom: boolean;
  if (section === 'head') {
    top = true;
    bottom = sel.section === 'head';
  } else {
    top = row === sel.rowStart && !(sel.includeHeader && sel.rowStart === 0);
    bottom = row === sel.rowEnd;
  }
  return {
    selected: true,
    edges: {
      top,
      bottom,
      left,
      right,
      tl: top && left,
      tr: top && right,
      bl: bottom && left,
      br: bottom && right,
    },
  };
}

/** Class names of a drawn cell for its selection state. */
export function selectionClasses(cell: CellSelection): string[] {
  if (!cell.selected || !cell.edges) return [];
  const names = ['md-preview__cell--selected'];
  for (const [edge, on] of Object.entries(cell.edges)) {
    if (on) names.push(`md-preview__cell--sel-${edge}`);
  }
  return names;
}
