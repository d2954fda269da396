/** The set of tasks whose cards pulse now, after their reminder fired. */
import { writable, type Readable } from 'svelte/store';

export const REMINDER_PULSE_MS = 2000;

const pulsing = writable<ReadonlySet<string>>(new Set());
const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();

export const reminderPulse: Readable<ReadonlySet<string>> = { subscribe: pulsing.subscribe };

function nextFrame(callback: () => void): void {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => callback());
  else setTimeout(callback, 0);
}

/** Starts a pulse, or restarts a running one so the animation begins again. */
export function triggerReminderPulse(taskId: string, duration = REMINDER_PULSE_MS): void {
  if (!taskId) return;
  let wasRunning = false;
  pulsing.update((current) => {
    const next = new Set(current);
    wasRunning = next.delete(taskId);
    if (!wasRunning) next.add(taskId);
    return next;
  });
  if (wasRunning) {
    nextFrame(() => {
      // Only put it back while this pulse's timer still owns it.
      if (!removalTimers.has(taskId)) return;
      pulsing.update((current) => new Set(current).add(taskId));
    });
  }
  const pending = removalTimers.get(taskId);
  if (pending !== undefined) clearTimeout(pending);
  removalTimers.set(
    taskId,
    setTimeout(() => {
      removalTimers.delete(taskId);
      pulsing.update((current) => {
        const next = new Set(current);
        next.delete(taskId);
        return next;
      });
    }, duration),
  );
}
