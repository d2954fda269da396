// The page's own sync modules, loaded alone in the browser for the sync benchmark.
import { getSupabaseClient } from '$sync/supabaseClient';
import { fetchRemoteTasksAfterFlush } from '$sync/remoteSync';
import { flushTaskMutations, writeTaskMutationQueue, type TaskMutation } from '$sync/taskSyncQueue';

const startedAt = performance.now();

async function signIn(email: string, password: string): Promise<string> {
  const { data, error } = await getSupabaseClient().auth.signInWithPassword({ email, password });
  if (error) throw error;
  return data.session!.access_token;
}

async function queueUpserts(count: number): Promise<void> {
  const at = new Date().toISOString();
  const entries: TaskMutation[] = Array.from({ length: count }, (_, index) => ({
    type: 'upsert',
    task: {
      id: crypto.randomUUID(),
      title: `Queued task ${index}`,
      dueDate: null,
      isCompleted: false,
      completedAt: null,
      createdAt: at,
      sortOrder: index,
      recurrence: 'none',
      ink: null,
    },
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

Object.assign(window, { syncBench: { signIn, queueUpserts, timeFlush, timeStartupPull } });
