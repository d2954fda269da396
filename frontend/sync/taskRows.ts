// Rows of the remote table `tasks` and the page's task object.
import type { ClientTask } from '$tasks/types';

export interface RemoteTaskRow {
  id: string;
  title: string;
  due_date: string | null;
  is_completed: boolean;
  completed_at: string | null;
  created_at: string;
  sort_order: number;
  user_id?: string;
  recurrence?: string | null;
  ink?: string | null;
}

export type BaseRemoteTaskRow = Omit<RemoteTaskRow, 'recurrence' | 'ink'>;

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

export function clampSortOrderInt32(value: unknown): number {
  if (typeof value !== 'number' || Number.isNaN(value)) return 0;
  return Math.min(INT32_MAX, Math.max(INT32_MIN, Math.round(value)));
}

export function toRemoteSortOrder(value: unknown): number {
  return Math.max(0, clampSortOrderInt32(value));
}

function isTextOrNull(value: unknown): value is string | null | undefined {
  return value === null || value === undefined || typeof value === 'string';
}

/** The row as a task, or null when its fields cannot make one. */
export function fromRemoteTaskRow(row: unknown): ClientTask | null {
  if (!row || typeof row !== 'object') return null;
  const r = row as Record<string, unknown>;
  if (typeof r.id !== 'string' || r.id === '' || typeof r.title !== 'string') return null;
  if (typeof r.is_completed !== 'boolean' || typeof r.created_at !== 'string') return null;
  if (!isTextOrNull(r.due_date) || !isTextOrNull(r.completed_at)) return null;
  if (!isTextOrNull(r.recurrence) || !isTextOrNull(r.ink)) return null;
  if (r.sort_order != null && typeof r.sort_order !== 'number') return null;
  return {
    id: r.id,
    title: r.title,
    dueDate: (r.due_date as string | null | undefined) ?? null,
    isCompleted: r.is_completed,
    completedAt: (r.completed_at as string | null | undefined) ?? null,
    createdAt: r.created_at,
    sortOrder: (r.sort_order as number | null | undefined) ?? 0,
    recurrence: (r.recurrence as string | null | undefined) || 'none',
    ink: (r.ink as string | null | undefined) || null,
  };
}

export function toBaseRemoteTaskRow(task: ClientTask, userId: string): BaseRemoteTaskRow {
  return {
    id: task.id,
    title: task.title,
    due_date: task.dueDate ?? null,
    is_completed: task.isCompleted,
    completed_at: task.completedAt ?? null,
    created_at: task.createdAt,
    sort_order: toRemoteSortOrder(task.sortOrder),
    user_id: userId,
  };
}

export function toRemoteTaskRow(task: ClientTask, userId: string): RemoteTaskRow {
  return {
    ...toBaseRemoteTaskRow(task, userId),
    recurrence: task.recurrence || 'none',
    ink: task.ink ?? null,
  };
}
