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
  // Only the run of non-blank characters before the caret can hold the tag: a "#" further back
  // has a blank between it and the caret, so its tag ends before the caret.
  let start = -1;
  for (let i = caret - 1; i >= 0 && !/\s/.test(text[i]); i -= 1) {
    if (text[i] === '#') {
      start = i;
      break;
    }
  }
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
