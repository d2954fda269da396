// Light markdown for scribble pages: a line-based block grammar and a small inline grammar.
// Everything here is a pure function of its text; any text is accepted.

export type MarkdownAlign = 'left' | 'center' | 'right' | null;
export type TableSyntax = 'pipe' | 'space';

export type MarkdownBlock =
  | { type: 'blank' }
  | { type: 'code'; language: string | null; lines: string[] }
  | { type: 'hr' }
  | { type: 'heading'; level: number; marker: string; content: string }
  | {
      type: 'table';
      syntax: TableSyntax;
      header: string[];
      align: MarkdownAlign[];
      rows: string[][];
    }
  | { type: 'list'; ordered: boolean; items: string[]; markers: string[] }
  | { type: 'paragraph'; lines: string[] };

export type InlineNode =
  | { type: 'text'; text: string }
  | { type: 'code'; text: string }
  | { type: 'strong'; children: InlineNode[] }
  | { type: 'mark'; children: InlineNode[] }
  | { type: 'em'; children: InlineNode[] };

export interface ParseBlocksOptions {
  preserveBlankLines?: boolean;
}

/** A column separator inside a space-table row: tabs, or two or more space characters. */
export const SPACE_SEPARATOR_PATTERN = /\t+|[ \u00A0\u2000-\u200A\u202F\u205F\u3000]{2,}/g;

/** A pipe-table delimiter row of at least two columns. */
export const PIPE_DELIMITER_PATTERN = /^\s*\|?\s*:?-{3,}:?\s*(?:\|\s*:?-{3,}:?\s*)+\|?\s*$/;

