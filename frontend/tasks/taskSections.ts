/** The task list's sections by due state, the ink filter and the reorder of undated tasks. */
import type { ClientTask } from './types';
import { parseDue, startOfLocalDay, startOfNextLocalDay } from './dueDisplay';
import type { InkFilter } from '$ink/dragState';

export type TaskSectionKey = 'overdue' | 'today' | 'upcoming' | 'no-date' | 'completed';

export interface TaskSection {
  key: TaskSectionKey;
  title: string;
  accent: string;
  tasks: ClientTask[];
}

export const TASK_SECTIONS: readonly Omit<TaskSection, 'tasks'>[] = Object.freeze([
  { key: 'overdue', title: 'Overdue', accent: 'var(--due-color-overdue)' },
  { key: 'today', title: 'Due Today', accent: 'var(--due-color-today)' },
  { key: 'upcoming', title: 'Upcoming', accent: 'var(--due-color-upcoming)' },
  { key: 'no-date', title: 'No Date', accent: 'var(--due-color-none)' },
  { key: 'completed', title: 'Completed', accent: 'var(--due-color-completed)' },
]);

export function filterTasksByInk<T extends Pick<ClientTask, 'ink'>>(
  tasks: readonly T[],
  filter: InkFilter,
): T[] {
  if (filter === 'all') return tasks.slice();
  if (filter === 'none') return tasks.filter((task) => task.ink === null || task.ink === undefined);
  return tasks.filter((task) => task.ink === filter);
}

/** The instants that split open dated tasks into overdue, today and upcoming for a clock. */
interface DayBounds {
  todayStart: number;
  tomorrowStart: number;
}

function dayBoundsOf(now: Date): DayBounds {
  return {
    todayStart: startOfLocalDay(now).getTime(),
    tomorrowStart: startOfNextLocalDay(now).getTime(),
  };
}

function sectionWithin(
  task: Pick<ClientTask, 'isCompleted' | 'dueDate'>,
  bounds: DayBounds,
  hideCompleted: boolean,
): TaskSectionKey | null {
  if (task.isCompleted) return hideCompleted ? null : 'completed';
  const due = parseDue(task.dueDate);
  if (!due) return 'no-date';
  const dueMs = due.getTime();
  if (dueMs < bounds.todayStart) return 'overdue';
  if (dueMs < bounds.tomorrowStart) return 'today';
  return 'upcoming';
}

export function sectionForTask(
  task: Pick<ClientTask, 'isCompleted' | 'dueDate'>,
  now: Date,
  hideCompleted = false,
): TaskSectionKey | null {
  return sectionWithin(task, dayBoundsOf(now), hideCompleted);
}

/**
 * The sections in display order, without empty ones. Passing the previous result keeps each
 * section whose tasks are all the same as before, so that a change of one task leaves the
 * other sections' items alone.
 */
export function groupTasksIntoSections(
  tasks: readonly ClientTask[],
  now: Date,
  hideCompleted = false,
  previous: readonly TaskSection[] = [],
): TaskSection[] {
  const sections = TASK_SECTIONS.map((section) => ({ ...section, tasks: [] as ClientTask[] }));
  const byKey = new Map(sections.map((section) => [section.key, section]));
  const bounds = dayBoundsOf(now);
  for (const task of tasks) {
    const key = sectionWithin(task, bounds, hideCompleted);
    if (key) byKey.get(key)!.tasks.push(task);
  }
  const before = new Map(previous.map((section) => [section.key, section]));
  return sections
    .filter((section) => section.tasks.length > 0)
    .map((section) => {
      const earlier = before.get(section.key);
      return earlier && sameTasks(earlier.tasks, section.tasks) ? earlier : section;
    });
}

function sameTasks(a: readonly ClientTask[], b: readonly ClientTask[]): boolean {
  if (a.length !== b.length) return false;
  for (let index = 0; index < a.length; index += 1) if (a[index] !== b[index]) return false;
  return true;
}

export function taskCountLabel(count: number): string {
  return count === 1 ? '1 task' : `${count} tasks`;
}

/** An open task without a usable due date: the only kind the user may reorder. */
export function isReorderable(task: Pick<ClientTask, 'isCompleted' | 'dueDate'>): boolean {
  return !task.isCompleted && parseDue(task.dueDate) === null;
}

/**
 * The new order of the section's undated open tasks after dropping `draggedId` on
 * `targetId` (before it), or on the drop zone (null: at the end). Null when nothing changes.
 */
export function handleReorderDrop(
  draggedId: string | null,
  targetId: string | null,
  sectionTasks: readonly Pick<ClientTask, 'id' | 'isCompleted' | 'dueDate'>[],
): string[] | null {
  if (!draggedId) return null;
  const candidates = sectionTasks.filter(isReorderable).map((task) => task.id);
  if (!candidates.includes(draggedId) || targetId === draggedId) return null;
  const rest = candidates.filter((id) => id !== draggedId);
  const targetIndex = targetId === null ? -1 : rest.indexOf(targetId);
  const insertAt = targetIndex >= 0 ? targetIndex : rest.length;
  const next = [...rest.slice(0, insertAt), draggedId, ...rest.slice(insertAt)];
  return next.every((id, index) => id === candidates[index]) ? null : next;
}
