// The toast bus: any module announces a short message; the board shows it.

export const TOAST_EVENT = 'quorvel-toast';

export interface ToastDetail {
  message: string;
}

// Messages announced while no host listens yet (the page's own start-up), for the first host.
const HELD_LIMIT = 5;
const held: string[] = [];
let hosts = 0;

export function showToast(message: string): void {
  if (typeof window === 'undefined') return;
  if (hosts === 0 && message && held.length < HELD_LIMIT) held.push(message);
  window.dispatchEvent(new CustomEvent<ToastDetail>(TOAST_EVENT, { detail: { message } }));
}

/**
 * Calls the handler for every toast with a non-empty message, first with those shown before any
 * handler listened; answers the unsubscribe.
 */
export function onToast(handler: (message: string) => void): () => void {
  if (typeof window === 'undefined') return () => {};
  hosts += 1;
  for (const message of held.splice(0)) handler(message);
  const listener = (event: Event) => {
    const message = (event as CustomEvent<Partial<ToastDetail> | null>).detail?.message;
    if (typeof message === 'string' && message.length > 0) handler(message);
  };
  window.addEventListener(TOAST_EVENT, listener);
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    hosts -= 1;
    window.removeEventListener(TOAST_EVENT, listener);
  };
}
