/** Day keys, the month grid, its marks, wheel paging and the completed history. */
import type { ClientTask } from './types';
import { INKS_BY_ID } from '$ink/inks';
import { isLate, parseDue } from './dueDisplay';

export const WEEKDAYS: readonly string[] = Object.freeze(['M', 'T', 'W', 'T', 'F', 'S', 'S']);

export interface CalendarDayMeta {
  hasTasks: boolean;
  overdue: boolean;
  dots: string[];
}

export interface CalendarCell {
  label: number;
  date: Date;
  key: string;
  currentMonth: boolean;
  meta: CalendarDayMeta | null;
}

function pad(value: number, width = 2): string {
  return String(value).padStart(width, '0');
}

export function toDayKey(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The local midnight a day key names, or null. */
export function fromDayKey(key: string | null | undefined): Date | null {
  if (typeof key !== 'string') return null;
  const parts = key.split('-');
  if (parts.length !== 3 || parts.some((part) => !/^\d+$/.test(part))) return null;
  const [year, month, day] = parts.map(Number);
  const date = new Date(year, month - 1, day);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function computeCalendarMarks(
  tasks: readonly ClientTask[],
  now: Date = new Date(),
): Map<string, CalendarDayMeta> {
  const marks = new Map<string, CalendarDayMeta>();
  for (const task of tasks) {
    const due = parseDue(task.dueDate);
    if (!due) continue;
    const key = toDayKey(due);
    let meta = marks.get(key);
    if (!meta) {
      meta = { hasTasks: false, overdue: false, dots: [] };
      marks.set(key, meta);
    }
    meta.hasTasks = true;
    if (isLate(task, now)) meta.overdue = true;
    const ink = task.ink ? INKS_BY_ID[task.ink] : undefined;
    if (ink && meta.dots.length < 3) meta.dots.push(ink.swatch);
  }
  return marks;
}

export function buildMonthCells(
  visibleMonth: Date,
  marks: ReadonlyMap<string, CalendarDayMeta> = new Map(),
): CalendarCell[] {
  const year = visibleMonth.getFullYear();
  const month = visibleMonth.getMonth();
  const lead = (new Date(year, month, 1).getDay() + 6) % 7;
  const length = new Date(year, month + 1, 0).getDate();
  const cells: CalendarCell[] = [];
  const push = (date: Date, currentMonth: boolean) => {
    const key = toDayKey(date);
    cells.push({ label: date.getDate(), date, key, currentMonth, meta: marks.get(key) ?? null });
  };
  for (let offset = lead; offset > 0; offset -= 1) push(new Date(year, month, 1 - offset), false);
  for (let day = 1; day <= length; day += 1) push(new Date(year, month, day), true);
  for (let day = 1; cells.length < 35 || cells.length % 7 !== 0; day += 1) {
    push(new Date(year, month + 1, day), false);
  }
  return cells;
}

/** The selection after the visible month changed: kept, or the same day number in the month. */
export function keepSelectionInMonth(selectedKey: string, visibleMonth: Date): string {
  const year = visibleMonth.getFullYear();
  const month = visibleMonth.getMonth();
  const selected = fromDayKey(selectedKey);
  if (!selected) return toDayKey(new Date(year, month, 1));
  if (selected.getFullYear() === year && selected.getMonth() === month) return selectedKey;
  const length = new Date(year, month + 1, 0).getDate();
  return toDayKey(new Date(year, month, Math.min(selected.getDate(), length)));
}

export function shiftMonth(visibleMonth: Date, delta: number): Date {
  return new Date(visibleMonth.getFullYear(), visibleMonth.getMonth() + delta, 1);
}

export const WHEEL_MIN_DELTA = 18;
export const WHEEL_AXIS_RATIO = 1.8;
export const WHEEL_PAGE_THRESHOLD = 90;
export const WHEEL_RESET_MS = 220;

export interface WheelLike {
  deltaX: number;
  deltaY: number;
  ctrlKey: boolean;
  preventDefault(): void;
}

/**
 * Turns horizontal wheel gestures into month steps: the deltas of counted events add up
 * until they reach the threshold; the sum resets 220 ms after the last counted event.
 */
export function createWheelPager(onPage: (direction: 1 | -1) => void) {
  let sum = 0;
  let resetTimer: ReturnType<typeof setTimeout> | null = null;
  return {
    handle(event: WheelLike): void {
      if (event.ctrlKey) return;
      const horizontal = Math.abs(event.deltaX);
      if (horizontal < WHEEL_MIN_DELTA || horizontal <= WHEEL_AXIS_RATIO * Math.abs(event.deltaY)) {
        return;
      }
      event.preventDefault();
      sum += event.deltaX;
      if (resetTimer !== null) clearTimeout(resetTimer);
      resetTimer = setTimeout(() => {
        sum = 0;
        resetTimer = null;
      }, WHEEL_RESET_MS);
      if (Math.abs(sum) >= WHEEL_PAGE_THRESHOLD) {
        const direction = sum > 0 ? 1 : -1;
        sum = 0;
        onPage(direction);
      }
    },
    dispose(): void {
      if (resetTimer !== null) clearTimeout(resetTimer);
      resetTimer = null;
      sum = 0;
    },
  };
}

const LONG_FRACTION = /\.(\d{3})\d+(Z|[+-]\d{2}:?\d{2})$/i;

/** Milliseconds of a completion (else creation) text; 0 when missing or unparsable. */
export function completionTime(task: Pick<ClientTask, 'completedAt' | 'createdAt'>): number {
  const raw = task.completedAt ?? task.createdAt;
  if (typeof raw !== 'string') return 0;
  const text = raw.trim().replace(LONG_FRACTION, '.$1$2');
  if (!text) return 0;
  const time = new Date(text).getTime();
  return Number.isNaN(time) ? 0 : time;
}

export function sortByCompletionDesc<T extends Pick<ClientTask, 'completedAt' | 'createdAt'>>(
  tasks: readonly T[],
): T[] {
  return tasks
    .map((task, index) => ({ task, index, time: completionTime(task) }))
    .sort((a, b) => b.time - a.time || a.index - b.index)
    .map((entry) => entry.task);
}

export interface HistoryEntry {
  task: ClientTask;
  time: string | null;
}

export interface HistoryGroup {
  key: string;
  label: string;
  tasks: HistoryEntry[];
}

function historyDate(task: ClientTask): Date | null {
  return parseDue(task.completedAt) ?? parseDue(task.createdAt);
}

export function groupHistoryByDay(
  tasks: readonly ClientTask[],
  now: Date = new Date(),
): HistoryGroup[] {
  const todayKey = toDayKey(now);
  const yesterdayKey = toDayKey(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
  const ordered = tasks
    .map((task, index) => ({ task, index, date: historyDate(task) }))
    .sort((a, b) => (b.date?.getTime() ?? 0) - (a.date?.getTime() ?? 0) || a.index - b.index);
  const groups: HistoryGroup[] = [];
  const byKey = new Map<string, HistoryGroup>();
  for (const { task, date } of ordered) {
    const key = date ? toDayKey(date) : 'unknown';
    let group = byKey.get(key);
    if (!group) {
      const label = !date
        ? 'Unknown'
        : key === todayKey
          ? 'Today'
          : key === yesterdayKey
            ? 'Yesterday'
            : date.toLocaleDateString(undefined, {
                weekday: 'short',
                day: 'numeric',
                month: 'short',
                year: 'numeric',
              });
      group = { key, label, tasks: [] };
      byKey.set(key, group);
      groups.push(group);
    }
    const time = date
      ? date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' })
      : null;
    group.tasks.push({ task, time });
  }
  return groups;
}
