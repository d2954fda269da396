// The schedule panel's logic without a screen: recurrence options and labels, presets, reading
// typed text, ranking and applying presets, and what Enter does.
import { parseNaturalDate } from './naturalDates';
import {
  addDays,
  buildCustomRecurrence,
  parseCustomRecurrence,
  type CustomRecurrenceUnit,
} from './recurrence';

export interface RecurrenceOption {
  id: 'none' | 'daily' | 'weekdays' | 'weekly' | 'monthly' | 'yearly';
  label: string;
  helper: string;
}

export const RECURRENCE_OPTIONS: readonly RecurrenceOption[] = Object.freeze([
  { id: 'none', label: 'No repeat', helper: 'One-off task' },
  { id: 'daily', label: 'Daily', helper: 'Repeats every day' },
  { id: 'weekdays', label: 'Weekdays', helper: 'Monday through Friday' },
  { id: 'weekly', label: 'Weekly', helper: 'Repeats every week' },
  { id: 'monthly', label: 'Monthly', helper: 'Repeats on this calendar day' },
  { id: 'yearly', label: 'Yearly', helper: 'Repeats once a year' },
]);

export type SchedulePresetId =
  'none' | 'today' | 'tomorrow' | 'weekend' | 'next-week' | 'next-month';

export interface SchedulePreset {
  id: SchedulePresetId;
  label: string;
  kind: 'clear' | 'quick';
}

export const SCHEDULE_PRESETS: readonly SchedulePreset[] = Object.freeze([
  { id: 'none', label: 'No date', kind: 'clear' },
  { id: 'today', label: 'Today', kind: 'quick' },
  { id: 'tomorrow', label: 'Tomorrow', kind: 'quick' },
  { id: 'weekend', label: 'Weekend', kind: 'quick' },
  { id: 'next-week', label: 'Next week', kind: 'quick' },
  { id: 'next-month', label: 'Next month', kind: 'quick' },
]);

/** A date chosen without a time, or at exactly 00:00, gets this local time. */
export const SCHEDULE_DEFAULT_TIME = Object.freeze({ hours: 17, minutes: 0 });

export const SCHEDULE_ERROR_HINT = "Couldn't understand that date.";

const UNIT_SHORT: Record<CustomRecurrenceUnit, string> = { day: 'd', week: 'w', month: 'mo' };
const SHORT_LABELS: Record<string, string> = {
  none: 'Off',
  daily: '1d',
  weekdays: 'M–F',
  weekly: '1w',
  monthly: '1mo',
  yearly: '1y',
};

function optionOf(value: string | null | undefined): RecurrenceOption | undefined {
  return RECURRENCE_OPTIONS.find((option) => option.id === value);
}

export function getRecurrenceLabel(value: string | null | undefined): string {
  const custom = parseCustomRecurrence(value);
  if (custom) {
    return custom.interval === 1
      ? `Every ${custom.unit}`
      : `Every ${custom.interval} ${custom.unit}s`;
  }
  return optionOf(value)?.label ?? 'No repeat';
}

export function getRecurrenceShortLabel(value: string | null | undefined): string {
  const custom = parseCustomRecurrence(value);
  if (custom) return `${custom.interval}${UNIT_SHORT[custom.unit]}`;
  return (value && SHORT_LABELS[value]) || 'Off';
}

export function getRecurrenceHelper(value: string | null | undefined): string {
  const custom = parseCustomRecurrence(value);
  if (custom) {
    const unit = custom.interval === 1 ? custom.unit : `${custom.unit}s`;
    return `Repeats every ${custom.interval} ${unit}`;
  }
  return optionOf(value)?.helper ?? 'One-off task';
}

// --- Reading typed text -------------------------------------------------------------------------

