// The task list as the page keeps it without the shell (localStorage), and a task to put in it,
// for the tests of the task service and of its hand-off to the sync layer.
import type { ClientTask } from '../types';

export const BROWSER_TASKS_ENTRY = 'quorvel:web-tasks.json';
export const TASK_ID_A = '0b7c5f3e-1d2a-4c3b-9e8f-123456789abc';
export const TASK_ID_B = '6f1e2d3c-4b5a-4968-8776-fedcba987654';

export function storedBrowserTasks(): unknown[] {
  const entry = localStorage.getItem(BROWSER_TASKS_ENTRY) ?? '{}';
  return (JSON.parse(entry) as { tasks?: unknown[] }).tasks ?? [];
}

export function seedBrowserTasks(tasks: unknown[]): void {
  localStorage.setItem(BROWSER_TASKS_ENTRY, JSON.stringify({ tasks }));
}

export function browserTask(fields: Partial<ClientTask> = {}): ClientTask {
  return {
    id: TASK_ID_A,
    title: 'Task',
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: '2026-03-01T10:00:00.000Z',
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
    ...fields,
  };
}
