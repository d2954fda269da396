// The one task list every view shows, always in display order. Views read `tasks` and change
// tasks only through the operations here; this module alone writes the list.
//
// Scripted use: the operations are also on the read-only window property
// `__QUORVEL_TASK_STORE__`, a frozen object holding every operation below plus `currentTasks()`
// and `currentLoadState()` (copies of what the views see). It is there for automation and the
// demos; the page itself never goes through it.
import { get, readonly, writable, type Readable } from 'svelte/store';
import { trackTelemetry } from '$shell/metrics';
import { debugRealtime, isRealtimeDebugEnabled } from './realtimeDebug';
import { resetTasksEverywhere, taskService, type ResetResult } from './taskService';
import { taskSyncLink } from './taskSyncLink';
import type { ClientTask, TaskChange } from './types';

const TAG = '[taskStore]';
export const TASK_STORE_WINDOW_KEY = '__QUORVEL_TASK_STORE__';

/** Whether the list on screen is the saved list: the views show a failure, not "No tasks yet". */
export type TaskLoadState =
  { status: 'loading' } | { status: 'ready' } | { status: 'failed'; error: string };

const list = writable<ClientTask[]>([]);
const loadState = writable<TaskLoadState>({ status: 'loading' });

export const tasks: Readable<ClientTask[]> = readonly(list);
export const taskLoadState: Readable<TaskLoadState> = readonly(loadState);

let runningRefresh: Promise<void> | null = null;
let unsubscribeChanges: (() => void) | null = null;
const debugAtLoad = isRealtimeDebugEnabled();

// --- Order ---------------------------------------------------------------------------------

function instantOf(value: unknown): number | null {
  if (typeof value !== 'string' || value === '') return null;
  const time = Date.parse(value);
  return Number.isFinite(time) ? time : null;
}

/** What the order reads of a task, parsed once per sort instead of once per comparison. */
interface OrderKey {
  task: ClientTask;
  done: number;
  dated: boolean;
  due: number | null;
  order: number;
  created: number | null;
}

function orderKeyOf(task: ClientTask): OrderKey {
  return {
    task,
    done: task.isCompleted ? (instantOf(task.completedAt ?? task.createdAt) ?? -Infinity) : 0,
    dated: Boolean(task.dueDate),
    due: instantOf(task.dueDate),
    order: task.sortOrder ?? 0,
    created: instantOf(task.createdAt),
  };
}

function compareKeys(a: OrderKey, b: OrderKey): number {
  if (a.task.isCompleted !== b.task.isCompleted) return a.task.isCompleted ? 1 : -1;
  if (a.task.isCompleted && a.done !== b.done) return b.done > a.done ? 1 : -1;
  if (a.dated !== b.dated) return a.dated ? -1 : 1;
  if (a.dated) {
    if (a.due !== null && b.due !== null && a.due !== b.due) return a.due - b.due;
  } else if (a.order !== b.order) {
    return a.order - b.order;
  }
  if (a.created === null || b.created === null) return 0;
  return b.created - a.created;
}

// A task's key is parsed once and kept while the fields it was read from stay the same, so a
// change of one task in a long list sorts without parsing every instant again.
type OrderFields = Pick<
  ClientTask,
  'isCompleted' | 'completedAt' | 'createdAt' | 'dueDate' | 'sortOrder'
>;
const orderKeys = new WeakMap<ClientTask, { key: OrderKey; from: OrderFields }>();

function cachedOrderKeyOf(task: ClientTask): OrderKey {
  const cached = orderKeys.get(task);
  if (
    cached &&
    cached.from.isCompleted === task.isCompleted &&
    cached.from.completedAt === task.completedAt &&
    cached.from.createdAt === task.createdAt &&
    cached.from.dueDate === task.dueDate &&
    cached.from.sortOrder === task.sortOrder
  ) {
    return cached.key;
  }
  const key = orderKeyOf(task);
  const { isCompleted, completedAt, createdAt, dueDate, sortOrder } = task;
  orderKeys.set(task, { key, from: { isCompleted, completedAt, createdAt, dueDate, sortOrder } });
  return key;
}

/** Display order: a stable sort of a copy. */
export function sortTasks(input: readonly ClientTask[]): ClientTask[] {
  return input
    .map(cachedOrderKeyOf)
    .sort(compareKeys)
    .map((key) => key.task);
}

function replaceIn(current: ClientTask[], task: ClientTask): ClientTask[] {
  return current.map((entry) => (entry.id === task.id ? task : entry));
}

function upsertInto(current: ClientTask[], task: ClientTask): ClientTask[] {
  const known = current.some((entry) => entry.id === task.id);
  return sortTasks(known ? replaceIn(current, task) : [task, ...current]);
}