const AM_PM_TIME = /\b(\d{1,2})(?::(\d{2}))?\s*(am|pm)\b/i;
const CLOCK_TIME = /(?:^|\D)(\d{1,2}):(\d{2})(?!\d)/;
const TIME_WORDS = /\b(?:tonight|eod|cob)\b/i;
const DATE_WORDS = new RegExp(
  '\\b(?:today|tomorrow|tmrw|tonight|next\\s+week|next\\s+month|next\\s+year|' +
    'sun|sunday|mon|monday|tue|tues|tuesday|wed|wednesday|thu|thur|thurs|thursday|' +
    'fri|friday|sat|saturday|jan|january|feb|february|mar|march|apr|april|may|jun|june|' +
    'jul|july|aug|august|sep|september|oct|october|nov|november|dec|december)\\b',
  'i',
);
const ISO_DATE = /\b\d{4}-\d{2}-\d{2}\b/;
const NUMERIC_DATE = /\b\d{1,2}\/\d{1,2}(?:\/\d{2,4})?\b/;

export function hasScheduleTime(text: string): boolean {
  return AM_PM_TIME.test(text) || CLOCK_TIME.test(text) || TIME_WORDS.test(text);
}

export function hasScheduleDate(text: string): boolean {
  return DATE_WORDS.test(text) || ISO_DATE.test(text) || NUMERIC_DATE.test(text);
}

export interface ClockTime {
  hours: number;
  minutes: number;
}

export function parseScheduleTime(text: string): ClockTime | null {
  if (/\btonight\b/i.test(text)) return { hours: 21, minutes: 0 };
  if (/\bend\s+of\s+day\b|\bclose\s+of\s+business\b|\beod\b|\bcob\b/i.test(text)) {
    return { ...SCHEDULE_DEFAULT_TIME };
  }
  const amPm = AM_PM_TIME.exec(text);
  if (amPm) {
    const hour = Number(amPm[1]);
    const minutes = amPm[2] === undefined ? 0 : Number(amPm[2]);
    if (hour < 1 || hour > 12 || minutes > 59) return null;
    const pm = amPm[3].toLowerCase() === 'pm';
    return { hours: (hour % 12) + (pm ? 12 : 0), minutes };
  }
  const clock = CLOCK_TIME.exec(text);
  if (clock) {
    const hours = Number(clock[1]);
    const minutes = Number(clock[2]);
    if (hours > 23 || minutes > 59) return null;
    return { hours, minutes };
  }
  return null;
}

/** The repeat a typed text names, or null; the first rule that matches decides. */
export function detectScheduleRepeat(text: string): string | null {
  if (/\bweekday|weekdays\b/i.test(text)) return 'weekdays';
  if (/\b(?:week|weekly)\b/i.test(text)) return 'weekly';
  if (/\bday|daily\b/i.test(text)) return 'daily';
  if (/\b(?:month|monthly)\b/i.test(text)) return 'monthly';
  const custom = /\bevery\s+(\d+)\s+(day|week|month)s?\b/i.exec(text);
  if (custom) {
    return buildCustomRecurrence(
      custom[2].toLowerCase() as CustomRecurrenceUnit,
      Number(custom[1]),
    );
  }
  if (/\bbiweekly\b/i.test(text)) return buildCustomRecurrence('week', 2);
  return null;
}

/** What the panel reports when the user picks a schedule. */
export interface ScheduleSaveDetail {
  dueDate: string;
  recurrence: string;
}

export interface ScheduleSuggestion {
  id: 'parsed' | 'repeat';
  kind: 'parsed' | 'repeat';
  label: string;
  date?: Date;
  suggestedRecurrence?: string;
}

export interface ScheduleReading {
  suggestion: ScheduleSuggestion | null;
  error: string | null;
}

export function formatScheduleDate(date: Date, locale?: string): string {
  return date.toLocaleDateString(locale, { weekday: 'short', day: '2-digit', month: 'short' });
}

export function formatScheduleTimeOfDay(date: Date, locale?: string): string {
  return date.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit' });
}

export function formatSuggestionLabel(date: Date, locale?: string): string {
  return `${formatScheduleDate(date, locale)} · ${formatScheduleTimeOfDay(date, locale)}`;
}

