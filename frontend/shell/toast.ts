// The toast bus: any module announces a short message; the board shows it.

export const TOAST_EVENT = 'quorvel-toast';

export interface ToastDetail {
  message: string;
}

export function showToast(message: string): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent<ToastDetail>(TOAST_EVENT, { detail: { message } }));
}

/** Calls the handler for every toast with a non-empty message; answers the unsubscribe. */
export function onToast(handler: (message: string) => void): () => void {
  if (typeof window === 'undefined') return () => {};
  const listener = (event: Event) => {
    const message = (event as CustomEvent<Partial<ToastDetail> | null>).detail?.message;
    if (typeof message === 'string' && message.length > 0) handler(message);
  };
  window.addEventListener(TOAST_EVENT, listener);
  return () => window.removeEventListener(TOAST_EVENT, listener);
}
