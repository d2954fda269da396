/**
 * Finds date and time phrases ("tomorrow at 2pm", "next fri", "Jan 5",
 * "in 90 min", "eod", ...) in free English text and turns them into instants.
 * Dates are built in the local time zone and answered as ISO text in UTC.
 * Pure functions of the text and `now`.
 */

export interface NaturalDateSpan {
  /** Index of the phrase's first character. */
  start: number;
  /** Index after the phrase's last character. */
  end: number;
  raw: string;
  isoDate: string;
}

export interface NaturalDateMatch {
  isoDate: string;
  cleanedText: string;
  raw: string;
}

export const MONTH_INDEX: Readonly<Record<string, number>> = Object.freeze({
  january: 0,
  jan: 0,
  february: 1,
  feb: 1,
  march: 2,
  mar: 2,
  april: 3,
  apr: 3,
  may: 4,
  june: 5,
  jun: 5,
  july: 6,
  jul: 6,
  august: 7,
  aug: 7,
  september: 8,
  sept: 8,
  sep: 8,
  october: 9,
  oct: 9,
  november: 10,
  nov: 10,
  december: 11,
  dec: 11,
});

export const RELATIVE_DAY_OFFSETS: Readonly<Record<string, number>> = Object.freeze({
  today: 0,
  tomorrow: 1,
  tmrw: 1,
  tonight: 0,
});

const WEEKDAY_NAMES = [
  'sunday',
  'monday',
  'tuesday',
  'wednesday',
  'thursday',
  'friday',
  'saturday',
] as const;

const WEEKDAY_WORDS = [
  ...WEEKDAY_NAMES,
  'sun',
  'mon',
  'tue',
  'tues',
  'wed',
  'thu',
  'thur',
  'thurs',
  'fri',
  'sat',
];

const DEFAULT_HOUR = 9;
const SIX_HOURS_MS = 6 * 60 * 60 * 1000;
const AFTER_WINDOW = 40;
const BEFORE_WINDOW = 32;

/** Longest first, so that alternation prefers "thurs" over "thu". */
function alternation(words: readonly string[]): string {
  return [...words].sort((a, b) => b.length - a.length).join('|');
}

const BLANK = '[ \\t\\u00a0]';
const MONTH_WORD = alternation(Object.keys(MONTH_INDEX));
/** A weekday word, longest forms first (for use inside a larger pattern). */
export const WEEKDAY_WORD = alternation(WEEKDAY_WORDS);
/** Hour, optional minutes, optional am/pm ending a word. Groups: hour, minute, meridiem. */
const TIME = `(\\d{1,2})(?::(\\d{2})(?!\\d))?(?:${BLANK}*([ap]m)\\b)?`;

/** The weekday (0 = Sunday) a weekday word names, or -1. */
export function resolveWeekday(word: string): number {
  const lower = word.toLowerCase();
  const prefix = lower.slice(0, 3);
  return WEEKDAY_NAMES.findIndex((name) => name === lower || name.startsWith(prefix));
}

export interface TimeParts {
  hours: number;
  minutes: number;
}

/**
 * Reads a time of day. A bare hour (no minutes, no am/pm) is no time, and
 * neither is an hour above 12 with am/pm ("13pm").
 */
export function parseTimeParts(
  hourText: string,
  minuteText: string | undefined,
  meridiem: string | undefined,
): TimeParts | null {
  let hours = Number(hourText);
  const minutes = minuteText === undefined ? 0 : Number(minuteText);
  if (!(hours >= 0 && hours <= 23) || !(minutes >= 0 && minutes <= 59)) return null;
  if (minuteText === undefined && !meridiem) return null;
  if (meridiem) {
    if (hours > 12) return null;
    const pm = meridiem.toLowerCase() === 'pm';
    if (pm && hours !== 12) hours += 12;
    if (!pm && hours === 12) hours = 0;
  }
  return { hours, minutes };
}

/** A local date at a wall-clock time; years below 100 are taken literally. */
function localDate(
  year: number,
  monthIndex: number,
  day: number,
  hours = DEFAULT_HOUR,
  minutes = 0,
) {
  if (year >= 100) return new Date(year, monthIndex, day, hours, minutes, 0, 0);
  // The constructor reads years 0 to 99 as 1900 to 1999.
  const date = new Date(2000, 0, 1, hours, minutes, 0, 0);
  date.setFullYear(year, monthIndex, day);
  return date;
}

