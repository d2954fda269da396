import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RemoteCallError } from './syncErrors';

const flush = vi.hoisted(() => ({ fn: vi.fn(async () => {}) }));
vi.mock('./taskSyncQueue', () => ({ flushTaskMutations: () => flush.fn() }));
vi.mock('./supabaseTaskAdapter', () => ({ fetchRemoteTasks: vi.fn(async () => []) }));

const { runRemoteSync, flushPendingTaskMutations } = await import('./remoteSync');

type SuppressWindow = typeof globalThis & { __QUORVEL_SUPPRESS_REMOTE_SYNC__?: unknown };

let warn: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  flush.fn.mockReset();
  flush.fn.mockImplementation(async () => {});
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  error = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  delete (globalThis as SuppressWindow).__QUORVEL_SUPPRESS_REMOTE_SYNC__;
  vi.restoreAllMocks();
});

describe('runRemoteSync', () => {
  it.each([
    ['a network failure', new RemoteCallError('TypeError: Failed to fetch', 0), true, 'warn'],
    ['a missing session', new Error('No active Supabase session'), true, null],
    ['a fatal refusal', new Error('code 22P02 — bad uuid'), false, 'error'],
  ])('after %s', async (_name, failure, queued, logged) => {
    const fallback = vi.fn();
    await runRemoteSync(async () => {
      throw failure;
    }, fallback);
    expect(fallback).toHaveBeenCalledTimes(queued ? 1 : 0);
    if (queued) expect(fallback).toHaveBeenCalledWith(failure);
    expect(warn).toHaveBeenCalledTimes(logged === 'warn' ? 1 : 0);
    expect(error).toHaveBeenCalledTimes(logged === 'error' ? 1 : 0);
  });

  it('flushes first and skips the call when the flush fails', async () => {
    const order: string[] = [];
    flush.fn.mockImplementation(async () => {
      order.push('flush');
      throw new RemoteCallError('offline', 0);
    });
    const fallback = vi.fn(() => order.push('fallback'));
    await runRemoteSync(async () => void order.push('call'), fallback);
    expect(order).toEqual(['flush', 'fallback']);
  });

  it('does nothing at all while remote sync is suppressed', async () => {
    (globalThis as SuppressWindow).__QUORVEL_SUPPRESS_REMOTE_SYNC__ = true;
    const call = vi.fn(async () => {});
    const fallback = vi.fn();
    await runRemoteSync(call, fallback);
    expect([
      call.mock.calls.length,
      fallback.mock.calls.length,
      flush.fn.mock.calls.length,
    ]).toEqual([0, 0, 0]);
  });

  it('fails only when the fallback fails', async () => {
    await expect(
      runRemoteSync(
        async () => {
          throw new RemoteCallError('offline', 0);
        },
        async () => {
          throw new Error('queue file unwritable');
        },
      ),
    ).rejects.toThrow('queue file unwritable');
  });

  it('turns a flush failure that is no error into one', async () => {
    flush.fn.mockImplementation(async () => {
      throw 'text';
    });
    await expect(flushPendingTaskMutations()).rejects.toThrow('Failed to flush pending mutations');
  });
});
