// The page's one gateway to the tasks: native commands inside the shell, the browser store
// "web-tasks.json" outside it. The branch is chosen anew on every call.
import { invokeCommand, isShellRuntime, tryInvokeCommand } from '$shell/shellBridge';
import type { CommandAnswer, CommandArgList, CommandName, TaskRecord } from '$shell/nativeCommands';
import { openStore, type KeyValueStore } from '$shell/storeAdapter';
import { SHELL_NAME } from '$shell/runtime/internals';
import { showToast } from '$shell/toast';
import { rollRecurringTask } from './recurrence';
import { taskSyncLink, type TaskMutation } from './taskSyncLink';
import type { ClientTask } from './types';

const TAG = '[taskService]';
export const WEB_TASKS_STORE = 'web-tasks.json';
const TASKS_KEY = 'tasks';
export const UNREADABLE_TASKS_TOAST =
  'Saved tasks could not be read; changes last until the page closes.';

/** The native task record as the commands answer it (priority is dropped on reading). */
export type { TaskRecord } from '$shell/nativeCommands';

export const TASK_ID_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function toClientTask(record: TaskRecord): ClientTask {
  return {
    id: record.id,
    title: record.title,
    dueDate: record.due_date,
    isCompleted: record.is_completed,
    completedAt: record.completed_at ?? null,
    createdAt: record.created_at,
    sortOrder: record.sort_order ?? 0,
    recurrence: record.recurrence ?? 'none',
    ink: record.ink ?? null,
  };
}

export function toTaskRecord(task: ClientTask): Omit<TaskRecord, 'priority'> {
  return {
    id: task.id,
    title: task.title,
    due_date: task.dueDate ?? null,
    is_completed: task.isCompleted,
    completed_at: task.completedAt ?? null,
    created_at: task.createdAt,
    sort_order: task.sortOrder ?? 0,
    recurrence: task.recurrence ?? 'none',
    ink: task.ink ?? null,
  };
}

// Every read and write of the browser store normalises every task, mostly the same instants
// again: their ISO forms are remembered (a bounded cache, emptied when full).
const isoForms = new Map<string, string | null>();
const ISO_FORMS_LIMIT = 50_000;

function isoOrNull(value: unknown): string | null {
  if (typeof value !== 'string' && typeof value !== 'number' && !(value instanceof Date)) {
    return null;
  }
  if (typeof value === 'string') {
    const known = isoForms.get(value);
    if (known !== undefined) return known;
  }
  const time = new Date(value).getTime();
  const iso = Number.isFinite(time) ? new Date(time).toISOString() : null;
  if (typeof value === 'string') {
    if (isoForms.size >= ISO_FORMS_LIMIT) isoForms.clear();
    isoForms.set(value, iso);
  }
  return iso;
}

