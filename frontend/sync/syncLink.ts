// The sync layer's side of the task and scribble links: the stores below hand their changes to
// the hosted backend and its offline queues through these. Registered once at start, before
// any store runs.
import { registerScribbleSyncLink, type ScribbleSyncLink } from '$scribble/scribbleSyncLink';
import {
  registerTaskSyncLink,
  type TaskMutationInput,
  type TaskSyncLink,
} from '$tasks/taskSyncLink';
import { auth } from './auth';
import {
  fetchRemoteTasksAfterFlush,
  flushPendingTaskMutations,
  isRemoteSyncSuppressed,
  runRemoteSync,
} from './remoteSync';
import { isMissingSessionError } from './syncErrors';
import {
  broadcastTaskChange,
  clearRemoteTasks,
  deleteRemoteTask,
  replaceRemoteTasks,
  subscribeToTaskChanges,
  updateRemoteSortOrder,
  upsertRemoteTask,
} from './supabaseTaskAdapter';
import {
  clearTaskMutationQueue,
  enqueueTaskMutation,
  readTaskMutationQueue,
  writeTaskMutationQueue,
} from './taskSyncQueue';
import {
  clearScribbleMutationQueue,
  enqueueScribbleMutation,
  flushScribbleMutations,
  readScribbleMutationQueue,
  replaceQueuedScribble,
} from './scribbleSyncQueue';
import {
  fetchRemoteScribble,
  subscribeToRemoteScribble,
  upsertRemoteScribble,
} from './supabaseScribbleAdapter';

/** The remote call that carries a queued change. */
function remoteCallOf(change: TaskMutationInput): () => Promise<void> {
  switch (change.type) {
    case 'upsert':
      return () => upsertRemoteTask(change.task);
    case 'delete':
      return () => deleteRemoteTask(change.id);
    case 'sort':
      return () => updateRemoteSortOrder(change.ids);
    case 'replaceAll':
      return () => replaceRemoteTasks(change.tasks);
    case 'clear':
      return () => clearRemoteTasks();
  }
}

const taskLink: TaskSyncLink = {
  auth,
  isSuppressed: isRemoteSyncSuppressed,
  fetchRemoteTasksAfterFlush,
  handOff: (change) => runRemoteSync(remoteCallOf(change), () => enqueueTaskMutation(change)),
  clearRemoteTasks,
  enqueue: enqueueTaskMutation,
  flushQueue: flushPendingTaskMutations,
  readQueue: readTaskMutationQueue,
  writeQueue: writeTaskMutationQueue,
  clearTaskQueue: clearTaskMutationQueue,
  clearScribbleQueue: clearScribbleMutationQueue,
  broadcast: broadcastTaskChange,
  subscribe: subscribeToTaskChanges,
};

const scribbleLink: ScribbleSyncLink = {
  auth,
  remote: {
    fetchRemoteScribble,
    upsertRemoteScribble,
    subscribeToRemoteScribble,
    enqueueScribbleMutation,
    replaceQueuedScribble,
    flushScribbleMutations,
    readScribbleMutationQueue,
    isSuppressed: isRemoteSyncSuppressed,
    isMissingSession: isMissingSessionError,
  },
};

/** Links the task and scribble stores to the hosted backend. */
export function linkSync(): void {
  registerTaskSyncLink(taskLink);
  registerScribbleSyncLink(scribbleLink);
}
