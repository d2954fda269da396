// The date-phrase metric: the first time a page's text holds a dated phrase, the page is
// reported with the number of them. Phrases are looked for at every text change; on a long page
// without any, a keystroke looks only at the lines around the change (date phrases do not run
// over line breaks), and only a find there counts the whole page.
import { findNaturalDates } from '$tasks/naturalDates';

/** The phrases of the text that name a date. */
export function datedSpanCount(text: string, now: Date): number {
  return findNaturalDates(text, now).filter((span) => span.isoDate !== null).length;
}

/** The lines of `after` that differ from `before`, with one line more on each side. */
export function changedLines(before: string, after: string): string {
  const shorter = Math.min(before.length, after.length);
  let head = 0;
  while (head < shorter && before.charCodeAt(head) === after.charCodeAt(head)) head += 1;
  let tail = 0;
  while (
    tail < shorter - head &&
    before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)
  ) {
    tail += 1;
  }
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
