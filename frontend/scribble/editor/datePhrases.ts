// The date-phrase metric: the first time a page's text holds a dated phrase, the page is
// reported with the number of them. Phrases are looked for at every text change; on a long page
// without any, a keystroke looks only at the lines around the change (date phrases do not run
// over line breaks), and only a find there counts the whole page.
import { findNaturalDates } from '$tasks/naturalDates';

/** The phrases of the text that name a date. */
export function datedSpanCount(text: string, now: Date): number {
  return findNaturalDates(text, now).filter((span) => span.isoDate !== null).length;
}

// Halving with slice comparisons: the engine compares a slice as a block, where a loop over
// the characters of a long page took milliseconds at every key.
function commonPrefix(a: string, b: string): number {
  let low = 0;
  let high = Math.min(a.length, b.length);
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (a.slice(low, mid) === b.slice(low, mid)) low = mid;
    else high = mid - 1;
  }
  return low;
}

function commonSuffix(a: string, b: string, limit: number): number {
  let low = 0;
  let high = limit;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (a.slice(a.length - mid, a.length - low) === b.slice(b.length - mid, b.length - low)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

/** The lines of `after` that differ from `before`, with one line more on each side. */
export function changedLines(before: string, after: string): string {
  const head = commonPrefix(before, after);
  const tail = commonSuffix(before, after, Math.min(before.length, after.length) - head);
  const lineStart = head === 0 ? 0 : after.lastIndexOf('\n', head - 1) + 1;
  const from = lineStart < 2 ? 0 : after.lastIndexOf('\n', lineStart - 2) + 1;
  const changedEnd = after.length - tail;
  const lineEnd = after.indexOf('\n', changedEnd);
  const nextEnd = lineEnd === -1 ? -1 : after.indexOf('\n', lineEnd + 1);
  return after.slice(from, nextEnd === -1 ? after.length : nextEnd);
}

export class DatePhraseWatch {
  readonly #reported = new Set<string>();
  readonly #report: (pageId: string, matchCount: number) => void;
  /** The page last looked at and its text then, when it held no dated phrase. */
  #clean: { pageId: string; text: string } | null = null;

  constructor(report: (pageId: string, matchCount: number) => void) {
    this.#report = report;
  }

  /** The text of the page shown changed, or another page is shown. */
  check(pageId: string | null, text: string, now: Date = new Date()): void {
    if (pageId === null || this.#reported.has(pageId)) return;
    const clean = this.#clean?.pageId === pageId ? this.#clean.text : null;
    if (clean === text) return;
    if (clean !== null && datedSpanCount(changedLines(clean, text), now) === 0) {
      this.#clean = { pageId, text };
      return;
    }
    const matchCount = datedSpanCount(text, now);
    if (matchCount === 0) {
      this.#clean = { pageId, text };
      return;
    }
    this.#clean = null;
    this.#reported.add(pageId);
    this.#report(pageId, matchCount);
  }
}
