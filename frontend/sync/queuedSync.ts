// Sends both offline queues when a session begins or is refreshed, through the task and
// scribble modules that own them.
import { syncPendingTaskMutations } from '$tasks/taskService';
import { scribbleService } from '$scribble/scribbleService';
import { logAuthStep } from './authLog';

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
  const results = await Promise.allSettled([
    syncPendingTaskMutations(),
    scribbleService.flushScribbleQueue(),
  ]);
  const failures = results
    .filter((result): result is PromiseRejectedResult => result.status === 'rejected')
    .map((result) => failureText(result.reason));
  if (failures.length === 0) logAuthStep(`queued sync complete (${reason})`);
  else logAuthStep(`queued sync failed (${reason}): ${failures.join(' | ')}`);
}
