/**
 * What a card says about when its task is due: state, short meta text, tooltip and
 * the timeline. A due at local midnight is a date without a time of day; such a task
 * is late only once its day has ended.
 */
import type { ClientTask } from './types';
import { getTimelineProgress, type TimelineProgress } from './timelineProgress';

export type DueState = 'completed' | 'none' | 'overdue' | 'today' | 'upcoming';

export interface DueDisplay {
  due: Date | null;
  hasDueDate: boolean;
  dueState: DueState;
  overdue: boolean;
  warning: boolean;
  primaryText: string;
  secondaryText: string | null;
  metaText: string;
  dueText: string;
  timeline: Omit<TimelineProgress, 'state'> & { state: TimelineProgress['state'] | 'warning' };
}

const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;
const WARNING_MS = 900_000;

/** A due text read as a date, or null when missing or unparsable. */
export function parseDue(value: string | null | undefined): Date | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function hasTimeOfDay(due: Date): boolean {
  return due.getHours() !== 0 || due.getMinutes() !== 0;
}

export function startOfLocalDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

export function startOfNextLocalDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1);
}

/** The instant after which the task is late: the due, or the end of its day without a time. */
export function lateAfter(due: Date): Date {
  return hasTimeOfDay(due) ? due : startOfNextLocalDay(due);
}

export function isLate(task: Pick<ClientTask, 'isCompleted' | 'dueDate'>, now: Date): boolean {
  if (task.isCompleted) return false;
  const due = parseDue(task.dueDate);
  return due !== null && lateAfter(due).getTime() < now.getTime();
}

// Making a formatter costs far more than using one, and a list formats for every card.
const formatters = new Map<string, Intl.DateTimeFormat>();

function formatterFor(
  kind: string,
  locale: string | undefined,
  options: Intl.DateTimeFormatOptions,
): Intl.DateTimeFormat {
  const key = `${kind}|${locale ?? ''}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, formatter);
  }
  return formatter;
}

/** Formats follow the user's locale unless one is given (tests pin one). */
export function formatShortDate(date: Date, locale?: string): string {
  return formatterFor('date', locale, { month: 'short', day: 'numeric' }).format(date);
}

export function formatTime(date: Date, locale?: string): string {
  return formatterFor('time', locale, { timeStyle: 'short' }).format(date);
}

function formatWeekday(date: Date, locale?: string): string {
  return formatterFor('weekday', locale, { weekday: 'short' }).format(date);
}

function plural(count: number, one: string, many: string): string {
  return count === 1 ? `1 ${one}` : `${count} ${many}`;
}

/** "1 min late" up to "n days late", counted from the instant the task became late. */
export function latenessText(lateMs: number): string {
  if (lateMs >= DAY_MS)
    return `${plural(Math.max(1, Math.floor(lateMs / DAY_MS)), 'day', 'days')} late`;
  if (lateMs >= HOUR_MS) return `${plural(Math.floor(lateMs / HOUR_MS), 'hr', 'hrs')} late`;
  return `${plural(Math.max(1, Math.floor(lateMs / MINUTE_MS)), 'min', 'mins')} late`;
}

export function computeDueDisplay(
  task: Pick<ClientTask, 'dueDate' | 'isCompleted' | 'recurrence' | 'createdAt'>,
  now: Date = new Date(),
  options: { recurrenceLabel?: (value: string) => string; locale?: string } = {},
): DueDisplay {
  const locale = options.locale;
  const recurrenceLabel = options.recurrenceLabel ?? ((value: string) => value);
  const due = parseDue(task.dueDate);
  const hasDueDate = due !== null;
  const timed = due !== null && hasTimeOfDay(due);
  const recurs = !!task.recurrence && task.recurrence !== 'none';

  let fullDue = '';
  if (due) {
    const datePart =
      due.getFullYear() !== now.getFullYear()
        ? `${formatShortDate(due, locale)} ${due.getFullYear()}`
        : formatShortDate(due, locale);
    fullDue = timed ? `${datePart} · ${formatTime(due, locale)}` : datePart;
  }

  let dueState: DueState = task.isCompleted ? 'completed' : 'none';
  let overdue = false;
  let warning = false;
  let primaryText = task.isCompleted ? 'Completed' : due ? '' : 'Set date';
  let secondaryText: string | null = null;
  let dueText = '';

  if (task.isCompleted) {
    if (due) {
      dueText = `Was due ${fullDue}`;
      secondaryText = timed ? formatTime(due, locale) : formatShortDate(due, locale);
    }
  } else if (!due) {
    if (recurs) primaryText = recurrenceLabel(task.recurrence);
  } else {
    const nowMs = now.getTime();
    const deadline = lateAfter(due).getTime();
    const todayStart = startOfLocalDay(now).getTime();
    const tomorrowStart = startOfNextLocalDay(now).getTime();
    const dueMs = due.getTime();
    if (deadline < nowMs) {
      dueState = 'overdue';
      overdue = true;
      primaryText = latenessText(nowMs - deadline);
      dueText = `Was due ${fullDue}`;
    } else if (dueMs >= todayStart && dueMs < tomorrowStart) {
      dueState = 'today';
      primaryText = 'Today';
      secondaryText = timed ? formatTime(due, locale) : null;
      dueText = `Due ${fullDue}`;
    } else {
      dueState = 'upcoming';
      // Calendar days, not 24-hour periods: tomorrow at 17:00 reads "Tomorrow" at 14:00 today.
      const daysAhead = Math.round(
        (startOfLocalDay(due).getTime() - startOfLocalDay(now).getTime()) / DAY_MS,
      );
      if (daysAhead <= 1) primaryText = 'Tomorrow';
      else if (daysAhead <= 7) primaryText = formatWeekday(due, locale);
      else primaryText = formatShortDate(due, locale);
      if (timed) secondaryText = formatTime(due, locale);
      else if (daysAhead <= 7) secondaryText = formatShortDate(due, locale);
      dueText = `Due ${fullDue}`;
    }
    if (!overdue && timed && dueMs - nowMs > 0 && dueMs - nowMs <= WARNING_MS) warning = true;
  }

  const metaText = secondaryText ? `${primaryText} · ${secondaryText}` : primaryText;
  const created = parseDue(task.createdAt) ?? now;
  const timelineDue = due && !task.isCompleted ? lateAfter(due) : due;
  const base = getTimelineProgress(task, created, timelineDue, now);
  const timeline =
    warning && base.state === 'default' ? { ...base, state: 'warning' as const } : base;

  return {
    due,
    hasDueDate,
    dueState,
    overdue,
    warning,
    primaryText,
    secondaryText,
    metaText,
    dueText,
    timeline,
  };
}
