// "quorvel-task-promoted" reaches the cards through one window listener: a list mounts a card
// per task, and only the promoted task's card has anything to do.
export const TASK_PROMOTED_EVENT = 'quorvel-task-promoted';

interface Watcher {
  taskId: () => string;
  callback: () => void;
}

const watchers = new Set<Watcher>();
let stopListening: (() => void) | null = null;

function listen(): () => void {
  const handler = (event: Event) => {
    const taskId = (event as CustomEvent<{ taskId?: string } | null>).detail?.taskId;
    if (!taskId) return;
    for (const watcher of [...watchers]) {
      if (watchers.has(watcher) && watcher.taskId() === taskId) watcher.callback();
    }
  };
  window.addEventListener(TASK_PROMOTED_EVENT, handler);
  return () => window.removeEventListener(TASK_PROMOTED_EVENT, handler);
}

/** Calls `callback` whenever the task that `taskId` names now is promoted. */
export function watchTaskPromotion(taskId: () => string, callback: () => void): () => void {
  if (typeof window === 'undefined') return () => {};
  const watcher = { taskId, callback };
  watchers.add(watcher);
  stopListening ??= listen();
  return () => {
    if (!watchers.delete(watcher)) return;
    if (watchers.size === 0) {
      stopListening?.();
      stopListening = null;
    }
  };
}