function daysFromToday(now: Date, days: number, hours = DEFAULT_HOUR, minutes = 0): Date {
  return localDate(now.getFullYear(), now.getMonth(), now.getDate() + days, hours, minutes);
}

/** Today at the time, or tomorrow when today's is not later than now. */
function todayOrTomorrowAt(now: Date, hours: number, minutes = 0): Date {
  const today = daysFromToday(now, 0, hours, minutes);
  return today.getTime() > now.getTime() ? today : daysFromToday(now, 1, hours, minutes);
}

function isWeekendDay(date: Date): boolean {
  return date.getDay() === 0 || date.getDay() === 6;
}

/** The first weekday (Mon-Fri) at the time that is later than now. */
export function nextWeekdayAt(now: Date, hours: number, minutes: number): Date {
  let offset = 0;
  let date = daysFromToday(now, offset, hours, minutes);
  while (isWeekendDay(date) || date.getTime() <= now.getTime()) {
    date = daysFromToday(now, ++offset, hours, minutes);
  }
  return date;
}

/** A two-digit year is taken in the current century. */
export function expandTwoDigitYear(year: number, now: Date): number {
  return year < 100 ? Math.floor(now.getFullYear() / 100) * 100 + year : year;
}

/** A written calendar date lying more than 6 hours back is meant for next year. */
export function rollPastDateForward(date: Date, now: Date): Date {
  if (date.getTime() >= now.getTime() - SIX_HOURS_MS) return date;
  return localDate(
    date.getFullYear() + 1,
    date.getMonth(),
    date.getDate(),
    date.getHours(),
    date.getMinutes(),
  );
}

/** "2.5/10" (a decimal) and "(8/10):" (a rating) look like dates but are not. */
export function isFalseNumericDate(text: string, start: number, end: number, day: number): boolean {
  if (start >= 2 && text[start - 1] === '.' && /\d/.test(text[start - 2])) return true;
  if (day === 10 && text[start - 1] === '(' && text[end] === ')') {
    const after = text.slice(end + 1).trimStart();
    if (after.startsWith(':')) return true;
  }
  return false;
}

/** 0000-01-01T00:00:00.000Z and 9999-12-31T23:59:59.999Z. */
const FIRST_ISO_INSTANT = -62_167_219_200_000;
const LAST_ISO_INSTANT = 253_402_300_799_999;
const DAY_MS = 86_400_000;

function twoDigits(n: number): string {
  return n < 10 ? `0${n}` : `${n}`;
}

/**
 * The instant as `toISOString` writes it, or null outside four-digit years
 * (RFC 3339, which due dates travel as, has no others). Computed from the
 * epoch milliseconds: marking every line of a long note makes this hot.
 */
export function formatIsoInstant(time: number): string | null {
  if (!(time >= FIRST_ISO_INSTANT && time <= LAST_ISO_INSTANT)) return null;
  const days = Math.floor(time / DAY_MS);
  let ms = time - days * DAY_MS;
  // Civil date from days since 1970-01-01, in 400-year eras starting 1 March.
  const z = days + 719_468;
  const era = Math.floor(z / 146_097);
  const dayOfEra = z - era * 146_097;
  const yearOfEra = Math.floor(
    (dayOfEra -
      Math.floor(dayOfEra / 1460) +
      Math.floor(dayOfEra / 36_524) -
      Math.floor(dayOfEra / 146_096)) /
      365,
  );
  const dayOfYear =
    dayOfEra - (365 * yearOfEra + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100));
  const shiftedMonth = Math.floor((5 * dayOfYear + 2) / 153);
  const day = dayOfYear - Math.floor((153 * shiftedMonth + 2) / 5) + 1;
  const month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const hours = Math.floor(ms / 3_600_000);
  ms -= hours * 3_600_000;
  const minutes = Math.floor(ms / 60_000);
  ms -= minutes * 60_000;
  const seconds = Math.floor(ms / 1000);
  ms -= seconds * 1000;
  return (
    `${String(year).padStart(4, '0')}-${twoDigits(month)}-${twoDigits(day)}` +
    `T${twoDigits(hours)}:${twoDigits(minutes)}:${twoDigits(seconds)}.${String(ms).padStart(3, '0')}Z`
  );
}

