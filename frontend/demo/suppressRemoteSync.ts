// While a walkthrough runs, the task and scribble services make no hosted-backend call and
// queue nothing.
type SuppressWindow = typeof globalThis & { __QUORVEL_SUPPRESS_REMOTE_SYNC__?: unknown };

export function suppressRemoteSync(): () => void {
  const target = globalThis as SuppressWindow;
  const previous = target.__QUORVEL_SUPPRESS_REMOTE_SYNC__;
  target.__QUORVEL_SUPPRESS_REMOTE_SYNC__ = true;
  return () => {
    target.__QUORVEL_SUPPRESS_REMOTE_SYNC__ = previous;
  };
}