function describeError(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

// --- First task of the day -------------------------------------------------------------------

function isSameLocalDay(iso: string, now: Date): boolean {
  const time = instantOf(iso);
  if (time === null) return false;
  const date = new Date(time);
  return (
    date.getFullYear() === now.getFullYear() &&
    date.getMonth() === now.getMonth() &&
    date.getDate() === now.getDate()
  );
}

/** True when the new task is the earliest created of the tasks created today, itself included. */
export function isFirstTaskCreatedToday(
  earlier: readonly ClientTask[],
  created: ClientTask,
  now: Date = new Date(),
): boolean {
  const today = [...earlier, created]
    .filter((task) => isSameLocalDay(task.createdAt, now))
    .sort((a, b) => (instantOf(a.createdAt) ?? 0) - (instantOf(b.createdAt) ?? 0));
  return today[0] === created;
}

// --- Change channel -------------------------------------------------------------------------

/** Tells the user's other instances about a change; never awaited by the operation. */
function announce(change: TaskChange): void {
  taskSyncLink()
    .broadcast(change)
    .catch((error: unknown) => debugRealtime('taskStore', 'broadcast failed', error));
}

/** Subscribes to the change channel; a failure keeps the previous subscription. */
export async function attachRealtimeTaskListener(): Promise<void> {
  const link = taskSyncLink();
  if (link.isSuppressed()) return;
  try {
    const unsubscribe = await link.subscribe((change) => void applyTaskChange(change));
    unsubscribeChanges?.();
    unsubscribeChanges = unsubscribe;
    debugRealtime('taskStore', 'attached realtime subscription');
  } catch (error) {
    console.warn(`${TAG} Failed to attach realtime task listener:`, error);
  }
}

function detachRealtimeTaskListener(): void {
  unsubscribeChanges?.();
  unsubscribeChanges = null;
}

// --- Load and refresh -----------------------------------------------------------------------

/** Loads the list; a failure leaves an empty list and the state "failed". */
export async function loadTasks(): Promise<void> {
  try {
    const loaded = await taskService.getTasks();
    list.set(sortTasks(loaded));
    loadState.set({ status: 'ready' });
    await attachRealtimeTaskListener();
  } catch (error) {
    console.error('Failed to load tasks from backend:', error);
    list.set([]);
    loadState.set({ status: 'failed', error: describeError(error) });
  }
}

/** Reloads the list; a call while a reload runs gets the running one. A failure keeps the list. */
export function refreshTasksFromRemote(reason: string): Promise<void> {
  runningRefresh ??= (async () => {
    try {
      if (debugAtLoad) console.debug(`${TAG} refreshing tasks from remote`, reason);
      const loaded = await taskService.getTasks();
      list.set(sortTasks(loaded));
      loadState.set({ status: 'ready' });
    } catch (error) {
      console.warn(`${TAG} Failed to refresh tasks from remote:`, error);
    } finally {
      runningRefresh = null;
    }
  })();
  return runningRefresh;
}

/** Applies a change announced by another instance of the page. */
export async function applyTaskChange(change: TaskChange): Promise<void> {
  debugRealtime('taskStore', 'applying realtime change', {
    type: change.type,
    ...(change.type === 'REFRESH' ? { reason: change.reason } : {}),
    ...(change.type === 'DELETE' ? { id: change.id } : {}),
    ...(change.type === 'UPSERT' ? { id: change.task.id } : {}),
    receivedAt: new Date().toISOString(),
  });
  switch (change.type) {
    case 'REFRESH':
      await refreshTasksFromRemote(change.reason);
      return;
    case 'DELETE':
      list.update((current) => current.filter((task) => task.id !== change.id));
      return;
    case 'UPSERT':
      list.update((current) => upsertInto(current, change.task));
      return;
  }
}

// --- Operations ------------------------------------------------------------------------------

async function logged<T>(failure: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    console.error(failure, error);
    throw error;
  }
}

export interface AddTaskOptions {
  dueDate?: string | null;
  recurrence?: string;
  ink?: string | null;
}

export async function addTask(
  title: string,
  options: AddTaskOptions = {},
): Promise<ClientTask | undefined> {
  const trimmed = typeof title === 'string' ? title.trim() : '';
  if (!trimmed) return undefined;
  return logged('Failed to create task:', async () => {
    const created = await taskService.createTask(
      trimmed,
      options.dueDate ?? null,
      options.recurrence ?? 'none',
      options.ink ?? null,
    );
    const earlier = get(list);
    list.set(upsertInto(earlier, created));
    announce({ type: 'UPSERT', task: created });
    if (isFirstTaskCreatedToday(earlier, created)) {
      trackTelemetry('fresh_ink_awarded', {
        task_id: created.id,
        ink_color: created.ink ?? 'indigo',
        created_at: created.createdAt,
      });
    }
    return created;
  });
}

/** Runs a change of one task and puts the answer in place of the listed task, then sorts. */
async function changeTask(failure: string, run: () => Promise<ClientTask>): Promise<ClientTask> {
  return logged(failure, async () => {
    const changed = await run();
    list.update((current) => sortTasks(replaceIn(current, changed)));
    announce({ type: 'UPSERT', task: changed });
    return changed;
  });
}

