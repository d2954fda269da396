/**
 * The composer's text logic: the "#" query under the caret, taking a chosen ink
 * out of the text, the repeat phrases, the highlight marks and the parse on submit.
 */
import { extractInkTag, INKS_BY_ID, resolveInkId, type InkCount } from '$ink/inks';
import { buildCustomRecurrence } from './recurrence';
import {
  WEEKDAY_WORD,
  findNaturalDates,
  parseNaturalDate,
  removeTextSpan,
  type NaturalDateSpan,
} from './naturalDates';
import type { InkFilter } from '$ink/dragState';

export interface InkQuery {
  start: number;
  end: number;
  caret: number;
  query: string;
}

/** The "#" token the caret is in, or null. */
export function findInkQuery(text: string, caret: number): InkQuery | null {
  if (!(caret > 0)) return null;
  const hash = text.lastIndexOf('#', caret - 1);
  if (hash < 0) return null;
  if (hash > 0 && !/\s/.test(text[hash - 1])) return null;
  const rest = text.slice(hash + 1);
  const blank = rest.search(/\s/);
  const end = blank < 0 ? text.length : hash + 1 + blank;
  if (caret > end) return null;
  return { start: hash, end, caret, query: text.slice(hash + 1, caret) };
}

/** The text without the query's token, and where the caret goes afterwards. */
export function removeInkToken(text: string, query: InkQuery): { text: string; caret: number } {
  const before = text.slice(0, query.start);
  const after = text.slice(query.end);
  const joiner = before && after && !/\s$/.test(before) && !/^\s/.test(after) ? ' ' : '';
  const next = `${before}${joiner}${after}`.replace(/\s{2,}/g, ' ').replace(/^\s+/, '');
  return { text: next, caret: Math.min(before.length, next.length) };
}

export interface RecurrenceMatch {
  recurrence: string;
  start: number;
  end: number;
  /** The phrase names the day it falls on ("every monday"), so that day is the due date. */
  namesDay: boolean;
}

type RecurrenceRule = readonly [RegExp, (match: RegExpExecArray) => string, boolean?];

const RECURRENCE_RULES: readonly RecurrenceRule[] = [
  [/\b(?:every\s+days?|daily)\b/i, () => 'daily'],
  [/\b(?:every\s+week(?:day)?s|weekdays?)\b/i, () => 'weekdays'],
  [/\b(?:every\s+week|weekly)\b/i, () => 'weekly'],
  [/\b(?:biweekly|fortnight)\b/i, () => buildCustomRecurrence('week', 2)],
  [/\b(?:every\s+month|monthly)\b/i, () => 'monthly'],
  [/\b(?:every\s+year|yearly|annually)\b/i, () => 'yearly'],
  [
    /\bevery\s+other\s+(day|week|month)s?\b/i,
    (match) => buildCustomRecurrence(match[1].toLowerCase() as 'day' | 'week' | 'month', 2),
  ],
  [
    /\bevery\s+(\d+(?:\.\d+)?)\s*(day|week|month)s?\b/i,
    (match) =>
      buildCustomRecurrence(
        match[2].toLowerCase() as 'day' | 'week' | 'month',
        Math.max(1, Math.round(Number(match[1]))),
      ),
  ],
  [new RegExp(`\\bevery\\s+(?:${WEEKDAY_WORD})\\b`, 'i'), () => 'weekly', true],
];

/** The first repeat phrase rule that matches, with where its words stand. */
export function findRecurrencePhrase(text: string): RecurrenceMatch | null {
  for (const [pattern, recurrence, namesDay = false] of RECURRENCE_RULES) {
    const match = pattern.exec(text);
    if (match) {
      return {
        recurrence: recurrence(match),
        start: match.index,
        end: match.index + match[0].length,
        namesDay,
      };
    }
  }
  return null;
}

export function detectRecurrencePhrase(text: string): string {
  return findRecurrencePhrase(text)?.recurrence ?? 'none';
}

export interface ComposerDraft {
  title: string;
  ink: string | null;
  dueDate: string | null;
  recurrence: string;
}

/**
 * What a submitted text becomes. The repeat phrase is read on the text before the date
 * phrase comes out, so "every 3 days" repeats although "3 days" is also its due date; the
 * title is the text without the date phrase, repeat words and all.
 */