function parsedSuggestion(date: Date, repeat: string | null): ScheduleSuggestion {
  return {
    id: 'parsed',
    kind: 'parsed',
    label: formatSuggestionLabel(date),
    date,
    ...(repeat ? { suggestedRecurrence: repeat } : {}),
  };
}

/** Reads what the user typed against the panel's current value. */
export function parseScheduleInput(
  text: string,
  value: Date | null,
  now: Date = new Date(),
): ScheduleReading {
  const trimmed = text.trim();
  if (!trimmed) return { suggestion: null, error: null };
  const repeat = detectScheduleRepeat(trimmed);
  if (value && hasScheduleTime(trimmed) && !hasScheduleDate(trimmed)) {
    const time = parseScheduleTime(trimmed);
    if (time) {
      const date = new Date(value.getTime());
      date.setHours(time.hours, time.minutes, 0, 0);
      return { suggestion: parsedSuggestion(date, repeat), error: null };
    }
  }
  const match = parseNaturalDate(trimmed, now);
  if (!match) {
    if (value && repeat) {
      return {
        suggestion: {
          id: 'repeat',
          kind: 'repeat',
          label: `Repeat: ${getRecurrenceLabel(repeat)}`,
          suggestedRecurrence: repeat,
        },
        error: null,
      };
    }
    return { suggestion: null, error: SCHEDULE_ERROR_HINT };
  }
  const date = new Date(match.isoDate);
  if (!hasScheduleTime(trimmed)) {
    date.setHours(SCHEDULE_DEFAULT_TIME.hours, SCHEDULE_DEFAULT_TIME.minutes, 0, 0);
  }
  return { suggestion: parsedSuggestion(date, repeat), error: null };
}

// --- Presets ------------------------------------------------------------------------------------

export function rankSchedulePreset(text: string, preset: SchedulePreset): number {
  const typed = text.trim().toLowerCase();
  if (!typed) return 100;
  const label = preset.label.toLowerCase();
  if (label.startsWith(typed) || preset.id.startsWith(typed)) return 0;
  if (label.includes(typed) || preset.id.includes(typed)) return 2;
  if (typed === 'next' && (preset.id === 'next-week' || preset.id === 'next-month')) return 1;
  if ((typed === 'no' || typed === 'none' || typed === 'clear') && preset.id === 'none') return 1;
  return 100;
}

/** Presets in rank order (stable); the best three while text is typed, all six otherwise. */
export function rankedSchedulePresets(text: string): SchedulePreset[] {
  const ranked = SCHEDULE_PRESETS.map((preset, index) => ({
    preset,
    index,
    rank: rankSchedulePreset(text, preset),
  })).sort((a, b) => a.rank - b.rank || a.index - b.index);
  const kept = text.trim() ? ranked.slice(0, 3) : ranked;
  return kept.map((entry) => entry.preset);
}

export type ScheduleEntry =
  | { kind: 'suggestion'; suggestion: ScheduleSuggestion }
  | { kind: 'preset'; preset: SchedulePreset };

export function scheduleKeyboardList(
  text: string,
  suggestion: ScheduleSuggestion | null,
): ScheduleEntry[] {
  const presets = rankedSchedulePresets(text).map((preset): ScheduleEntry => ({
    kind: 'preset',
    preset,
  }));
  return suggestion ? [{ kind: 'suggestion', suggestion }, ...presets] : presets;
}

function hasClockTime(date: Date): boolean {
  return date.getHours() !== 0 || date.getMinutes() !== 0;
}

/** The date a preset picks, or null for "No date"; the time comes from the value or is 17:00. */
export function applySchedulePreset(
  id: SchedulePresetId,
  value: Date | null,
  now: Date = new Date(),
): Date | null {
  if (id === 'none') return null;
  let date = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  if (id === 'tomorrow') date = addDays(date, 1);
  else if (id === 'next-week') date = addDays(date, 7);
  else if (id === 'next-month') date.setMonth(date.getMonth() + 1);
  else if (id === 'weekend') {
    const day = date.getDay();
    date = addDays(date, day === 0 ? 6 : 6 - day);
  }
  if (value && hasClockTime(value)) date.setHours(value.getHours(), value.getMinutes(), 0, 0);
  else date.setHours(SCHEDULE_DEFAULT_TIME.hours, SCHEDULE_DEFAULT_TIME.minutes, 0, 0);
  return date;
}