export function toggleComplete(id: string): Promise<ClientTask> {
  return logged('Failed to toggle task completion:', async () => {
    // The list follows the local store at once; the hand-off to sync comes after.
    const changed = await taskService.toggleTaskCompletion(id, (stored) =>
      list.update((current) => sortTasks(replaceIn(current, stored))),
    );
    announce({ type: 'UPSERT', task: changed });
    return changed;
  });
}

export async function updateTaskTitle(id: string, title: string): Promise<ClientTask | undefined> {
  const trimmed = typeof title === 'string' ? title.trim() : '';
  if (!trimmed) return undefined;
  return logged('Failed to update task title:', async () => {
    const changed = await taskService.updateTaskTitle(id, trimmed);
    // The title takes no part in the order.
    list.update((current) => replaceIn(current, changed));
    announce({ type: 'UPSERT', task: changed });
    return changed;
  });
}

export function deleteTask(id: string): Promise<void> {
  return logged('Failed to delete task:', async () => {
    await taskService.deleteTask(id);
    list.update((current) => current.filter((task) => task.id !== id));
    announce({ type: 'DELETE', id });
  });
}

export function setTaskDueDate(id: string, dueDate: string | null): Promise<ClientTask> {
  return changeTask('Failed to update task due date:', () =>
    taskService.updateTaskDueDate(id, dueDate),
  );
}

export function duplicateTask(id: string): Promise<ClientTask> {
  return logged('Failed to duplicate task:', async () => {
    const copy = await taskService.duplicateTask(id);
    list.update((current) => upsertInto(current, copy));
    announce({ type: 'UPSERT', task: copy });
    return copy;
  });
}

export function setTaskRecurrence(id: string, recurrence: string | null): Promise<ClientTask> {
  return changeTask('Failed to update task recurrence:', () =>
    taskService.updateTaskRecurrence(id, recurrence),
  );
}

export function setTaskInk(id: string, ink: string | null): Promise<ClientTask> {
  return changeTask('Failed to update task ink:', () => taskService.updateTaskInk(id, ink));
}

export async function clearAllTasks(): Promise<ResetResult> {
  console.info(`${TAG} clearAllTasks requested`);
  try {
    const result = await resetTasksEverywhere();
    list.set([]);
    console.info(`${TAG} clearAllTasks completed`, result);
    announce({ type: 'REFRESH', reason: 'reset' });
    return result;
  } catch (error) {
    console.error('Failed to clear tasks:', error);
    list.set([]);
    throw error;
  }
}

export function exportTasks(): Promise<string> {
  return logged('Failed to export tasks:', () => taskService.exportTasks());
}

export function importTasks(): Promise<ClientTask[]> {
  return logged('Failed to import tasks:', async () => {
    const imported = await taskService.importTasks();
    list.set(sortTasks(imported));
    loadState.set({ status: 'ready' });
    announce({ type: 'REFRESH', reason: 'import' });
    return imported;
  });
}

export function refreshTasks(): Promise<void> {
  return loadTasks();
}

export async function reorderNoDateTasks(ids: string[]): Promise<void> {
  if (ids.length === 0) return;
  await logged('Failed to reorder tasks:', async () => {
    await taskService.updateTaskSortOrder(ids);
    const positions = new Map(ids.map((id, index) => [id, index]));
    list.update((current) =>
      sortTasks(
        current.map((task) =>
          positions.has(task.id) ? { ...task, sortOrder: positions.get(task.id)! } : task,
        ),
      ),
    );
  });
}

export async function replaceAllTasks(next: ClientTask[]): Promise<void> {
  await taskService.replaceLocalTaskCache(next);
  list.set(sortTasks(next));
}

// --- Window property -------------------------------------------------------------------------

export const taskStoreApi = Object.freeze({
  addTask,
  toggleComplete,
  updateTaskTitle,
  deleteTask,
  setTaskDueDate,
  duplicateTask,
  setTaskRecurrence,
  setTaskInk,
  clearAllTasks,
  exportTasks,
  importTasks,
  refreshTasks,
  reorderNoDateTasks,
  replaceAllTasks,
  currentTasks: (): ClientTask[] => get(list).map((task) => ({ ...task })),
  currentLoadState: (): TaskLoadState => ({ ...get(loadState) }),
});

export type TaskStoreApi = typeof taskStoreApi;

declare global {
  interface Window {
    readonly __QUORVEL_TASK_STORE__?: TaskStoreApi;
  }
}

if (typeof window !== 'undefined') {
  Object.defineProperty(window, TASK_STORE_WINDOW_KEY, {
    value: taskStoreApi,
    writable: false,
    enumerable: false,
    configurable: true,
  });
  void loadTasks();
  taskSyncLink().auth.subscribe((state) => {
    if (state.status === 'authenticated') void attachRealtimeTaskListener();
    else detachRealtimeTaskListener();
  });
}