/**
 * What a pass makes of one match: undefined when it is no phrase after all;
 * a date of null when it is a phrase whose instant cannot be written (far
 * beyond the calendar): it keeps its characters but yields no span.
 */
interface Found {
  start: number;
  end: number;
  date: Date | null;
}

/** What a cheap look at a text tells before any pattern runs. */
interface Hints {
  lower: string;
  hasDigit: boolean;
}

interface Pass {
  pattern: RegExp;
  attach: boolean;
  /**
   * A match that starts with a digit may not follow a character of this kind (a plain check
   * in place of a lookbehind, which JavaScriptCore runs many times slower).
   */
  notAfter?: (code: number) => boolean;
  /** False when the pass cannot match: most lines are skipped without running the pattern. */
  mayMatch(hints: Hints): boolean;
  read(match: RegExpExecArray, text: string, now: Date): Found | undefined;
}

function whole(match: RegExpExecArray, date: Date | null): Found {
  return { start: match.index, end: match.index + match[0].length, date };
}

function timeFrom(match: RegExpExecArray, first: number): TimeParts | null {
  return parseTimeParts(match[first], match[first + 1], match[first + 2]);
}

function weekdayOffset(now: Date, weekday: number): number {
  return (weekday - now.getDay() + 7) % 7;
}

const UNIT_WORDS: Record<string, 'minute' | 'hour' | 'day' | 'week' | 'month' | 'year'> = {
  m: 'minute',
  min: 'minute',
  mins: 'minute',
  minute: 'minute',
  minutes: 'minute',
  h: 'hour',
  hr: 'hour',
  hrs: 'hour',
  hour: 'hour',
  hours: 'hour',
  d: 'day',
  day: 'day',
  days: 'day',
  w: 'week',
  week: 'week',
  weeks: 'week',
  mo: 'month',
  mos: 'month',
  month: 'month',
  months: 'month',
  y: 'year',
  yr: 'year',
  yrs: 'year',
  year: 'year',
  years: 'year',
};

function amountOf(word: string): number {
  const lower = word.toLowerCase();
  if (lower.startsWith('half')) return 0.5;
  if (lower === 'quarter') return 0.25;
  return Number(word);
}

function dateAfterDuration(now: Date, amount: number, unit: string): Date {
  const year = now.getFullYear();
  const month = now.getMonth();
  const day = now.getDate();
  switch (UNIT_WORDS[unit.toLowerCase()]) {
    case 'minute':
      return new Date(now.getTime() + Math.trunc(amount) * 60_000);
    case 'hour':
      return new Date(now.getTime() + Math.trunc(60 * amount) * 60_000);
    case 'day':
      return localDate(year, month, day + Math.round(amount));
    case 'week':
      return localDate(year, month, day + Math.round(7 * amount));
    case 'month':
      return localDate(year, month + Math.round(amount), day);
    default:
      return localDate(year + Math.round(amount), month, day);
  }
}

const isDigit = (code: number): boolean => code >= 48 && code <= 57;
const isDigitOrSlash = (code: number): boolean => isDigit(code) || code === 47;
/** A word character of a regular expression's \\w, or the dot. */
const isWordOrDot = (code: number): boolean =>
  isDigit(code) ||
  (code >= 65 && code <= 90) ||
  (code >= 97 && code <= 122) ||
  code === 95 ||
  code === 46;

/** Whether the match at `index` starts with a digit that follows a character of the kind. */
function followsForbidden(
  text: string,
  index: number,
  notAfter: (code: number) => boolean,
): boolean {
  return index > 0 && isDigit(text.charCodeAt(index)) && notAfter(text.charCodeAt(index - 1));
}

/**
 * Where the scan resumes after a match refused for the digit before it: every later digit of
 * the run follows a digit too, and each kind refuses digits.
 */
function digitRunEnd(text: string, index: number): number {
  let end = index + 1;
  while (end < text.length && isDigit(text.charCodeAt(end))) end += 1;
  return end;
}