function isBlank(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

/** The one shape every task of the browser store has. */
export function normalizeClientTask(task: Partial<ClientTask> & { id: string }): ClientTask {
  const createdAt = isoOrNull(task.createdAt) ?? new Date().toISOString();
  const isCompleted = Boolean(task.isCompleted);
  let completedAt: string | null;
  if (!isBlank(task.completedAt)) completedAt = isoOrNull(task.completedAt);
  else completedAt = isCompleted ? createdAt : null;
  const ink = typeof task.ink === 'string' && task.ink.trim() !== '' ? task.ink.trim() : null;
  return {
    id: task.id,
    title: task.title as string,
    dueDate: task.dueDate ?? null,
    isCompleted,
    completedAt,
    createdAt,
    sortOrder:
      typeof task.sortOrder === 'number' && Number.isFinite(task.sortOrder) ? task.sortOrder : 0,
    recurrence: task.recurrence ?? 'none',
    ink,
  };
}

/** A lowercase version-4 UUID. */
export function createUuid(): string {
  const source = typeof crypto !== 'undefined' ? crypto : undefined;
  if (source && typeof source.randomUUID === 'function') return source.randomUUID().toLowerCase();
  const bytes = new Uint8Array(16);
  if (source && typeof source.getRandomValues === 'function') source.getRandomValues(bytes);
  else for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function notFound(id: string): Error {
  return new Error(`Task "${id}" not found`);
}

// --- Browser store -------------------------------------------------------------------------

let browserStore: Promise<KeyValueStore> | null = null;
let foreignEntriesLogged = false;

function openBrowserTaskStore(): Promise<KeyValueStore> {
  browserStore ??= openStore(WEB_TASKS_STORE).then((store) => {
    if (store.unreadable) showToast(UNREADABLE_TASKS_TOAST);
    return store;
  });
  return browserStore;
}

function isStoredTask(value: unknown): value is Partial<ClientTask> & { id: string } {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    typeof (value as { id?: unknown }).id === 'string'
  );
}

/** The stored array split into tasks and elements that are not tasks (kept, never listed). */
async function readStoredEntries(): Promise<{ tasks: ClientTask[]; foreign: unknown[] }> {
  const store = await openBrowserTaskStore();
  const raw = await store.get<unknown>(TASKS_KEY);
  if (!Array.isArray(raw)) return { tasks: [], foreign: [] };
  const tasks: ClientTask[] = [];
  const foreign: unknown[] = [];
  for (const entry of raw) {
    if (isStoredTask(entry)) tasks.push(normalizeClientTask(entry));
    else foreign.push(entry);
  }
  if (foreign.length > 0 && !foreignEntriesLogged) {
    foreignEntriesLogged = true;
    console.warn(
      `${TAG} ${foreign.length} stored entries in ${WEB_TASKS_STORE} are not tasks; they are kept but not listed.`,
    );
  }
  return { tasks, foreign };
}

export async function readBrowserTasks(): Promise<ClientTask[]> {
  return (await readStoredEntries()).tasks;
}

async function storeBrowserTasks(normalized: ClientTask[], foreign: unknown[]): Promise<void> {
  const store = await openBrowserTaskStore();
  await store.set(TASKS_KEY, [...normalized, ...foreign]);
  await store.save();
}

export async function writeBrowserTasks(list: ClientTask[]): Promise<void> {
  const { foreign } = await readStoredEntries();
  await storeBrowserTasks(list.map(normalizeClientTask), foreign);
}

/** One read and one write of the stored array; the tasks are normalised once each way. */
async function updateBrowserTasks(
  transform: (list: ClientTask[]) => ClientTask[],
): Promise<ClientTask[]> {
  const { tasks, foreign } = await readStoredEntries();
  const next = transform(tasks).map(normalizeClientTask);
  await storeBrowserTasks(next, foreign);
  return next;
}

/** Changes one stored task; fails with the not-found error when no task has the id. */
async function updateBrowserTask(
  id: string,
  change: (task: ClientTask) => ClientTask,
): Promise<ClientTask> {
  let changed: ClientTask | null = null;
  await updateBrowserTasks((list) =>
    list.map((task) => {
      if (task.id !== id) return task;
      changed = normalizeClientTask(change(task));
      return changed;
    }),
  );
  if (!changed) throw notFound(id);
  return changed;
}

function nextBrowserSortOrder(list: ClientTask[]): number {
  if (list.length === 0) return 0;
  return Math.max(0, ...list.map((task) => task.sortOrder ?? 0)) + 1;
}

async function prependBrowserTask(build: (list: ClientTask[]) => ClientTask): Promise<ClientTask> {
  let created: ClientTask | null = null;
  await updateBrowserTasks((list) => {
    created = normalizeClientTask(build(list));
    return [created, ...list];
  });
  return created as unknown as ClientTask;
}

// --- Shared helpers ----------------------------------------------------------------------------

/** Mirrors a changed task to the hosted backend, or queues it. */
function handOffUpsert(task: ClientTask): Promise<void> {
  return taskSyncLink().handOff({ type: 'upsert', task });
}

async function handedOff(task: ClientTask): Promise<ClientTask> {
  await handOffUpsert(task);
  return task;
}

/**
 * The remote list as the local cache takes it: normalised, without rows whose id the native
 * store would refuse (one such row must not cost the whole cache write).
 */
function acceptRemoteTasks(list: ClientTask[]): ClientTask[] {
  const kept: ClientTask[] = [];
  for (const task of list) {
    if (typeof task?.id === 'string' && TASK_ID_PATTERN.test(task.id)) {
      kept.push(normalizeClientTask(task));
    } else {
      console.warn(`${TAG} Leaving out remote task with invalid id "${String(task?.id)}".`);
    }
  }
  return kept;
}

/** Writes a line to the native diagnostic log; never fails. */
export async function logDebug(message: string): Promise<void> {
  await tryInvokeCommand('log_debug_command', { message });
}

/** The commands that answer one task record. */
type TaskCommand = {
  [C in CommandName]: CommandAnswer<C> extends TaskRecord ? C : never;
}[CommandName];

async function invokeTask<C extends TaskCommand>(
  command: C,
  ...args: CommandArgList<C>
): Promise<ClientTask> {
  return toClientTask((await invokeCommand(command, ...args)) as TaskRecord);
}

/** Replaces the local tasks with a list; a failed native write is logged, never thrown. */
export async function writeLocalTaskCache(list: ClientTask[]): Promise<void> {
  if (isShellRuntime()) {
    try {
      await invokeCommand('replace_task_cache_command', { tasks: list.map(toTaskRecord) });
    } catch (error) {
      console.warn('Failed to update local task cache:', error);
    }
    return;
  }
  await writeBrowserTasks(list);
}

// --- Operations --------------------------------------------------------------------------------

async function getTasks(): Promise<ClientTask[]> {
  const link = taskSyncLink();
  if (!link.isSuppressed()) {
    const remote = await link.fetchRemoteTasksAfterFlush();
    if (remote !== undefined) {
      const accepted = acceptRemoteTasks(remote);
      await writeLocalTaskCache(accepted);
      return accepted;
    }
  }
  if (isShellRuntime()) {
    const records = await invokeCommand('get_tasks');
    return records.map(toClientTask);
  }
  return readBrowserTasks();
}

async function createTask(
  title: string,
  dueDate: string | null = null,
  recurrence = 'none',
  ink: string | null = null,
): Promise<ClientTask> {
  if (isShellRuntime()) {
    void logDebug(`taskService.createTask dueDate=${dueDate ?? 'null'}`);
    return handedOff(
      await invokeTask('create_task_command', { title, dueDate: dueDate ?? null, recurrence, ink }),
    );
  }
  const created = await prependBrowserTask((list) => ({
    id: createUuid(),
    title,
    dueDate: dueDate ?? null,
    isCompleted: false,
    completedAt: null,
    createdAt: new Date().toISOString(),
    sortOrder: nextBrowserSortOrder(list),
    recurrence,
    ink,
  }));
  return handedOff(created);
}

async function toggleStored(id: string): Promise<ClientTask> {
  if (isShellRuntime()) {
    const toggled = await invokeTask('toggle_task_completion_command', { id });
    const now = new Date();
    const task: ClientTask = toggled.isCompleted
      ? { ...toggled, completedAt: toggled.completedAt ?? now.toISOString() }
      : { ...toggled, completedAt: null };
    if (!task.isCompleted || task.recurrence === 'none') return task;
    const rolled = rollRecurringTask(task, now);
    return invokeTask('reschedule_recurring_task_command', { id, dueDate: rolled.dueDate });
  }
  return updateBrowserTask(id, (task) => {
    const now = new Date();
    const completed = !task.isCompleted;
    const flipped: ClientTask = {
      ...task,
      isCompleted: completed,
      completedAt: completed ? now.toISOString() : null,
    };
    return completed ? rollRecurringTask(flipped, now) : flipped;
  });
}

/**
 * Flips the task; `stored` hears it as soon as the local store holds it, so a view need not wait
 * for the hand-off to the hosted backend or the offline queue.
 */
async function toggleTaskCompletion(
  id: string,
  stored?: (task: ClientTask) => void,
): Promise<ClientTask> {
  const task = await toggleStored(id);
  stored?.(task);
  return handedOff(task);
}

async function updateTaskTitle(id: string, title: string): Promise<ClientTask> {
  if (isShellRuntime())
    return handedOff(await invokeTask('update_task_title_command', { id, title }));
  return handedOff(await updateBrowserTask(id, (task) => ({ ...task, title })));
}

async function updateTaskRecurrence(id: string, recurrence: string | null): Promise<ClientTask> {
  const value = recurrence ?? 'none';
  if (isShellRuntime()) {
    return handedOff(await invokeTask('update_task_recurrence_command', { id, recurrence: value }));
  }
  return handedOff(await updateBrowserTask(id, (task) => ({ ...task, recurrence: value })));
}

async function updateTaskInk(id: string, ink: string | null): Promise<ClientTask> {
  if (isShellRuntime()) {
    return handedOff(await invokeTask('update_task_ink_command', { id, ink: ink ?? null }));
  }
  return handedOff(await updateBrowserTask(id, (task) => ({ ...task, ink: ink ?? null })));
}

async function deleteTask(id: string): Promise<void> {
  if (isShellRuntime()) {
    await invokeCommand('delete_task_command', { id });
  } else {
    const list = await readBrowserTasks();
    if (!list.some((task) => task.id === id)) return;
    await writeBrowserTasks(list.filter((task) => task.id !== id));
  }
  await taskSyncLink().handOff({ type: 'delete', id });
}

async function updateTaskDueDate(id: string, dueDate: string | null): Promise<ClientTask> {
  if (isShellRuntime()) {
    void logDebug(`taskService.updateTaskDueDate dueDate=${dueDate ?? 'null'}`);
    return handedOff(
      await invokeTask('update_task_due_date_command', { id, dueDate: dueDate ?? null }),
    );
  }
  return handedOff(await updateBrowserTask(id, (task) => ({ ...task, dueDate: dueDate ?? null })));
}

async function duplicateTask(id: string): Promise<ClientTask> {
  if (isShellRuntime()) return handedOff(await invokeTask('duplicate_task_command', { id }));
  const copy = await prependBrowserTask((list) => {
    const source = list.find((task) => task.id === id);
    if (!source) throw notFound(id);
    return {
      ...source,
      id: createUuid(),
      isCompleted: false,
      completedAt: null,
      createdAt: new Date().toISOString(),
      sortOrder: nextBrowserSortOrder(list),
    };
  });
  return handedOff(copy);
}

async function exportTasks(): Promise<string> {
  if (!isShellRuntime()) throw new Error(`Cannot export tasks without ${SHELL_NAME} runtime`);
  return invokeCommand('export_tasks_command');
}

async function importTasks(): Promise<ClientTask[]> {
  if (!isShellRuntime()) throw new Error(`Cannot import tasks without ${SHELL_NAME} runtime`);
  const imported = (await invokeCommand('import_tasks_command')).map(toClientTask);
  await taskSyncLink().handOff({ type: 'replaceAll', tasks: imported });
  return imported;
}

async function updateTaskSortOrder(ids: string[]): Promise<void> {
  if (isShellRuntime()) {
    await invokeCommand('update_task_sort_order_command', { ids });
  } else {
    const positions = new Map(ids.map((id, index) => [id, index]));
    await updateBrowserTasks((list) =>
      list.map((task) =>
        positions.has(task.id) ? { ...task, sortOrder: positions.get(task.id)! } : task,
      ),
    );
  }
  await taskSyncLink().handOff({ type: 'sort', ids });
}

async function replaceLocalTaskCache(list: ClientTask[]): Promise<void> {
  await writeLocalTaskCache(list.map(normalizeClientTask));
}

export interface ResetResult {
  remoteCleared: boolean;
}

function asError(value: unknown): Error {
  return value instanceof Error ? value : new Error(String(value));
}

/** Clears the tasks here and remotely; the queues are kept when either clear failed. */
export async function resetTasksEverywhere(): Promise<ResetResult> {
  const canUseShell = isShellRuntime();
  const link = taskSyncLink();
  console.info(`${TAG} resetTasksEverywhere starting`, { canUseShell });
  let localError: unknown = null;
  let localFailed = false;
  if (canUseShell) {
    try {
      await invokeCommand('clear_tasks_command');
      console.info(`${TAG} local task cache cleared`);
    } catch (error) {
      localFailed = true;
      localError = error;
      console.error(`${TAG} failed to clear local cache`, error);
    }
  } else {
    try {
      await writeBrowserTasks([]);
      console.info(`${TAG} web task cache cleared`);
    } catch (error) {
      localFailed = true;
      localError = error;
      console.error(`${TAG} failed to clear web cache`, error);
    }
  }

  let remoteCleared = true;
  try {
    await link.clearRemoteTasks();
    console.info(`${TAG} remote tasks cleared successfully`);
  } catch (error) {
    remoteCleared = false;
    console.warn(`${TAG} failed to clear remote tasks`, error);
    console.info(`${TAG} queuing remote clear mutation for retry`);
    try {
      await link.enqueue({ type: 'clear' });
    } catch (queueError) {
      console.error(`${TAG} failed to queue remote clear mutation`, queueError);
    }
  }

  const failed = localFailed || !remoteCleared;
  console.info(`${TAG} clearing mutation queues via command`);
  if (canUseShell && !failed) {
    // Answers null on success too, so the failure is caught here rather than by the soft call.
    try {
      await invokeCommand('clear_mutation_queues_command');
    } catch (error) {
      console.warn(`${TAG} failed to prune mutation queue files`, error);
    }
  } else if (canUseShell) {
    console.info(`${TAG} preserving task mutation queue to retry remote clear`);
  } else if (failed) {
    console.info(`${TAG} preserving in-memory task queue to retry remote clear`);
  }
  if (!failed) {
    for (const clearQueue of [link.clearTaskQueue, link.clearScribbleQueue]) {
      try {
        await clearQueue();
      } catch (error) {
        console.error(`${TAG} failed to reset sync queues after clearing tasks`, error);
      }
    }
  }

  if (localFailed) throw asError(localError);
  return { remoteCleared };
}

// --- Queue functions for the sync status and the queued-sync flush ------------------------------

/**
 * Sends the queued task changes; rejects as the flush does. `retryParked` also tries the
 * changes that the service kept refusing (the user asked to sync now).
 */
export function syncPendingTaskMutations(options: { retryParked?: boolean } = {}): Promise<void> {
  return taskSyncLink().flushQueue(options);
}

const isValidId = (id: unknown) => typeof id === 'string' && TASK_ID_PATTERN.test(id);

/** The position of the first id that is not a task id, or -1. */
function firstInvalid(ids: unknown[]): number {
  return ids.findIndex((id) => !isValidId(id));
}

/** False (with a warning) for a queued change whose task ids the hosted backend would refuse. */
export function isValidQueuedMutation(mutation: TaskMutation): boolean {
  switch (mutation.type) {
    case 'upsert':
      if (isValidId(mutation.task?.id)) return true;
      console.warn(`${TAG} Dropping queued upsert for invalid id "${String(mutation.task?.id)}".`);
      return false;
    case 'delete':
      if (isValidId(mutation.id)) return true;
      console.warn(`${TAG} Dropping queued delete for invalid id "${String(mutation.id)}".`);
      return false;
    case 'sort': {
      const ids: unknown[] = Array.isArray(mutation.ids) ? mutation.ids : [undefined];
      const bad = firstInvalid(ids);
      if (bad < 0) return true;
      console.warn(`${TAG} Dropping queued sort mutation due to invalid id "${String(ids[bad])}".`);
      return false;
    }
    case 'replaceAll': {
      const ids: unknown[] = Array.isArray(mutation.tasks)
        ? mutation.tasks.map((task) => task?.id)
        : [undefined];
      const bad = firstInvalid(ids);
      if (bad < 0) return true;
      console.warn(
        `${TAG} Dropping queued replaceAll mutation due to invalid id "${String(ids[bad])}".`,
      );
      return false;
    }
    default:
      return true;
  }
}

/** The queued task changes, without those that can never be sent (written back when any went). */
export async function getPendingTaskMutations(): Promise<TaskMutation[]> {
  const link = taskSyncLink();
  const queued = await link.readQueue();
  const kept = queued.filter(isValidQueuedMutation);
  if (kept.length !== queued.length) await link.writeQueue(kept);
  return kept;
}

export const taskService = {
  getTasks,
  createTask,
  toggleTaskCompletion,
  updateTaskTitle,
  updateTaskRecurrence,
  updateTaskInk,
  deleteTask,
  updateTaskDueDate,
  duplicateTask,
  exportTasks,
  importTasks,
  updateTaskSortOrder,
  replaceLocalTaskCache,
};
