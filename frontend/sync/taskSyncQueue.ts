// The offline queue of task changes ("task-mutations.json"): coalesced per task, sent in
// order, written back without losing what was queued meanwhile.
import type { ClientTask } from '$tasks/types';
import type { TaskMutation, TaskMutationInput, InvalidQueueEntry } from '$tasks/taskSyncLink';
import { openStore } from '$shell/storeAdapter';
import {
  clearRemoteTasks,
  deleteRemoteTask,
  replaceRemoteTasks,
  updateRemoteSortOrder,
  upsertRemoteTask,
} from './supabaseTaskAdapter';
import { describeSyncError, isFatalMutationError, isTransientSyncError } from './syncErrors';
import { announceQueueChange } from './queueChanges';

const TAG = '[taskSyncQueue]';
export const TASK_QUEUE_FILE = 'task-mutations.json';
const QUEUE_KEY = 'mutations';
/** Flushes in a row that may fail on one entry with the same refusal before it is parked. */
export const PARK_AFTER_FAILURES = 3;
export const INVALID_ENTRY_MESSAGE = 'Invalid queued mutation';

export type {
  InvalidQueueEntry,
  MutationBookkeeping,
  TaskMutation,
  TaskMutationInput,
} from '$tasks/taskSyncLink';

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isTaskLike(value: unknown): value is ClientTask {
  return isRecord(value) && typeof value.id === 'string' && value.id !== '';
}

function isValidMutation(value: Record<string, unknown>): boolean {
  switch (value.type) {
    case 'upsert':
      return isTaskLike(value.task);
    case 'delete':
      return typeof value.id === 'string' && value.id !== '';
    case 'sort':
      return Array.isArray(value.ids) && value.ids.every((id) => typeof id === 'string');
    case 'clear':
      return true;
    case 'replaceAll':
      return Array.isArray(value.tasks) && value.tasks.every(isTaskLike);
    default:
      return false;
  }
}

function normalizeEntry(value: unknown): TaskMutation {
  if (isRecord(value) && value.type === 'invalid' && 'value' in value) {
    return value as unknown as InvalidQueueEntry;
  }
  if (isRecord(value) && isValidMutation(value)) return value as unknown as TaskMutation;
  return {
    type: 'invalid',
    value,
    queuedAt: isRecord(value) && typeof value.queuedAt === 'string' ? value.queuedAt : '',
    lastError: INVALID_ENTRY_MESSAGE,
    parked: true,
  };
}

// The queue lives in memory once read: every change is made there at once, in call order, and
// then written whole, one write after the other, so no change can be lost to two changes that
// read the file at the same time, and the file always holds every change up to its last write.
let held: Promise<TaskMutation[]> | null = null;
let queue: TaskMutation[] = [];
let writing: Promise<void> = Promise.resolve();

async function readQueueFile(): Promise<TaskMutation[]> {
  const store = await openStore(TASK_QUEUE_FILE);
  const value = await store.get<unknown>(QUEUE_KEY);
  return Array.isArray(value) ? value.map(normalizeEntry) : [];
}

async function heldQueue(): Promise<void> {
  held ??= readQueueFile().then((read) => (queue = read));
  await held;
}

async function writeQueueFile(mutations: TaskMutation[]): Promise<void> {
  const store = await openStore(TASK_QUEUE_FILE);
  try {
    await store.set(QUEUE_KEY, mutations);
    await store.save();
  } finally {
    // Even a failed save may have changed what the store holds.
    announceQueueChange();
  }
}

/** Makes `change` on the held queue now and answers once the file holds the result. */
async function changeQueue(change: (current: TaskMutation[]) => TaskMutation[]): Promise<void> {
  await heldQueue();
  queue = change(queue);
  const snapshot = queue;
  const written = writing.then(() => writeQueueFile(snapshot));
  // A failed write leaves the change held; the next write carries it.
  writing = written.catch(() => {});
  await written;
}

export async function readTaskMutationQueue(): Promise<TaskMutation[]> {
  await heldQueue();
  return [...queue];
}

export function writeTaskMutationQueue(mutations: TaskMutation[]): Promise<void> {
  return changeQueue(() => mutations.map(normalizeEntry));
}

export function clearTaskMutationQueue(): Promise<void> {
  return writeTaskMutationQueue([]);
}

function taskIdOf(mutation: TaskMutation): string | null {
  if (mutation.type === 'upsert') return mutation.task.id;
  if (mutation.type === 'delete') return mutation.id;
  return null;
}