const HAS_SPACE_SEPARATOR = /\t|[ \u00A0\u2000-\u200A\u202F\u205F\u3000]{2}/;
const FENCE_OPENING = /^```(\w+)?\s*$/;
const RULE = /^(?:-{3,}|\*{3,}|_{3,})$/;
// `.` stops at U+2028/U+2029 as well as at line breaks, so such lines never match.
const HEADING = /^(\s*(#{1,6})\s+)(.+)$/;
const HEADING_TRIMMED = /^#{1,6}\s+.+$/;
const BULLET_ITEM = /^(\s*[-*+]\s+)(.+)$/;
const ORDERED_ITEM = /^(\s*\d+[.)]\s+)(.+)$/;

/** Every CR LF pair and every lone CR becomes one LF. */
export function normalizeLineBreaks(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}

export function splitPipeRow(line: string): string[] {
  let body = line.trim();
  if (body.startsWith('|')) body = body.slice(1);
  if (body.endsWith('|')) body = body.slice(0, -1);
  return body.split('|').map((cell) => cell.trim());
}

export function readPipeAlignments(delimiterRow: string): MarkdownAlign[] {
  return splitPipeRow(delimiterRow).map((cell) => {
    const left = cell.startsWith(':');
    const right = cell.endsWith(':');
    if (left && right) return 'center';
    if (left) return 'left';
    if (right) return 'right';
    return null;
  });
}

/**
 * The pieces between the matches of a global pattern that never matches empty text, as
 * `split` answers them. JavaScriptCore's `split` with a pattern tries the pattern at every
 * character; one scan for the matches is many times faster there.
 */
function splitAtMatches(text: string, pattern: RegExp): string[] {
  const pieces: string[] = [];
  let last = 0;
  pattern.lastIndex = 0;
  for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
    pieces.push(text.slice(last, match.index));
    last = match.index + match[0].length;
  }
  pieces.push(text.slice(last));
  return pieces;
}

export function splitSpaceColumns(line: string): string[] | null {
  const body = line.trimEnd();
  if (!HAS_SPACE_SEPARATOR.test(body)) return null;
  const cells = splitAtMatches(body, SPACE_SEPARATOR_PATTERN)
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0);
  return cells.length >= 2 ? cells : null;
}

function isBlank(line: string): boolean {
  return line.trim().length === 0;
}

function isListItem(line: string): boolean {
  return BULLET_ITEM.test(line) || ORDERED_ITEM.test(line);
}

function startsPipeTable(lines: string[], i: number): boolean {
  return lines[i].trim().includes('|') && PIPE_DELIMITER_PATTERN.test(lines[i + 1] ?? '');
}

function startsSpaceTable(lines: string[], i: number): boolean {
  const head = splitSpaceColumns(lines[i]);
  if (!head) return false;
  const next = splitSpaceColumns(lines[i + 1] ?? '');
  if (!next) return false;
  return head.length >= 3 || next.length >= 3;
}

function endsParagraph(lines: string[], i: number): boolean {
  const line = lines[i];
  if (isBlank(line)) return true;
  if (startsPipeTable(lines, i) || startsSpaceTable(lines, i)) return true;
  const trimmed = line.trim();
  return (
    FENCE_OPENING.test(trimmed) ||
    RULE.test(trimmed) ||
    HEADING_TRIMMED.test(trimmed) ||
    isListItem(line)
  );
}

/** One block with the lines it was made of: `start` inclusive, `end` exclusive. */
export interface ScannedBlock {
  block: MarkdownBlock;
  start: number;
  end: number;
}

/**
 * Walks already normalised lines block by block. Blank lines yield a "blank" block only when
 * they are preserved. Table lookup walks the text with this same scanner, so the tables it
 * finds are exactly the drawn ones.
 */
export function scanMarkdownBlocks(lines: string[], preserveBlankLines: boolean): ScannedBlock[] {
  return scanMarkdownBlocksFrom(lines, preserveBlankLines, 0, () => false).blocks;
}

/**
 * The scanner from line `from` on, which must be where a block or a blank line starts. A block
 * is read from its own lines onward only, so it stops early at the first line where `stopAt`
 * answers true and tells where (`stoppedAt`, or the line count when it ran to the end).
 */
export function scanMarkdownBlocksFrom(
  lines: string[],
  preserveBlankLines: boolean,
  from: number,
  stopAt: (line: number) => boolean,
): { blocks: ScannedBlock[]; stoppedAt: number } {
  const out: ScannedBlock[] = [];
  let i = from;
  while (i < lines.length) {
    if (stopAt(i)) return { blocks: out, stoppedAt: i };
    const start = i;
    const line = lines[i];
    const trimmed = line.trim();

    if (trimmed.length === 0) {
      if (preserveBlankLines) out.push({ block: { type: 'blank' }, start, end: i + 1 });
      i += 1;
      continue;
    }

    const fence = FENCE_OPENING.exec(trimmed);
    if (fence) {
      i += 1;
      const body: string[] = [];
      while (i < lines.length && !lines[i].trim().startsWith('```')) {
        body.push(lines[i]);
        i += 1;
      }
      if (i < lines.length) i += 1; // the closing fence
      out.push({ block: { type: 'code', language: fence[1] ?? null, lines: body }, start, end: i });
      continue;
    }

    if (RULE.test(trimmed)) {
      out.push({ block: { type: 'hr' }, start, end: i + 1 });
      i += 1;
      continue;
    }

    const heading = HEADING.exec(line);
    if (heading) {
      out.push({
        block: {
          type: 'heading',
          level: heading[2].length,
          marker: heading[1],
          content: heading[3],
        },
        start,
        end: i + 1,
      });
      i += 1;
      continue;
    }

    if (startsPipeTable(lines, i)) {
      const header = splitPipeRow(line);
      const align = readPipeAlignments(lines[i + 1]);
      i += 2;
      const rows: string[][] = [];
      while (i < lines.length && !isBlank(lines[i]) && lines[i].includes('|')) {
        rows.push(splitPipeRow(lines[i]));
        i += 1;
      }
      out.push({ block: { type: 'table', syntax: 'pipe', header, align, rows }, start, end: i });
      continue;
    }

    if (startsSpaceTable(lines, i)) {
      const header = splitSpaceColumns(line) ?? [];
      i += 1;
      const rows: string[][] = [];
      while (i < lines.length && !isBlank(lines[i])) {
        const cells = splitSpaceColumns(lines[i]);
        if (!cells) break;
        while (cells.length < header.length) cells.push('');
        rows.push(cells);
        i += 1;
      }
      const align: MarkdownAlign[] = header.map(() => null);
      out.push({ block: { type: 'table', syntax: 'space', header, align, rows }, start, end: i });
      continue;
    }

    const ordered = ORDERED_ITEM.test(line);
    if (ordered || BULLET_ITEM.test(line)) {
      const pattern = ordered ? ORDERED_ITEM : BULLET_ITEM;
      const items: string[] = [];
      const markers: string[] = [];
      let item = pattern.exec(line);
      while (item) {
        markers.push(item[1]);
        items.push(item[2]);
        i += 1;
        item = i < lines.length ? pattern.exec(lines[i]) : null;
      }
      out.push({ block: { type: 'list', ordered, items, markers }, start, end: i });
      continue;
    }

    const paragraph: string[] = [line];
    i += 1;
    while (i < lines.length && !endsParagraph(lines, i)) {
      paragraph.push(lines[i]);
      i += 1;
    }
    out.push({ block: { type: 'paragraph', lines: paragraph }, start, end: i });
  }
  return { blocks: out, stoppedAt: lines.length };
}

