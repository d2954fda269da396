// Sends both offline queues when a session begins or is refreshed.
import { logAuthStep } from './authLog';
import { flushPendingTaskMutations, isRemoteSyncSuppressed } from './remoteSync';
import { flushScribbleMutations } from './scribbleSyncQueue';

/** The task queue's flush as the task service offers it. */
export function syncQueuedTasks(): Promise<void> {
  return flushPendingTaskMutations();
}

/** The scribble queue's flush as the scribble service offers it: nothing while suppressed. */
export async function syncQueuedScribble(): Promise<void> {
  if (isRemoteSyncSuppressed()) return;
  await flushScribbleMutations();
}

function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  try {
    const text = JSON.stringify(error);
    if (text !== undefined) return text;
  } catch {
    // falls through to the text form
  }
  return String(error);
}

export async function flushQueuedSync(reason: string): Promise<void> {
  const results = await Promise.allSettled([syncQueuedTasks(), syncQueuedScribble()]);
  const failures = results
    .filter((result): result is PromiseRejectedResult => result.status === 'rejected')
    .map((result) => failureText(result.reason));
  if (failures.length === 0) logAuthStep(`queued sync complete (${reason})`);
  else logAuthStep(`queued sync failed (${reason}): ${failures.join(' | ')}`);
}