/** Drops the queued entries that the new one makes pointless. */
export function coalesceTaskMutations(
  queue: TaskMutation[],
  next: TaskMutationInput,
): TaskMutation[] {
  switch (next.type) {
    case 'clear':
      return queue.filter((entry) => entry.type === 'replaceAll');
    case 'delete':
      return queue.filter((entry) => taskIdOf(entry) !== next.id);
    case 'upsert':
      return queue.filter((entry) => taskIdOf(entry) !== next.task.id);
    case 'sort':
      return queue.filter((entry) => entry.type !== 'sort');
    default:
      return queue;
  }
}

export function enqueueTaskMutation(mutation: TaskMutationInput): Promise<void> {
  const stamped = { ...mutation, queuedAt: new Date().toISOString() } as TaskMutation;
  return changeQueue((current) =>
    mutation.type === 'replaceAll'
      ? [stamped]
      : [...coalesceTaskMutations(current, mutation), stamped],
  );
}

export async function applyTaskMutation(mutation: TaskMutation): Promise<void> {
  switch (mutation.type) {
    case 'upsert':
      return upsertRemoteTask(mutation.task);
    case 'delete':
      return deleteRemoteTask(mutation.id);
    case 'sort':
      return updateRemoteSortOrder(mutation.ids);
    case 'clear':
      return clearRemoteTasks();
    case 'replaceAll':
      return replaceRemoteTasks(mutation.tasks);
    default:
      throw new Error(`Unsupported mutation type ${String((mutation as { type: unknown }).type)}`);
  }
}

/** An entry's identity: its content and queuing time, without the queue's bookkeeping. */
function identityOf(entry: TaskMutation): string {
  const { failures: _f, lastError: _l, parked: _p, ...content } = entry;
  return JSON.stringify(content);
}

export interface FlushOptions {
  /** Also send the parked entries (the user asked to sync now). */
  retryParked?: boolean;
}

let running: Promise<void> | null = null;

async function flushOnce(options: FlushOptions): Promise<void> {
  const queue = await readTaskMutationQueue();
  if (queue.length === 0) return;
  const handled = new Set<string>();
  const updated = new Map<string, TaskMutation>();
  let stop: unknown = null;
  let stopped = false;

  for (const entry of queue) {
    if (entry.type === 'invalid') continue;
    if (entry.parked && !options.retryParked) continue;
    const identity = identityOf(entry);
    try {
      await applyTaskMutation(entry);
      handled.add(identity);
    } catch (error) {
      if (isFatalMutationError(error)) {
        console.error(`${TAG} Dropping mutation after fatal Supabase error:`, error);
        handled.add(identity);
        continue;
      }
      if (isTransientSyncError(error)) {
        stop = error;
        stopped = true;
        break;
      }
      const text = describeSyncError(error);
      const failures = entry.lastError === text ? (entry.failures ?? 0) + 1 : 1;
      const parked = entry.parked === true || failures >= PARK_AFTER_FAILURES;
      updated.set(identity, { ...entry, failures, lastError: text, parked });
      if (parked) {
        console.warn(`${TAG} Parking a mutation the service keeps refusing:`, text);
        continue;
      }
      stop = error;
      stopped = true;
      break;
    }
  }

  if (handled.size > 0 || updated.size > 0) {
    // Entries queued while this flush ran stay, behind those it did not reach.
    await changeQueue((current) => {
      const next: TaskMutation[] = [];
      for (const entry of current) {
        if (entry.type === 'invalid') {
          next.push(entry);
          continue;
        }
        const identity = identityOf(entry);
        if (handled.has(identity)) continue;
        next.push(updated.get(identity) ?? entry);
      }
      return next;
    });
  }
  if (stopped) throw stop;
}

/**
 * Sends the queue in order. A flush asked for while another runs waits for that one and then
 * runs itself, so that nothing sent after it can overtake what was queued before.
 */
export async function flushTaskMutations(options: FlushOptions = {}): Promise<void> {
  while (running) {
    try {
      await running;
    } catch {
      // That flush's failure belongs to its caller; this one tries for itself.
    }
  }
  const flush = flushOnce(options);
  running = flush;
  try {
    await flush;
  } finally {
    if (running === flush) running = null;
  }
}

/** Whether a flush is under way (tests and the sync status). */
export function isTaskFlushRunning(): boolean {
  return running !== null;
}

export const taskSyncQueue = {
  readTaskMutationQueue,
  writeTaskMutationQueue,
  enqueueTaskMutation,
  flushTaskMutations,
  clearTaskMutationQueue,
};