export function parseComposerText(
  text: string,
  options: {
    inkCount?: number | null;
    inkFilter?: InkFilter;
    chosenInk?: string | null;
    now?: Date;
  },
): ComposerDraft | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const now = options.now ?? new Date();
  const filter = options.inkFilter ?? 'all';
  const filterInk = filter !== 'all' && filter !== 'none' ? filter : null;
  const count: InkCount = options.inkCount ?? null;

  const tag = extractInkTag(trimmed, count);
  const title = tag.cleanedText ? tag.cleanedText : trimmed;
  const ink = options.chosenInk ?? tag.inkId ?? filterInk ?? null;

  const repeat = findRecurrencePhrase(title);
  const recurrence = repeat?.recurrence ?? 'none';
  // "every monday": the weekday inside the repeat phrase is the due date, and the whole
  // phrase leaves the title.
  const day = repeat?.namesDay ? findWeekdayOf(repeat, title, now) : undefined;
  if (repeat && day) {
    return {
      title: removeTextSpan(
        title,
        Math.min(day.start, repeat.start),
        Math.max(day.end, repeat.end),
      ),
      ink,
      dueDate: day.isoDate,
      recurrence,
    };
  }
  const parsed = parseNaturalDate(title, now);
  return {
    title: parsed ? parsed.cleanedText : title,
    ink,
    dueDate: parsed?.isoDate ?? null,
    recurrence,
  };
}

function findWeekdayOf(
  repeat: RecurrenceMatch,
  text: string,
  now: Date,
): NaturalDateSpan | undefined {
  return findNaturalDates(text, now).find(
    (span) => span.start < repeat.end && span.end > repeat.start,
  );
}

export interface ComposerMark {
  kind: 'ink' | 'date';
  start: number;
  end: number;
  color?: string;
}

export interface ComposerSegment {
  text: string;
  mark: ComposerMark | null;
}

const TAG_PATTERN = /(?<=^|\s)#[A-Za-z][A-Za-z0-9_-]*/g;

/** The marks of the highlight overlay, ordered as they are drawn. */
export function buildComposerMarks(
  text: string,
  options: {
    inkCount?: number | null;
    now?: Date;
    activeQuery?: InkQuery | null;
    activeSuggestionInk?: string | null;
  },
): ComposerMark[] {
  const marks: ComposerMark[] = [];
  for (const match of text.matchAll(TAG_PATTERN)) {
    const inkId = resolveInkId(match[0].slice(1), options.inkCount ?? null);
    const swatch = inkId ? INKS_BY_ID[inkId]?.swatch : undefined;
    if (swatch) {
      marks.push({
        kind: 'ink',
        start: match.index,
        end: match.index + match[0].length,
        color: swatch,
      });
    }
  }
  const query = options.activeQuery;
  const suggestionSwatch = options.activeSuggestionInk
    ? INKS_BY_ID[options.activeSuggestionInk]?.swatch
    : undefined;
  if (query && suggestionSwatch) {
    marks.push({ kind: 'ink', start: query.start, end: query.end, color: suggestionSwatch });
  }
  for (const span of findNaturalDates(text, options.now ?? new Date())) {
    marks.push({ kind: 'date', start: span.start, end: span.end });
  }
  return marks.sort(
    (a, b) =>
      a.start - b.start || (a.kind === b.kind ? 0 : a.kind === 'ink' ? -1 : 1) || a.end - b.end,
  );
}

/** Cuts the text into plain and marked pieces; the overlay draws each piece as a text node. */
export function segmentComposerText(
  text: string,
  marks: readonly ComposerMark[],
): ComposerSegment[] {
  const segments: ComposerSegment[] = [];
  let position = 0;
  for (const mark of marks) {
    if (mark.end <= position) continue;
    const from = Math.max(mark.start, position);
    if (from > position) segments.push({ text: text.slice(position, from), mark: null });
    const to = Math.min(mark.end, text.length);
    if (to > from) segments.push({ text: text.slice(from, to), mark });
    position = Math.max(position, to);
  }
  if (position < text.length) segments.push({ text: text.slice(position), mark: null });
  return segments;
}
