/**
 * Recurrence values and the date arithmetic that moves a repeating task to
 * its next due date. Everything counts on local calendar dates and keeps the
 * local wall-clock time, so a task due at 09:00 stays at 09:00 across DST.
 */
import type { ClientTask } from './types';

export type BasicRecurrence = 'none' | 'daily' | 'weekdays' | 'weekly' | 'monthly' | 'yearly';
export type CustomRecurrenceUnit = 'day' | 'week' | 'month';
/** "custom:<unit>:<count>", e.g. "custom:week:2". */
export type CustomRecurrenceValue = `custom:${CustomRecurrenceUnit}:${number}`;
export type RecurrenceValue = BasicRecurrence | CustomRecurrenceValue;

export const BASIC_RECURRENCES: readonly BasicRecurrence[] = Object.freeze([
  'none',
  'daily',
  'weekdays',
  'weekly',
  'monthly',
  'yearly',
]);

export interface CustomRecurrence {
  unit: CustomRecurrenceUnit;
  interval: number;
}

export const RECURRENCE_GUARD_WARNING =
  '[taskService] computeNextRecurringDueDate exceeded iteration guard, returning null.';

/** Steps tried one by one before the overdue catch-up takes over. */
const STEP_GUARD = 48;

const CUSTOM_FORM = /^custom:(day|week|month):(\d+)$/;

export function parseCustomRecurrence(value: unknown): CustomRecurrence | null {
  if (typeof value !== 'string') return null;
  const match = CUSTOM_FORM.exec(value);
  if (!match) return null;
  const interval = Number.parseInt(match[2], 10);
  // A count too large to be exact cannot name a real period.
  if (interval < 1 || !Number.isSafeInteger(interval)) return null;
  return { unit: match[1] as CustomRecurrenceUnit, interval };
}

export function buildCustomRecurrence(
  unit: CustomRecurrenceUnit,
  count: number,
): CustomRecurrenceValue {
  const rounded = Number.isFinite(count) ? Math.floor(count + 0.5) : 1;
  return `custom:${unit}:${Math.max(1, rounded)}`;
}

export function addDays(date: Date, n: number): Date {
  const next = new Date(date.getTime());
  next.setDate(next.getDate() + n);
  return next;
}

function isWeekend(date: Date): boolean {
  const day = date.getDay();
  return day === 0 || day === 6;
}

export function nextWeekday(date: Date): Date {
  let next = addDays(date, 1);
  while (isWeekend(next)) next = addDays(next, 1);
  return next;
}

export function daysInMonth(year: number, monthIndex: number): number {
  const probe = new Date(2000, 0, 1);
  probe.setFullYear(year, monthIndex + 1, 0);
  return probe.getDate();
}

/** Moves a copy to the 1st, shifts it, then lands on the same day or the month's last. */
function shiftClamped(date: Date, shift: (next: Date) => void): Date {
  const day = date.getDate();
  const next = new Date(date.getTime());
  next.setDate(1);
  shift(next);
  next.setDate(Math.min(day, daysInMonth(next.getFullYear(), next.getMonth())));
  return next;
}

export function addMonthsClamped(date: Date, n: number): Date {
  return shiftClamped(date, (next) => next.setMonth(next.getMonth() + n));
}

export function addYearsClamped(date: Date, n: number): Date {
  return shiftClamped(date, (next) => next.setFullYear(next.getFullYear() + n));
}

type Step =
  | { kind: 'days'; n: number }
  | { kind: 'weekdays' }
  | { kind: 'months'; n: number }
  | { kind: 'years'; n: number };

function stepOf(value: string): Step | null {
  const custom = parseCustomRecurrence(value);
  if (custom) {
    if (custom.unit === 'day') return { kind: 'days', n: custom.interval };
    if (custom.unit === 'week') return { kind: 'days', n: 7 * custom.interval };
    return { kind: 'months', n: custom.interval };
  }
  switch (value) {
    case 'daily':
      return { kind: 'days', n: 1 };
    case 'weekdays':
      return { kind: 'weekdays' };
    case 'weekly':
      return { kind: 'days', n: 7 };
    case 'monthly':
      return { kind: 'months', n: 1 };
    case 'yearly':
      return { kind: 'years', n: 1 };
    default:
      return null;
  }
}

function applyStep(date: Date, step: Step): Date {
  switch (step.kind) {
    case 'days':
      return addDays(date, step.n);
    case 'weekdays':
      return nextWeekday(date);
    case 'months':
      return addMonthsClamped(date, step.n);
    case 'years':
      return addYearsClamped(date, step.n);
  }
}

function isValid(date: Date): boolean {
  return !Number.isNaN(date.getTime());
}

/** One step, or null when the value is unrecognised or the step leaves the calendar. */
function stepFrom(date: Date, value: string): { step: Step; next: Date } | null {
  const step = stepOf(value);
  if (!step) return null;
  const next = applyStep(date, step);
  return isValid(next) ? { step, next } : null;
}

/**
 * One step from a date; an unrecognised value, or a count so large that the step leaves the
 * calendar, leaves the date where it is.
 */
export function advanceByRecurrence(date: Date, value: string): Date {
  return stepFrom(date, value)?.next ?? new Date(date.getTime());
}