const PASSES: readonly Pass[] = [
  // 2026-03-05
  {
    pattern: /(\d{4})-(\d{2})-(\d{2})(?!\d)/g,
    attach: true,
    notAfter: isDigit,
    mayMatch: (h) => h.hasDigit && h.lower.includes('-'),
    read(match) {
      const month = Number(match[2]);
      const day = Number(match[3]);
      if (month < 1 || month > 12 || day < 1 || day > 31) return undefined;
      return whole(match, localDate(Number(match[1]), month - 1, day));
    },
  },
  // Jan 5, March 3rd, 2026
  {
    // A "year" that is really a time ("Jan 5, 10:30", "Jan 5, 10am") stays for the adjacent time.
    pattern: new RegExp(
      `\\b(${MONTH_WORD})[ \\t\\u00a0.\\-]+(\\d{1,2})(?:st|nd|rd|th)?\\b` +
        `(?:,${BLANK}*(\\d{2,4})(?!\\d|:\\d|${BLANK}*[ap]m\\b))?`,
      'gi',
    ),
    attach: true,
    mayMatch: (h) => h.hasDigit,
    read(match, _text, now) {
      const day = Number(match[2]);
      if (day < 1 || day > 31) return undefined;
      const year = match[3] ? expandTwoDigitYear(Number(match[3]), now) : now.getFullYear();
      const date = localDate(year, MONTH_INDEX[match[1].toLowerCase()], day);
      return whole(match, rollPastDateForward(date, now));
    },
  },
  // 5/3, 5/3/2026 (month first)
  {
    pattern: /(\d{1,2})\/(\d{1,2})(?:\/(\d{2,4}))?(?![\d/])/g,
    attach: true,
    notAfter: isDigitOrSlash,
    mayMatch: (h) => h.hasDigit && h.lower.includes('/'),
    read(match, text, now) {
      const month = Number(match[1]);
      const day = Number(match[2]);
      if (month < 1 || month > 12 || day < 1 || day > 31) return undefined;
      const end = match.index + match[0].length;
      if (isFalseNumericDate(text, match.index, end, day)) return undefined;
      const year = match[3] ? expandTwoDigitYear(Number(match[3]), now) : now.getFullYear();
      return whole(match, rollPastDateForward(localDate(year, month - 1, day), now));
    },
  },
  // next wed
  {
    pattern: new RegExp(`\\bnext${BLANK}+(${WEEKDAY_WORD})\\b`, 'gi'),
    attach: true,
    mayMatch: (h) => h.lower.includes('next'),
    read(match, _text, now) {
      const offset = weekdayOffset(now, resolveWeekday(match[1])) || 7;
      return whole(match, daysFromToday(now, offset));
    },
  },
  // today, tomorrow, tonight, next week/month/year
  {
    pattern: /\b(today|tomorrow|tmrw|tonight|next[ \t](?:week|month|year))\b/gi,
    attach: true,
    mayMatch: (h) => /to(?:day|morrow|night)|tmrw|next/.test(h.lower),
    read(match, _text, now) {
      const word = match[1].toLowerCase().replace(/\s/, ' ');
      if (word in RELATIVE_DAY_OFFSETS) {
        const hour = word === 'tonight' ? 21 : DEFAULT_HOUR;
        return whole(match, daysFromToday(now, RELATIVE_DAY_OFFSETS[word], hour));
      }
      if (word === 'next week') return whole(match, daysFromToday(now, 7));
      if (word === 'next month')
        return whole(match, localDate(now.getFullYear(), now.getMonth() + 1, 1));
      return whole(match, localDate(now.getFullYear() + 1, 0, 1));
    },
  },
  // in 90 min, half an hour, 2 days
  {
    pattern: new RegExp(
      `(?:\\bin${BLANK}+)?(?:(\\d+(?:\\.\\d+)?)|\\b(half(?:${BLANK}+an?)?|quarter))` +
        `${BLANK}*(${alternation(Object.keys(UNIT_WORDS))})\\b`,
      'gi',
    ),
    attach: true,
    // A match starting with a digit has no "in" before its number.
    notAfter: isWordOrDot,
    mayMatch: (h) => h.hasDigit || h.lower.includes('half') || h.lower.includes('quarter'),
    read(match, _text, now) {
      const amount = amountOf(match[1] ?? match[2]);
      if (!(amount > 0)) return undefined;
      return whole(match, dateAfterDuration(now, amount, match[3]));
    },
  },
  // every weekday at 9am, weekdays 17:00
  {
    pattern: new RegExp(
      `\\b(?:every${BLANK}+weekday|weekdays)${BLANK}*(?:at${BLANK}+)?${TIME}`,
      'gi',
    ),
    attach: true,
    mayMatch: (h) => h.hasDigit && h.lower.includes('weekday'),
    read(match, _text, now) {
      const time = timeFrom(match, 1);
      return time ? whole(match, nextWeekdayAt(now, time.hours, time.minutes)) : undefined;
    },
  },
  // after lunch
  {
    pattern: new RegExp(`\\bafter${BLANK}+lunch\\b`, 'gi'),
    attach: false,
    mayMatch: (h) => h.lower.includes('lunch'),
    read: (match, _text, now) => whole(match, todayOrTomorrowAt(now, 13, 30)),
  },
  // eod, end of day, cob, close of business
  {
    pattern: new RegExp(
      `\\b(?:end${BLANK}+of${BLANK}+day|close${BLANK}+of${BLANK}+business|eod|cob)\\b`,
      'gi',
    ),
    attach: false,
    mayMatch: (h) => /eod|cob|day|business/.test(h.lower),
    read: (match, _text, now) => whole(match, todayOrTomorrowAt(now, 17)),
  },
  // fri
  {
    pattern: new RegExp(`\\b(${WEEKDAY_WORD})\\b`, 'gi'),
    attach: true,
    mayMatch: (h) => /sun|mon|tue|wed|thu|fri|sat/.test(h.lower),
    read(match, _text, now) {
      return whole(match, daysFromToday(now, weekdayOffset(now, resolveWeekday(match[1]))));
    },
  },
  // 5pm, 17:00 (a preceding "at" stays in the text)
  {
    pattern: new RegExp(TIME, 'gi'),
    attach: false,
    notAfter: isDigit,
    mayMatch: (h) => h.hasDigit,
    read(match, _text, now) {
      const time = timeFrom(match, 1);
      return time ? whole(match, todayOrTomorrowAt(now, time.hours, time.minutes)) : undefined;
    },
  },
];

