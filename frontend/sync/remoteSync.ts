// The guard through which every local task change is mirrored to the hosted backend or queued.
import type { ClientTask } from '$tasks/types';
import { fetchRemoteTasks } from './supabaseTaskAdapter';
import { flushTaskMutations, type FlushOptions } from './taskSyncQueue';
import { isFatalSyncError, isMissingSessionError } from './syncErrors';

type SuppressWindow = typeof globalThis & { __QUORVEL_SUPPRESS_REMOTE_SYNC__?: unknown };

export function isRemoteSyncSuppressed(): boolean {
  return Boolean((globalThis as SuppressWindow).__QUORVEL_SUPPRESS_REMOTE_SYNC__);
}

export async function flushPendingTaskMutations(options: FlushOptions = {}): Promise<void> {
  try {
    await flushTaskMutations(options);
  } catch (error) {
    if (error instanceof Error) throw error;
    throw new Error('Failed to flush pending mutations');
  }
}

/** The remote list after the queue went out; nothing when either step fails. */
export async function fetchRemoteTasksAfterFlush(): Promise<ClientTask[] | undefined> {
  try {
    await flushPendingTaskMutations();
    return await fetchRemoteTasks();
  } catch (error) {
    if (!isMissingSessionError(error)) {
      console.warn('Remote task fetch failed, falling back to local cache:', error);
    }
    return undefined;
  }
}

/**
 * Flushes the queue, then makes the remote call; on failure hands the failure to `fallback`
 * (normally: queue the change). Fails only when the fallback fails.
 */
export async function runRemoteSync(
  remoteCall: () => Promise<unknown>,
  fallback: (error: unknown) => unknown,
): Promise<void> {
  if (isRemoteSyncSuppressed()) return;
  try {
    await flushPendingTaskMutations();
    await remoteCall();
  } catch (error) {
    if (isFatalSyncError(error)) {
      console.error('Supabase sync hit a fatal error; dropping mutation:', error);
      return;
    }
    if (!isMissingSessionError(error)) {
      console.warn('Supabase sync failed; queuing mutation for later retry:', error);
    }
    await fallback(error);
  }
}