/** Whole local calendar days from a's date to b's date. */
function calendarDaysBetween(a: Date, b: Date): number {
  const dayA = Date.UTC(a.getFullYear(), a.getMonth(), a.getDate());
  const dayB = Date.UTC(b.getFullYear(), b.getMonth(), b.getDate());
  return Math.round((dayB - dayA) / 86_400_000);
}

/** Months in the Gregorian cycle: landing months and leap years repeat after it. */
const GREGORIAN_CYCLE_MONTHS = 4800;

/**
 * The date after k month steps of n from `from`. Each step clamps from the day
 * it starts at, so the day is the smallest of the start day and the lengths of
 * the months landed on; once it is 28 or less no month can lower it further,
 * and after one whole calendar cycle no new month length comes up.
 */
function monthsSteppedFrom(from: Date, n: number, k: number): Date {
  let day = from.getDate();
  const year = from.getFullYear();
  const month = from.getMonth();
  const lengthsToSee = Math.min(k, GREGORIAN_CYCLE_MONTHS);
  for (let i = 1; i <= lengthsToSee && day > 28; i++) {
    const total = month + i * n;
    day = Math.min(day, daysInMonth(year + Math.floor(total / 12), ((total % 12) + 12) % 12));
  }
  const landed = new Date(from.getTime());
  landed.setDate(1);
  landed.setMonth(month + k * n);
  landed.setDate(Math.min(day, daysInMonth(landed.getFullYear(), landed.getMonth())));
  return landed;
}

/**
 * A date reached from `from` by whole steps that lies close before `now`
 * (never after it), so only a few single steps remain to pass `now`.
 */
function jumpTowards(from: Date, step: Step, now: Date): Date {
  switch (step.kind) {
    case 'days': {
      const k = Math.floor(calendarDaysBetween(from, now) / step.n) - 1;
      return k > 0 ? addDays(from, k * step.n) : from;
    }
    case 'weekdays': {
      // Any point before now works: the next weekday after it at the same time
      // of day is where single steps from the due date would arrive too.
      const k = calendarDaysBetween(from, now) - 1;
      return k > 0 ? addDays(from, k) : from;
    }
    case 'months': {
      const months =
        (now.getFullYear() - from.getFullYear()) * 12 + (now.getMonth() - from.getMonth());
      const k = Math.floor(months / step.n) - 1;
      return k > 0 ? monthsSteppedFrom(from, step.n, k) : from;
    }
    case 'years': {
      const k = Math.floor((now.getFullYear() - from.getFullYear()) / step.n) - 1;
      if (k <= 0) return from;
      // Only 29 February clamps, and a first common year comes after one step.
      const landed = addYearsClamped(from, k * step.n);
      if (from.getMonth() === 1 && from.getDate() === 29) landed.setDate(28);
      return landed;
    }
  }
}

/** The first occurrence after `now`, found without stepping through every period. */
function catchUp(from: Date, step: Step, now: Date): Date | null {
  let next = jumpTowards(from, step, now);
  // From the jump point at most a handful of steps pass now; the bound is a safety net.
  for (let i = 0; i < 16 && isValid(next) && next.getTime() <= now.getTime(); i++) {
    next = applyStep(next, step);
  }
  return isValid(next) && next.getTime() > now.getTime() ? next : null;
}

function toIsoOrNull(date: Date): string | null {
  if (!isValid(date)) return null;
  const year = date.getUTCFullYear();
  // Due dates travel as RFC 3339 text, which has four-digit years only.
  if (year < 0 || year > 9999) return null;
  return date.toISOString();
}

function parseInstant(value: string | null | undefined): Date | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  const parsed = new Date(value);
  return isValid(parsed) ? parsed : null;
}

/** The next due instant after `now` as ISO text in UTC, or null. */
export function computeNextRecurringDueDate(
  dueDate: string | null | undefined,
  recurrence: string | null | undefined,
  now: Date = new Date(),
): string | null {
  if (!recurrence || recurrence === 'none') return null;
  const start = parseInstant(dueDate) ?? new Date(now.getTime());
  const first = stepFrom(start, recurrence);
  if (!first) {
    // Values that cannot move the date (as advanceByRecurrence) never move it.
    if (start.getTime() > now.getTime()) return toIsoOrNull(start);
    console.warn(RECURRENCE_GUARD_WARNING);
    return null;
  }

  const { step } = first;
  let next = first.next;
  for (let taken = 0; taken < STEP_GUARD && isValid(next) && next <= now; taken++) {
    next = applyStep(next, step);
  }
  if (isValid(next) && next > now) return toIsoOrNull(next);

  // Long overdue: say so, but still find the next occurrence so the task can be completed.
  console.warn(RECURRENCE_GUARD_WARNING);
  const caughtUp = catchUp(start, step, now);
  return caughtUp ? toIsoOrNull(caughtUp) : null;
}

/** The task to store after it was completed: a repeating task reopens at its next date. */
export function rollRecurringTask(task: ClientTask, now: Date = new Date()): ClientTask {
  if (!task.isCompleted || task.recurrence === 'none') return task;
  const nextDue = computeNextRecurringDueDate(task.dueDate, task.recurrence, now);
  return {
    ...task,
    dueDate: nextDue ?? task.dueDate,
    isCompleted: false,
    completedAt: null,
  };
}