const AFTER_TIME = new RegExp(`${BLANK}*(?:(?:at|@)${BLANK}*)?${TIME}`, 'iy');
const BEFORE_TIME = new RegExp(`${TIME}${BLANK}*(?:(?:o'clock|hrs|hours|on|,)${BLANK}*)?$`, 'gi');

/** The first match of a global pattern from `from` whose leading digit follows no digit. */
function execNotAfterDigit(pattern: RegExp, text: string, from: number): RegExpExecArray | null {
  pattern.lastIndex = from;
  for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
    if (!followsForbidden(text, match.index, isDigit)) return match;
    pattern.lastIndex = digitRunEnd(text, match.index);
  }
  return null;
}

/** Every phrase holds a digit or one of these words; most lines of a note hold neither. */
const MAY_HOLD_PHRASE =
  /\d|next|to(?:day|morrow|night)|tmrw|half|quarter|lunch|eod|cob|end|close|sun|mon|tue|wed|thu|fri|sat/i;

/** Whether any of the sorted, disjoint ranges [s, e) (flat pairs) meets [start, end). */
function meetsAny(ranges: number[], start: number, end: number): boolean {
  // The first range that ends after `start` is the only candidate.
  let low = 0;
  let high = ranges.length >> 1;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (ranges[2 * mid + 1] <= start) low = mid + 1;
    else high = mid;
  }
  return 2 * low < ranges.length && ranges[2 * low] < end;
}

/**
 * Characters already taken by phrases. A pass scans left to right, so its own
 * phrases arrive in order and are merged into the earlier ones once it ends.
 */
class Claims {
  private settled: number[] = [];
  private pending: number[] = [];

  overlaps(start: number, end: number): boolean {
    return meetsAny(this.settled, start, end) || meetsAny(this.pending, start, end);
  }

  add(start: number, end: number): void {
    this.pending.push(start, end);
  }

  settle(): void {
    if (this.pending.length === 0) return;
    const a = this.settled;
    const b = this.pending;
    const merged: number[] = [];
    let i = 0;
    let j = 0;
    while (i < a.length || j < b.length) {
      if (j >= b.length || (i < a.length && a[i] < b[j])) {
        merged.push(a[i], a[i + 1]);
        i += 2;
      } else {
        merged.push(b[j], b[j + 1]);
        j += 2;
      }
    }
    this.settled = merged;
    this.pending = [];
  }
}

