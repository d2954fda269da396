// The page's own sync modules loaded alone in a browser, for the sync browser tests and the
// sync benchmark: everything goes through the real modules and the real client library.
import { getSupabaseClient } from '$sync/supabaseClient';
import { auth } from '$sync/auth';
import { fetchRemoteTasksAfterFlush, runRemoteSync } from '$sync/remoteSync';
import {
  broadcastTaskChange,
  deleteRemoteTask,
  fetchRemoteTasks,
  subscribeToTaskChanges,
  updateRemoteSortOrder,
  upsertRemoteTask,
} from '$sync/supabaseTaskAdapter';
import {
  enqueueTaskMutation,
  flushTaskMutations,
  readTaskMutationQueue,
  writeTaskMutationQueue,
  type TaskMutation,
  type TaskMutationInput,
} from '$sync/taskSyncQueue';
import {
  enqueueScribbleMutation,
  flushScribbleMutations,
  readScribbleMutationQueue,
} from '$sync/scribbleSyncQueue';
import { fetchRemoteScribble, upsertRemoteScribble } from '$sync/supabaseScribbleAdapter';
import { fetchRemoteSettings, upsertRemoteSettings } from '$sync/supabaseSettingsAdapter';
import { syncStatus } from '$sync/syncStatus';
import { linkSync } from '$sync/syncLink';
import { get } from 'svelte/store';
import type { ClientTask, TaskChange } from '$tasks/types';

// As the page's start does: the task and scribble modules reach the sync modules through it.
linkSync();

const startedAt = performance.now();

function task(title: string, extra: Partial<ClientTask> = {}): ClientTask {
  return {
    id: crypto.randomUUID(),
    title,
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: new Date().toISOString(),
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
    ...extra,
  };
}

/** A local change handed over as the task service does: mirror it, or queue it. */
function syncUpsert(value: ClientTask): Promise<void> {
  return runRemoteSync(
    () => upsertRemoteTask(value),
    () => enqueueTaskMutation({ type: 'upsert', task: value }),
  );
}

function syncDelete(id: string): Promise<void> {
  return runRemoteSync(
    () => deleteRemoteTask(id),
    () => enqueueTaskMutation({ type: 'delete', id }),
  );
}

function syncSort(ids: string[]): Promise<void> {
  return runRemoteSync(
    () => updateRemoteSortOrder(ids),
    () => enqueueTaskMutation({ type: 'sort', ids }),
  );
}

const heard: TaskChange[] = [];
async function listen(): Promise<void> {
  await subscribeToTaskChanges((change) => heard.push(change));
}

async function signIn(email: string, password: string): Promise<string> {
  await auth.signInWithPassword(email, password);
  const { data } = await (await getSupabaseClient()).auth.getSession();
  return data.session!.access_token;
}

// Benchmark helpers.
async function queueUpserts(count: number): Promise<void> {
  const at = new Date().toISOString();
  const entries: TaskMutation[] = Array.from({ length: count }, (_, index) => ({
    type: 'upsert',
    task: task(`Queued task ${index}`, { sortOrder: index, createdAt: at }),
    queuedAt: at,
  }));
  await writeTaskMutationQueue(entries);
}

async function timeFlush(): Promise<number> {
  const t0 = performance.now();
  await flushTaskMutations();
  return performance.now() - t0;
}

/** From the page's start to the remote list converted, as the task store's first load does it. */
async function timeStartupPull(): Promise<{ ms: number; tasks: number }> {
  const tasks = await fetchRemoteTasksAfterFlush();
  return { ms: performance.now() - startedAt, tasks: tasks?.length ?? -1 };
}

Object.assign(window, {
  syncPage: {
    task,
    signIn,
    authState: () => get(auth),
    signOut: () => auth.signOut(),
    deleteAccount: () => auth.deleteAccount(),
    syncUpsert,
    syncDelete,
    syncSort,
    enqueue: (mutation: TaskMutationInput) => enqueueTaskMutation(mutation),
    flush: (retryParked = false) => flushTaskMutations({ retryParked }),
    queue: () => readTaskMutationQueue(),
    fetchRemoteTasks,
    broadcast: (change: TaskChange) => broadcastTaskChange(change),
    listen,
    heard: () => heard.slice(),
    upsertRemoteTask,
    upsertRemoteScribble,
    fetchRemoteScribble,
    saveScribbleOffline: (content: string, at: string) => enqueueScribbleMutation(content, at),
    flushScribble: () => flushScribbleMutations(),
    scribbleQueue: () => readScribbleMutationQueue(),
    fetchRemoteSettings,
    upsertRemoteSettings,
    syncNow: () => syncStatus.syncNow(),
    syncStatus: () => get(syncStatus),
    queueUpserts,
    timeFlush,
    timeStartupPull,
  },
});
