// The timing of the one visible toast: shown, leaving after 1,560 ms, gone after 1,800 ms.
import { writable, type Readable } from 'svelte/store';

export const TOAST_DURATION_MS = 1800;
export const TOAST_LEAVE_MS = 240;

export interface ToastDisplayState {
  message: string | null;
  visible: boolean;
  leaving: boolean;
  /** Goes up with every toast so that the element is a new one and its entry plays again. */
  counter: number;
}

export interface ToastDisplay extends Readable<ToastDisplayState> {
  show(message: string): void;
  destroy(): void;
}

export function createToastDisplay(): ToastDisplay {
  const state = writable<ToastDisplayState>({
    message: null,
    visible: false,
    leaving: false,
    counter: 0,
  });
  let leaveTimer: ReturnType<typeof setTimeout> | null = null;
  let hideTimer: ReturnType<typeof setTimeout> | null = null;

  function clearTimers(): void {
    if (leaveTimer !== null) clearTimeout(leaveTimer);
    if (hideTimer !== null) clearTimeout(hideTimer);
    leaveTimer = hideTimer = null;
  }

  return {
    subscribe: state.subscribe,
    show(message) {
      clearTimers();
      state.update((s) => ({ message, visible: true, leaving: false, counter: s.counter + 1 }));
      leaveTimer = setTimeout(() => {
        leaveTimer = null;
        state.update((s) => ({ ...s, leaving: true }));
      }, TOAST_DURATION_MS - TOAST_LEAVE_MS);
      hideTimer = setTimeout(() => {
        hideTimer = null;
        state.update((s) => ({ ...s, message: null, visible: false, leaving: false }));
      }, TOAST_DURATION_MS);
    },
    destroy: clearTimers,
  };
}
