// What the sync row says: the badge, the age of the last queue check and what still waits.
import type { SyncStatus } from '$sync/syncStatus';

export type SyncBadgeState = 'offline' | 'error' | 'syncing' | 'pending' | 'ok';

export const SYNC_BADGE_TEXT: Record<SyncBadgeState, string> = {
  offline: 'Offline',
  error: 'Sync error',
  syncing: 'Syncing…',
  pending: 'Queue pending',
  ok: 'All changes synced',
};

/**
 * The badge for the queues as they stand and for who is signed in (`signIn`, the sign-in
 * status): nothing is synced without a session, whatever the queues hold.
 */
export function syncBadgeState(
  status: SyncStatus,
  online: boolean,
  signIn: string,
): SyncBadgeState {
  if (!online) return 'offline';
  if (signIn === 'error') return 'error';
  if (signIn !== 'authenticated') return 'offline';
  if (status.lastError) return 'error';
  if (status.isSyncing) return 'syncing';
  if (status.pendingTasks + status.pendingScribbles > 0) return 'pending';
  return 'ok';
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "Updated … ago" for the last check, measured against `clock`; null without a valid time. */
export function lastSyncedLabel(
  lastSyncedAt: string | null | undefined,
  clock: number,
): string | null {
  if (typeof lastSyncedAt !== 'string' || lastSyncedAt === '') return null;
  const at = Date.parse(lastSyncedAt);
  if (!Number.isFinite(at)) return null;
  const age = Math.max(0, clock - at);
  if (age < MINUTE) return 'Updated just now';
  if (age < HOUR) return `Updated ${Math.floor(age / MINUTE)}m ago`;
  if (age < DAY) return `Updated ${Math.floor(age / HOUR)}h ago`;
  return `Updated ${Math.floor(age / DAY)}d ago`;
}

function plural(count: number, one: string, many: string): string {
  return count === 1 ? one : many;
}

export function pendingSummary(pendingTasks: number, pendingScribbles: number): string {
  const parts: string[] = [];
  if (pendingTasks > 0) {
    parts.push(`${pendingTasks} task ${plural(pendingTasks, 'update', 'updates')} pending`);
  }
  if (pendingScribbles > 0) {
    parts.push(`${pendingScribbles} scribble ${plural(pendingScribbles, 'edit', 'edits')} pending`);
  }
  return parts.length === 0 ? 'All changes synced.' : parts.join(' • ');
}
