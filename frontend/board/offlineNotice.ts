// The offline notice's snooze: a time in milliseconds, as text, in local storage.

export const OFFLINE_SNOOZE_KEY = 'quorvel.offline_notice_snooze_until';
export const SOFT_SNOOZE_MS = 86_400_000;
export const HARD_SNOOZE_MS = 604_800_000;

export type SnoozeKind = 'soft' | 'hard';

function storage(): Storage | null {
  return typeof window === 'undefined' ? null : window.localStorage;
}

/** Whether the stored snooze still holds; anything unreadable or not a number does not. */
export function readOfflineSnooze(now: number = Date.now()): boolean {
  try {
    const raw = storage()?.getItem(OFFLINE_SNOOZE_KEY);
    if (raw === null || raw === undefined || raw.trim() === '') return false;
    const until = Number(raw);
    return Number.isFinite(until) && until > now;
  } catch {
    return false;
  }
}

/** Stores the snooze's end: one day for "soft", seven for "hard". */
export function snoozeOfflineNotice(kind: SnoozeKind = 'hard', now: number = Date.now()): void {
  const until = now + (kind === 'soft' ? SOFT_SNOOZE_MS : HARD_SNOOZE_MS);
  try {
    storage()?.setItem(OFFLINE_SNOOZE_KEY, String(until));
  } catch {
    // The notice stays hidden for this run either way.
  }
}

/** Signed in: the snooze has served its purpose. */
export function liftOfflineSnooze(): void {
  try {
    storage()?.removeItem(OFFLINE_SNOOZE_KEY);
  } catch {
    // Nothing to lift.
  }
}
