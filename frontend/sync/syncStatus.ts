// How much waits in the offline queues, and "Sync now".
import { writable } from 'svelte/store';
import { flushPendingTaskMutations } from './remoteSync';
import { readTaskMutationQueue, type TaskMutation } from './taskSyncQueue';
import { readScribbleMutationQueue } from './scribbleSyncQueue';
import { syncQueuedScribble } from './queuedSync';

export interface SyncStatus {
  pendingTasks: number;
  pendingScribbles: number;
  isSyncing: boolean;
  lastError: string | null;
  lastSyncedAt: string | null;
}

const state = writable<SyncStatus>({
  pendingTasks: 0,
  pendingScribbles: 0,
  isSyncing: false,
  lastError: null,
  lastSyncedAt: null,
});

function parkedError(entries: TaskMutation[]): string | null {
  const parked = entries.find((entry) => entry.type !== 'invalid' && entry.parked);
  return parked?.lastError ? `A queued change keeps failing: ${parked.lastError}` : null;
}

async function refresh(): Promise<void> {
  try {
    const [tasks, scribbles] = await Promise.all([
      readTaskMutationQueue(),
      readScribbleMutationQueue(),
    ]);
    const pending = tasks.filter((entry) => entry.type !== 'invalid');
    const stuck = parkedError(pending);
    state.update((current) => ({
      ...current,
      pendingTasks: pending.length,
      pendingScribbles: scribbles.length,
      lastSyncedAt: new Date().toISOString(),
      lastError: stuck ?? current.lastError,
    }));
  } catch (error) {
    state.update((current) => ({
      ...current,
      lastError:
        error instanceof Error && error.message ? error.message : 'Failed to check sync status',
    }));
  }
}

/** Flushes both queues, parked task changes included; never fails. */
async function syncNow(): Promise<void> {
  state.update((current) => ({ ...current, isSyncing: true }));
  let lastError: string | null = null;
  try {
    await Promise.all([flushPendingTaskMutations({ retryParked: true }), syncQueuedScribble()]);
  } catch (error) {
    lastError = error instanceof Error && error.message ? error.message : 'Failed to sync queues';
  }
  state.update((current) => ({ ...current, isSyncing: false, lastError }));
  await refresh();
}

export const syncStatus = { subscribe: state.subscribe, refresh, syncNow };

if (typeof window !== 'undefined') void refresh();
