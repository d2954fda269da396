// Whether "Clear All Tasks" must ask first. Clearing also deletes the signed-in user's remote
// rows, so an empty list on screen proves nothing unless the list really loaded and nobody is
// (or may be) signed in.
import type { AuthStatus } from '$sync/auth';
import type { TaskLoadState } from '$tasks/taskStore';

export interface ClearTasksContext {
  taskCount: number;
  loadState: TaskLoadState['status'];
  authStatus: AuthStatus | string;
}

const NOBODY_SIGNED_IN = new Set(['signed-out', 'disabled']);

export function mustConfirmClear(context: ClearTasksContext): boolean {
  if (context.taskCount > 0) return true;
  if (context.loadState !== 'ready') return true;
  return !NOBODY_SIGNED_IN.has(context.authStatus);
}
