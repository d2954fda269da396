// How much waits in the offline queues, and "Sync now"; the task and scribble modules own the
// queues and their flushes.
import { writable } from 'svelte/store';
import { getPendingTaskMutations, syncPendingTaskMutations } from '$tasks/taskService';
import { scribbleService } from '$scribble/scribbleService';
import type { TaskMutation } from './taskSyncQueue';
import { onQueueChange } from './queueChanges';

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
  const parked = entries.find((entry) => entry.parked);
  return parked?.lastError ? `A queued change keeps failing: ${parked.lastError}` : null;
}

// Counts may finish out of order; one that started before the count last shown is stale.
let countsStarted = 0;
let countShown = 0;

async function refresh(): Promise<void> {
  const count = ++countsStarted;
  try {
    const [tasks, scribbles] = await Promise.all([
      getPendingTaskMutations(),
      scribbleService.getPendingScribbleMutations(),
    ]);
    if (count < countShown) return;
    countShown = count;
    // Entries of the file that are no change are kept for inspection but can never be sent.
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
    await Promise.all([
      syncPendingTaskMutations({ retryParked: true }),
      scribbleService.flushScribbleQueue(),
    ]);
  } catch (error) {
    lastError = error instanceof Error && error.message ? error.message : 'Failed to sync queues';
  }
  state.update((current) => ({ ...current, isSyncing: false, lastError }));
  await refresh();
}

// A burst of queue writes asks for one more count after the running one, not one count each.
let following: Promise<void> | null = null;
let countAgain = false;

function followQueues(): void {
  if (following) {
    countAgain = true;
    return;
  }
  following = (async () => {
    do {
      countAgain = false;
      await refresh();
    } while (countAgain);
    following = null;
  })();
}

export const syncStatus = { subscribe: state.subscribe, refresh, syncNow };

if (typeof window !== 'undefined') {
  onQueueChange(followQueues);
  void refresh();
}