export function parseMarkdownBlocks(
  source?: string | null,
  options: ParseBlocksOptions = {},
): MarkdownBlock[] {
  const text = normalizeLineBreaks(source ?? '');
  if (text.trim().length === 0) return [];
  return scanMarkdownBlocks(text.split('\n'), options.preserveBlankLines === true).map(
    (scanned) => scanned.block,
  );
}

const INLINE_OPENERS = new Set(['`', '*', '=']);

function pushText(nodes: InlineNode[], text: string): void {
  const last = nodes[nodes.length - 1];
  if (last && last.type === 'text') last.text += text;
  else nodes.push({ type: 'text', text });
}

/** Inline nodes of one line or one cell; delimiters close at their first later occurrence. */
export function parseInlineMarkdown(text?: string | null): InlineNode[] {
  const source = text ?? '';
  const nodes: InlineNode[] = [];
  let p = 0;
  while (p < source.length) {
    const ch = source[p];
    if (ch === '`') {
      const close = source.indexOf('`', p + 1);
      if (close !== -1) {
        nodes.push({ type: 'code', text: source.slice(p + 1, close) });
        p = close + 1;
        continue;
      }
    }
    if (ch === '*' && source.startsWith('**', p)) {
      const close = source.indexOf('**', p + 2);
      if (close !== -1) {
        nodes.push({ type: 'strong', children: parseInlineMarkdown(source.slice(p + 2, close)) });
        p = close + 2;
        continue;
      }
    }
    if (ch === '=' && source.startsWith('==', p)) {
      const close = source.indexOf('==', p + 2);
      if (close !== -1) {
        nodes.push({ type: 'mark', children: parseInlineMarkdown(source.slice(p + 2, close)) });
        p = close + 2;
        continue;
      }
    }
    if (ch === '*') {
      const close = source.indexOf('*', p + 1);
      if (close !== -1) {
        const inner = source.slice(p + 1, close);
        if (inner.length > 0 && !/^\s/.test(inner) && !/\s$/.test(inner)) {
          nodes.push({ type: 'em', children: parseInlineMarkdown(inner) });
          p = close + 1;
          continue;
        }
      }
    }
    // Literal text runs up to the next character that could open a construct.
    let end = p + 1;
    while (end < source.length && !INLINE_OPENERS.has(source[end])) end += 1;
    pushText(nodes, source.slice(p, end));
    p = end;
  }
  return nodes;
}
