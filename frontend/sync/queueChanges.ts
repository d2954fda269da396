// Word that an offline queue file was written, so whoever shows the queues can count again
// instead of showing what they held when it last looked.

type Listener = () => void;

const listeners = new Set<Listener>();

/** Calls `listener` after every write of either queue; answers the function that stops it. */
export function onQueueChange(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function announceQueueChange(): void {
  for (const listener of [...listeners]) listener();
}