/** The instant a commit saves: a copy, moved from 00:00 to 17:00 of the same day. */
export function scheduleCommitDate(date: Date): Date {
  const copy = new Date(date.getTime());
  if (!hasClockTime(copy)) {
    copy.setHours(SCHEDULE_DEFAULT_TIME.hours, SCHEDULE_DEFAULT_TIME.minutes, 0, 0);
  }
  return copy;
}

/** The time a value shows: its own, or 17:00 for a value at 00:00, as "HH:MM". */
export function scheduleTimeOf(value: Date): string {
  const shown = hasClockTime(value) ? value : scheduleCommitDate(value);
  return `${String(shown.getHours()).padStart(2, '0')}:${String(shown.getMinutes()).padStart(2, '0')}`;
}

export type EnterAction =
  | { kind: 'none' }
  | { kind: 'commit'; date: Date; recurrence?: string }
  | { kind: 'preset'; preset: SchedulePreset };

/**
 * What Enter does on the active entry. While the error hint shows, a preset is applied only when
 * the user highlighted it or it begins with the typed text: a typo must not clear the date.
 */
export function resolveScheduleEnter(options: {
  list: readonly ScheduleEntry[];
  activeIndex: number;
  text: string;
  value: Date | null;
  errorShown: boolean;
  highlighted: boolean;
}): EnterAction {
  const entry = options.list[options.activeIndex];
  if (!entry) return { kind: 'none' };
  if (entry.kind === 'suggestion') {
    const { suggestion } = entry;
    if (suggestion.kind === 'parsed' && suggestion.date) {
      return { kind: 'commit', date: suggestion.date, recurrence: suggestion.suggestedRecurrence };
    }
    if (!options.value) return { kind: 'none' };
    return { kind: 'commit', date: options.value, recurrence: suggestion.suggestedRecurrence };
  }
  if (
    options.errorShown &&
    !options.highlighted &&
    rankSchedulePreset(options.text, entry.preset) !== 0
  ) {
    return { kind: 'none' };
  }
  return { kind: 'preset', preset: entry.preset };
}

export const TIME_OPTIONS: readonly string[] = Object.freeze(['09:00', '12:00', '17:00', '20:00']);

export function withTimeOfDay(value: Date, time: string): Date {
  const [hours, minutes] = time.split(':').map(Number);
  const date = new Date(value.getTime());
  date.setHours(hours, minutes, 0, 0);
  return date;
}

export function shiftScheduleDays(value: Date, days: number): Date {
  return addDays(value, days);
}

export const REPEAT_ROW_OPTIONS = Object.freeze([
  { id: 'none', label: 'Off', compact: 'Off' },
  { id: 'custom', label: 'Custom', compact: 'Custom' },
  { id: 'daily', label: 'Daily', compact: '1d' },
  { id: 'weekdays', label: 'Weekdays', compact: 'M–F' },
  { id: 'weekly', label: 'Weekly', compact: '1w' },
  { id: 'monthly', label: 'Monthly', compact: '1mo' },
] as const);

export const CUSTOM_UNITS: readonly CustomRecurrenceUnit[] = Object.freeze([
  'day',
  'week',
  'month',
]);

export interface ScrollClip {
  overflows: boolean;
  canScrollLeft: boolean;
  canScrollRight: boolean;
}

/** Whether a scrolling row overflows and which sides can scroll (1 px tolerance). */
export function measureScrollClip(row: {
  scrollWidth: number;
  clientWidth: number;
  scrollLeft: number;
}): ScrollClip {
  const overflows = row.scrollWidth - row.clientWidth > 1;
  const maxScroll = row.scrollWidth - row.clientWidth;
  return {
    overflows,
    canScrollLeft: overflows && row.scrollLeft > 1,
    canScrollRight: overflows && maxScroll - row.scrollLeft > 1,
  };
}
