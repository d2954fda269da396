// What the tasks need of the hosted-backend sync, which sits above them: the sync layer
// registers its link once at start, before any store runs (hooks.client.ts). Until then the
// tasks stay on this device: nothing is sent, queued or heard.
import { readable, type Readable } from 'svelte/store';
import type { ClientTask, TaskChange } from './types';

/** A change of the task list as the offline queue keeps it until the hosted backend takes it. */
export type TaskMutationInput =
  | { type: 'upsert'; task: ClientTask }
  | { type: 'delete'; id: string }
  | { type: 'sort'; ids: string[] }
  | { type: 'clear' }
  | { type: 'replaceAll'; tasks: ClientTask[] };

/** What the queue remembers about an entry that the service keeps refusing. */
export interface MutationBookkeeping {
  failures?: number;
  lastError?: string;
  /** Kept in the file but skipped by ordinary flushes; "Sync now" tries it again. */
  parked?: boolean;
}

/** An entry of the file that is no mutation; kept as it was and never sent. */
export interface InvalidQueueEntry extends MutationBookkeeping {
  type: 'invalid';
  value: unknown;
  queuedAt: string;
}

export type TaskMutation =
  (TaskMutationInput & { queuedAt: string } & MutationBookkeeping) | InvalidQueueEntry;

export interface TaskSyncLink {
  /** The sign-in; the change channel is attached while it reads "authenticated". */
  readonly auth: Readable<{ status: string }>;
  /** True while this page keeps its changes to itself (the demos). */
  isSuppressed(): boolean;
  /** The remote list after the queue went out; nothing when either step fails. */
  fetchRemoteTasksAfterFlush(): Promise<ClientTask[] | undefined>;
  /** Mirrors a local change to the hosted backend or queues it; fails only when queueing fails. */
  handOff(change: TaskMutationInput): Promise<void>;
  /** Deletes every remote task now; rejects when the hosted backend does not. */
  clearRemoteTasks(): Promise<void>;
  enqueue(change: TaskMutationInput): Promise<void>;
  /** Sends the queued changes; `retryParked` also tries those the service kept refusing. */
  flushQueue(options?: { retryParked?: boolean }): Promise<void>;
  readQueue(): Promise<TaskMutation[]>;
  writeQueue(entries: TaskMutation[]): Promise<void>;
  clearTaskQueue(): Promise<void>;
  clearScribbleQueue(): Promise<void>;
  /** Tells the user's other instances about a change. */
  broadcast(change: TaskChange): Promise<void>;
  /** Hears the other instances' changes; the answer ends the subscription. */
  subscribe(listener: (change: TaskChange) => void): Promise<() => void>;
}

const done = async (): Promise<void> => {};

/** The link while none is registered: no hosted backend, no queue, no channel. */
export const NO_TASK_SYNC: TaskSyncLink = Object.freeze({
  auth: readable({ status: 'disabled' }),
  isSuppressed: () => false,
  fetchRemoteTasksAfterFlush: async () => undefined,
  handOff: done,
  clearRemoteTasks: done,
  enqueue: done,
  flushQueue: done,
  readQueue: async () => [],
  writeQueue: done,
  clearTaskQueue: done,
  clearScribbleQueue: done,
  broadcast: done,
  subscribe: async () => () => {},
});

let current: TaskSyncLink = NO_TASK_SYNC;

/** Puts the sync layer's link in place; the latest registration holds. */
export function registerTaskSyncLink(link: TaskSyncLink): void {
  current = link;
}

export function taskSyncLink(): TaskSyncLink {
  return current;
}