/** Joins a time written right after or right before the phrase to it. */
function attachAdjacentTime(text: string, found: Found, claims: Claims): Found {
  if (!found.date) return found;
  AFTER_TIME.lastIndex = found.end;
  let after = AFTER_TIME.exec(text);
  // A time right at the end of the phrase must not continue its last digits.
  if (after && followsForbidden(text, after.index, isDigit)) after = null;
  if (after && after[0].length <= AFTER_WINDOW) {
    const time = timeFrom(after, 1);
    const end = found.end + after[0].length;
    if (time && !claims.overlaps(found.end, end)) {
      return { start: found.start, end, date: withTime(found.date, time) };
    }
  }
  const windowStart = Math.max(0, found.start - BEFORE_WINDOW - 1);
  if (!hasDigitBetween(text, windowStart, found.start)) return found;
  const before = execNotAfterDigit(BEFORE_TIME, text.slice(windowStart, found.start), 0);
  if (before && windowStart + before.index >= found.start - BEFORE_WINDOW) {
    const time = timeFrom(before, 1);
    const start = windowStart + before.index;
    if (time && !claims.overlaps(start, found.start)) {
      return { start, end: found.end, date: withTime(found.date, time) };
    }
  }
  return found;
}

function hasDigitBetween(text: string, start: number, end: number): boolean {
  for (let i = start; i < end; i++) {
    const code = text.charCodeAt(i);
    if (code >= 48 && code <= 57) return true;
  }
  return false;
}

function withTime(date: Date, time: TimeParts): Date {
  const timed = new Date(date.getTime());
  timed.setHours(time.hours, time.minutes, 0, 0);
  return timed;
}

/** Every date phrase of the text, ordered by start; earlier passes take precedence. */
export function findNaturalDates(text: string, now: Date = new Date()): NaturalDateSpan[] {
  if (typeof text !== 'string' || text === '') return [];
  if (!MAY_HOLD_PHRASE.test(text)) return [];
  const hints: Hints = { lower: text.toLowerCase(), hasDigit: /\d/.test(text) };
  const claims = new Claims();
  const spans: NaturalDateSpan[] = [];
  for (const pass of PASSES) {
    if (!pass.mayMatch(hints)) continue;
    const pattern = pass.pattern;
    pattern.lastIndex = 0;
    for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
      if (pass.notAfter && followsForbidden(text, match.index, pass.notAfter)) {
        pattern.lastIndex = digitRunEnd(text, match.index);
        continue;
      }
      // Taken characters are checked before any date is built: dates are the costly part.
      if (claims.overlaps(match.index, match.index + match[0].length)) continue;
      let found = pass.read(match, text, now);
      if (!found || claims.overlaps(found.start, found.end)) continue;
      if (pass.attach) found = attachAdjacentTime(text, found, claims);
      claims.add(found.start, found.end);
      const isoDate = found.date ? formatIsoInstant(found.date.getTime()) : null;
      if (isoDate === null) continue;
      spans.push({
        start: found.start,
        end: found.end,
        raw: text.slice(found.start, found.end),
        isoDate,
      });
    }
    claims.settle();
  }
  return spans.sort((a, b) => a.start - b.start);
}

/** The text without the span, the two sides joined by one blank and whitespace runs collapsed. */
export function removeTextSpan(text: string, start: number, end: number): string {
  const before = text.slice(0, start).trimEnd();
  const after = text.slice(end).trimStart();
  const joined = before && after ? `${before} ${after}` : before || after;
  const cleaned = joined.replace(/\s{2,}/g, ' ').trim();
  return cleaned || text.trim();
}

/** Picks the first phrase not more than 6 hours past, else the earliest one. */
export function parseNaturalDate(text: string, now: Date = new Date()): NaturalDateMatch | null {
  const spans = findNaturalDates(text, now);
  if (spans.length === 0) return null;
  const byInstant = spans
    .map((span) => ({ span, time: Date.parse(span.isoDate) }))
    .sort((a, b) => a.time - b.time);
  const threshold = now.getTime() - SIX_HOURS_MS;
  const chosen = (byInstant.find((entry) => entry.time >= threshold) ?? byInstant[0]).span;
  return {
    isoDate: chosen.isoDate,
    cleanedText: removeTextSpan(text, chosen.start, chosen.end),
    raw: chosen.raw,
  };
}
