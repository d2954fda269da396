// The sync status over the real queues in a build without the hosted backend (the test build
// carries no address or key), with the store adapter's browser storage.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import type { ClientTask } from '$tasks/types';
import { readTaskMutationQueue, writeTaskMutationQueue, type TaskMutation } from './taskSyncQueue';
import {
  enqueueScribbleMutation,
  readScribbleMutationQueue,
  writeScribbleMutationQueue,
} from './scribbleSyncQueue';
import { syncPendingTaskMutations, taskService } from '$tasks/taskService';
import { syncStatus } from './syncStatus';
import { linkSync } from './syncLink';

// The task and scribble modules reach the queues through the links, as on the page.
linkSync();

const NOT_CONFIGURED = 'Supabase environment variables are not configured';
const ID = '0b5c3d2e-8f1a-4b6c-9d7e-1f2a3b4c5d6e';

function task(id: string): ClientTask {
  return {
    id,
    title: `Task ${id}`,
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: '2026-01-01T00:00:00.000Z',
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
  };
}

const upsert = (id: string, extra: Partial<TaskMutation> = {}): TaskMutation =>
  ({
    type: 'upsert',
    task: task(id),
    queuedAt: '2026-01-01T00:00:00.000Z',
    ...extra,
  }) as TaskMutation;

beforeEach(async () => {
  await writeTaskMutationQueue([]);
  await writeScribbleMutationQueue([]);
  await syncStatus.syncNow();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('syncStatus.refresh', () => {
  it('counts through the task module, which drops changes of ids the service would refuse', async () => {
    await writeTaskMutationQueue([
      upsert('not-a-uuid'),
      upsert(ID),
      {
        type: 'invalid',
        value: 42,
        queuedAt: '',
        lastError: 'Invalid queued mutation',
        parked: true,
      },
    ]);
    await writeScribbleMutationQueue([
      { content: 'x', updatedAt: '2026-01-01T00:00:00.000Z', queuedAt: '2026-01-01T00:00:00.000Z' },
    ]);
    await syncStatus.refresh();
    const status = get(syncStatus);
    expect([status.pendingTasks, status.pendingScribbles]).toEqual([1, 1]);
    expect(Number.isNaN(Date.parse(status.lastSyncedAt ?? ''))).toBe(false);
    expect((await readTaskMutationQueue()).map((entry) => entry.type)).toEqual([
      'upsert',
      'invalid',
    ]);
    expect(console.warn).toHaveBeenCalledWith(
      '[taskService] Dropping queued upsert for invalid id "not-a-uuid".',
    );
  });

  it('names a parked change as the last error', async () => {
    await writeTaskMutationQueue([
      upsert(ID, { failures: 3, lastError: 'code 23502 — null value', parked: true }),
    ]);
    await syncStatus.refresh();
    expect(get(syncStatus).lastError).toBe(
      'A queued change keeps failing: code 23502 — null value',
    );
  });
});

describe('following the queues', () => {
  it('counts every task change and scribble entry as it is queued, with no refresh asked', async () => {
    const counts = () => {
      const status = get(syncStatus);
      return [status.pendingTasks, status.pendingScribbles];
    };
    await vi.waitFor(() => expect(counts()).toEqual([0, 0]));
    for (let index = 0; index < 10; index += 1) {
      await taskService.createTask(`Change ${index}`);
    }
    await vi.waitFor(() => expect(counts()).toEqual([10, 0]));
    await enqueueScribbleMutation('note', '2026-01-01T00:00:00.000Z');
    await vi.waitFor(() => expect(counts()).toEqual([10, 1]));
    await writeTaskMutationQueue([]);
    await vi.waitFor(() => expect(counts()).toEqual([0, 1]));
  });
});

describe('syncStatus.syncNow without a configured backend', () => {
  it.each<[string, boolean, boolean, string | null]>([
    ['a queued task change', true, false, NOT_CONFIGURED],
    ['a queued scribble entry', false, true, NOT_CONFIGURED],
    ['both queues empty', false, false, null],
  ])('with %s', async (_name, withTask, withScribble, error) => {
    if (withTask) await writeTaskMutationQueue([upsert(ID)]);
    if (withScribble) {
      await writeScribbleMutationQueue([
        {
          content: 'x',
          updatedAt: '2026-01-01T00:00:00.000Z',
          queuedAt: '2026-01-01T00:00:00.000Z',
        },
      ]);
    }
    await syncStatus.syncNow();
    const status = get(syncStatus);
    expect(status.isSyncing).toBe(false);
    expect(status.lastError).toBe(error);
    expect([status.pendingTasks, status.pendingScribbles]).toEqual([
      withTask ? 1 : 0,
      withScribble ? 1 : 0,
    ]);
    expect((await readTaskMutationQueue()).length).toBe(withTask ? 1 : 0);
    expect((await readScribbleMutationQueue()).length).toBe(withScribble ? 1 : 0);
  });

  it('tries a parked change again, which an ordinary flush skips', async () => {
    await writeTaskMutationQueue([upsert(ID, { failures: 3, lastError: 'refused', parked: true })]);
    await expect(syncPendingTaskMutations()).resolves.toBeUndefined();
    const seen: (string | null)[] = [];
    const stop = syncStatus.subscribe((status) => seen.push(status.lastError));
    await syncStatus.syncNow();
    stop();
    // The attempt's own failure is published, then the parked entry is named again.
    expect(seen).toContain(NOT_CONFIGURED);
    expect(get(syncStatus).lastError).toBe('A queued change keeps failing: refused');
  });
});
