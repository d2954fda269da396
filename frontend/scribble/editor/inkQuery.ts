// The "#" ink tag being typed at the caret, for the editor's ink suggestions.

export interface InkQuery {
  /** Index of the "#". */
  start: number;
  /** Index just after the tag. */
  end: number;
  /** The caret index the query was detected at. */
  caret: number;
  /** The characters between the "#" and the caret. */
  query: string;
}

export function detectInkQuery(text: string, caret: number): InkQuery | null {
  if (caret <= 0 || caret > text.length) return null;
  const start = text.lastIndexOf('#', caret - 1);
  if (start === -1) return null;
  if (start > 0 && !/\s/.test(text[start - 1])) return null;
  let end = start + 1;
  while (end < text.length && !/\s/.test(text[end])) end += 1;
  if (caret > end) return null;
  return { start, end, caret, query: text.slice(start + 1, caret) };
}

/** An Escape-dismissed tag stays dismissed while the caret is still inside that same tag. */
export function isDismissedTag(dismissed: InkQuery | null, query: InkQuery | null): boolean {
  return !!dismissed && !!query && dismissed.start === query.start;
}
