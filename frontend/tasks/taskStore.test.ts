import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get, writable } from 'svelte/store';
import { fakeStorePlugin, installFakeShell, type FakeShell } from '$shell/testing/fakeShell';
import { browserTask } from './testing/browserTasks';
import type { ClientTask, TaskChange } from './types';

type Store = typeof import('./taskStore');
type Service = typeof import('./taskService');

const NOW = new Date(2026, 2, 4, 14, 0, 0);
const HOUR = 3_600_000;

let store: Store;
let service: Service;

function task(id: string, fields: Partial<ClientTask> = {}): ClientTask {
  return browserTask({ id, title: id, ...fields });
}

const at = (offsetHours: number) => new Date(NOW.getTime() + offsetHours * HOUR).toISOString();

/** Imports a fresh store whose first load answers `initial` (or runs `load`). */
async function importStore(load: () => Promise<ClientTask[]> = async () => []): Promise<void> {
  vi.resetModules();
  service = await import('./taskService');
  vi.spyOn(service.taskService, 'getTasks').mockImplementation(load);
  store = await import('./taskStore');
  await vi.waitFor(() => expect(get(store.taskLoadState).status).not.toBe('loading'));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  localStorage.clear();
  // An unconfigured build warns on every remote step.
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('sortTasks', () => {
  it.each([
    {
      name: 'equal sort orders: the later created first',
      input: [task('old', { createdAt: at(-5) }), task('new', { createdAt: at(-1) })],
      order: ['new', 'old'],
    },
    {
      name: 'sort order 0 before 1 whatever their creation',
      input: [
        task('one', { sortOrder: 1, createdAt: at(-1) }),
        task('zero', { createdAt: at(-5) }),
      ],
      order: ['zero', 'one'],
    },
    {
      name: 'dated before undated, open before completed',
      input: [
        task('done', { isCompleted: true, completedAt: at(-1), dueDate: at(-30) }),
        task('undated', { sortOrder: -9 }),
        task('dated', { dueDate: at(48) }),
      ],
      order: ['dated', 'undated', 'done'],
    },
    {
      name: 'earlier due first',
      input: [task('later', { dueDate: at(5) }), task('sooner', { dueDate: at(2) })],
      order: ['sooner', 'later'],
    },
    {
      name: 'completed: an hour ago before yesterday by createdAt',
      input: [
        task('yesterday', { isCompleted: true, createdAt: at(-24) }),
        task('hour', { isCompleted: true, completedAt: at(-1), createdAt: at(-48) }),
      ],
      order: ['hour', 'yesterday'],
    },
    {
      name: 'completed: by completion, not by due date',
      input: [
        task('A', { isCompleted: true, dueDate: at(24), completedAt: at(-24) }),
        task('B', { isCompleted: true, completedAt: at(-1) }),
      ],
      order: ['B', 'A'],
    },
    {
      name: 'completed: an unreadable instant counts as earliest',
      input: [
        task('bad', { isCompleted: true, completedAt: 'soon', createdAt: at(0) }),
        task('old', { isCompleted: true, completedAt: at(-500) }),
      ],
      order: ['old', 'bad'],
    },
    {
      name: 'an unreadable creation keeps the order',
      input: [task('x', { createdAt: 'bad' }), task('y', { createdAt: at(0) })],
      order: ['x', 'y'],
    },
    {
      name: 'an unreadable due date keeps the order among dated tasks',
      input: [
        task('x', { dueDate: 'someday', createdAt: at(-9) }),
        task('y', { dueDate: at(1), createdAt: at(-9) }),
      ],
      order: ['x', 'y'],
    },
  ])('$name', async ({ input, order }) => {
    await importStore();
    const sorted = store.sortTasks(input);
    expect(sorted.map((entry) => entry.id)).toEqual(order);
    expect(sorted).not.toBe(input);
  });
});

describe('sortTasks on a sorted list', () => {
  it('sorts again by the fields a task has now, also when they changed in place', async () => {
    await importStore();
    const early = task('early', { dueDate: at(1) });
    const late = task('late', { dueDate: at(5) });
    const undated = task('undated');
    expect(store.sortTasks([late, undated, early]).map((t) => t.id)).toEqual([
      'early',
      'late',
      'undated',
    ]);
    early.dueDate = at(9);
    undated.isCompleted = true;
    expect(store.sortTasks([early, late, undated]).map((t) => t.id)).toEqual([
      'late',
      'early',
      'undated',
    ]);
    late.dueDate = null;
    late.sortOrder = 3;
    early.dueDate = null;
    early.sortOrder = 1;
    expect(store.sortTasks([late, early, undated]).map((t) => t.id)).toEqual([
      'early',
      'late',
      'undated',
    ]);
  });
});

describe('incoming changes', () => {
  it('UPSERT twice gives one task, replaced; DELETE of an unknown id changes nothing', async () => {
    await importStore(async () => [task('a')]);
    await store.applyTaskChange({ type: 'UPSERT', task: task('b', { dueDate: at(1) }) });
    await store.applyTaskChange({
      type: 'UPSERT',
      task: task('b', { dueDate: at(1), title: 'B2' }),
    });
    expect(get(store.tasks).map((entry) => [entry.id, entry.title])).toEqual([
      ['b', 'B2'],
      ['a', 'a'],
    ]);
    const before = get(store.tasks);
    await store.applyTaskChange({ type: 'DELETE', id: 'zzz' });
    expect(get(store.tasks)).toEqual(before);
    await store.applyTaskChange({ type: 'DELETE', id: 'a' });
    expect(get(store.tasks).map((entry) => entry.id)).toEqual(['b']);
  });

  it('three REFRESH changes during a refresh load once', async () => {
    await importStore(async () => []);
    let release: (list: ClientTask[]) => void = () => {};
    const getTasks = vi.mocked(service.taskService.getTasks);
    getTasks.mockClear();
    getTasks.mockImplementation(() => new Promise((resolve) => (release = resolve)));
    const first = store.applyTaskChange({ type: 'REFRESH', reason: 'broadcast' });
    const more = [1, 2, 3].map(() => store.applyTaskChange({ type: 'REFRESH', reason: 'import' }));
    release([task('fresh')]);
    await Promise.all([first, ...more]);
    expect(getTasks).toHaveBeenCalledTimes(1);
    expect(get(store.tasks).map((entry) => entry.id)).toEqual(['fresh']);
  });

  it('a failed refresh keeps the list', async () => {
    await importStore(async () => [task('kept')]);
    vi.mocked(service.taskService.getTasks).mockRejectedValue(new Error('offline'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await store.refreshTasksFromRemote('broadcast');
    expect(get(store.tasks).map((entry) => entry.id)).toEqual(['kept']);
    expect(warn).toHaveBeenCalledWith(
      '[taskStore] Failed to refresh tasks from remote:',
      expect.any(Error),
    );
  });
});

describe('loading', () => {
  it('loads once at import and sorts', async () => {
    await importStore(async () => [task('b', { sortOrder: 2 }), task('a', { sortOrder: 1 })]);
    expect(get(store.tasks).map((entry) => entry.id)).toEqual(['a', 'b']);
    expect(get(store.taskLoadState)).toEqual({ status: 'ready' });
    expect(service.taskService.getTasks).toHaveBeenCalledTimes(1);
  });

  it('a failed load gives an empty list and the state "failed" with the error', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await importStore(async () => {
      throw new Error('failed to open database: locked');
    });
    expect(get(store.tasks)).toEqual([]);
    expect(get(store.taskLoadState)).toEqual({
      status: 'failed',
      error: 'failed to open database: locked',
    });
    expect(error).toHaveBeenCalledWith('Failed to load tasks from backend:', expect.any(Error));
    vi.mocked(service.taskService.getTasks).mockResolvedValue([task('back')]);
    await store.refreshTasks();
    expect(get(store.taskLoadState)).toEqual({ status: 'ready' });
  });
});

describe('inside the shell', () => {
  let shell: FakeShell | null = null;
  afterEach(() => {
    shell?.uninstall();
    shell = null;
  });

  it('a failed clear still empties the list and rejects', async () => {
    shell = installFakeShell({
      ...fakeStorePlugin().handlers,
      get_tasks: () => [
        {
          id: 'a',
          title: 'A',
          due_date: null,
          is_completed: false,
          completed_at: null,
          created_at: '2026-03-01T10:00:00+00:00',
          sort_order: 0,
          recurrence: 'none',
          ink: null,
          priority: 'next',
        },
      ],
      clear_tasks_command: () => {
        throw new Error('failed to clear tasks: busy');
      },
    });
    vi.resetModules();
    store = await import('./taskStore');
    await vi.waitFor(() => expect(get(store.tasks)).toHaveLength(1), { timeout: 5000 });
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(store.clearAllTasks()).rejects.toThrow('failed to clear tasks: busy');
    expect(get(store.tasks)).toEqual([]);
    expect(error).toHaveBeenCalledWith('Failed to clear tasks:', expect.any(Error));
  });
});

describe('operations in a plain browser', () => {
  beforeEach(async () => {
    vi.resetModules();
    service = await import('./taskService');
    store = await import('./taskStore');
    await vi.waitFor(() => expect(get(store.taskLoadState).status).toBe('ready'));
  });

  it('a blank title creates nothing; an empty new title changes nothing', async () => {
    const create = vi.spyOn(service.taskService, 'createTask');
    expect(await store.addTask('   ')).toBeUndefined();
    expect(create).not.toHaveBeenCalled();
    const created = (await store.addTask('  Buy milk  '))!;
    expect(created.title).toBe('Buy milk');
    const rename = vi.spyOn(service.taskService, 'updateTaskTitle');
    expect(await store.updateTaskTitle(created.id, '  ')).toBeUndefined();
    expect(rename).not.toHaveBeenCalled();
  });

  it('reports "fresh_ink_awarded" once per local day, "indigo" without ink', async () => {
    const events: { event: string; params: Record<string, unknown> }[] = [];
    window.addEventListener('quorvel_telemetry', (event) =>
      events.push((event as CustomEvent).detail),
    );
    const first = (await store.addTask('First'))!;
    vi.setSystemTime(new Date(NOW.getTime() + 60_000));
    await store.addTask('Second', { ink: 'ember' });
    vi.setSystemTime(new Date(2026, 2, 5, 0, 5));
    const nextDay = (await store.addTask('Next day', { ink: 'sky' }))!;
    expect(events.map((entry) => entry.params)).toEqual([
      { task_id: first.id, ink_color: 'indigo', created_at: first.createdAt },
      { task_id: nextDay.id, ink_color: 'sky', created_at: nextDay.createdAt },
    ]);
    expect(events.every((entry) => entry.event === 'fresh_ink_awarded')).toBe(true);
  });

  it('the first task of the day is judged against tasks created earlier today', () => {
    const earlier = [task('yesterday', { createdAt: new Date(2026, 2, 3, 23, 59).toISOString() })];
    const created = task('new', { createdAt: NOW.toISOString() });
    expect(store.isFirstTaskCreatedToday(earlier, created, NOW)).toBe(true);
    const morning = task('morning', { createdAt: new Date(2026, 2, 4, 0, 1).toISOString() });
    expect(store.isFirstTaskCreatedToday([...earlier, morning], created, NOW)).toBe(false);
    const same = task('same', { createdAt: NOW.toISOString() });
    expect(store.isFirstTaskCreatedToday([same], created, NOW)).toBe(false);
  });

  it('changes, reorders and deletes tasks in the list and the browser store', async () => {
    const a = (await store.addTask('A'))!;
    const b = (await store.addTask('B'))!;
    expect(get(store.tasks).map((entry) => entry.title)).toEqual(['A', 'B']);
    const reorder = vi.spyOn(service.taskService, 'updateTaskSortOrder');
    await store.reorderNoDateTasks([]);
    expect(reorder).not.toHaveBeenCalled();
    await store.reorderNoDateTasks([b.id, a.id]);
    expect(get(store.tasks).map((entry) => entry.title)).toEqual(['B', 'A']);
    await store.setTaskDueDate(a.id, at(3));
    await store.setTaskInk(a.id, 'ember');
    await store.setTaskRecurrence(a.id, 'daily');
    await store.updateTaskTitle(a.id, 'A2');
    expect(get(store.tasks)[0]).toMatchObject({
      title: 'A2',
      dueDate: at(3),
      ink: 'ember',
      recurrence: 'daily',
    });
    const copy = await store.duplicateTask(b.id);
    await store.toggleComplete(b.id);
    expect(get(store.tasks).map((entry) => entry.id)).toEqual([a.id, copy.id, b.id]);
    await store.deleteTask(copy.id);
    expect(get(store.tasks).map((entry) => entry.id)).toEqual([a.id, b.id]);
    expect(await service.readBrowserTasks()).toHaveLength(2);
  });

  it('a failed operation is logged with its text, rejected and leaves the list', async () => {
    await store.addTask('Kept');
    const before = get(store.tasks);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(store.setTaskInk('nope', 'ember')).rejects.toThrow('Task "nope" not found');
    await expect(store.exportTasks()).rejects.toThrow(
      'Cannot export tasks without Quorvel runtime',
    );
    expect(get(store.tasks)).toEqual(before);
    expect(error.mock.calls.map((call) => call[0])).toEqual([
      'Failed to update task ink:',
      'Failed to export tasks:',
    ]);
  });

  it('clearing empties the list', async () => {
    // As in a build without the hosted backend: the remote clear fails.
    const link = await import('./taskSyncLink');
    link.registerTaskSyncLink({
      ...link.NO_TASK_SYNC,
      clearRemoteTasks: async () => {
        throw new Error('Supabase environment variables are not configured');
      },
    });
    vi.spyOn(console, 'info').mockImplementation(() => {});
    await store.addTask('One');
    await expect(store.clearAllTasks()).resolves.toEqual({ remoteCleared: false });
    expect(get(store.tasks)).toEqual([]);
    expect(await service.readBrowserTasks()).toEqual([]);
    await store.replaceAllTasks([task('x')]);
    expect(get(store.tasks).map((entry) => entry.id)).toEqual(['x']);
    expect((await service.readBrowserTasks()).map((entry) => entry.id)).toEqual(['x']);
  });

  it('puts a frozen, read-only object of the operations on the window', () => {
    const api = window.__QUORVEL_TASK_STORE__!;
    expect(api).toBe(store.taskStoreApi);
    expect(Object.isFrozen(api)).toBe(true);
    expect(typeof api.addTask).toBe('function');
    expect(() => {
      (window as unknown as Record<string, unknown>).__QUORVEL_TASK_STORE__ = {};
    }).toThrow(TypeError);
    expect(window.__QUORVEL_TASK_STORE__).toBe(api);
  });
});

describe('the change channel', () => {
  let status: ReturnType<typeof writable<{ status: string }>>;
  let broadcasts: TaskChange[];
  let subscriptions: number;
  let unsubscribed: number;
  let deliver: (change: TaskChange) => void;
  let suppressed: boolean;

  beforeEach(async () => {
    status = writable({ status: 'loading' });
    broadcasts = [];
    subscriptions = 0;
    unsubscribed = 0;
    suppressed = false;
    vi.resetModules();
    const link = await import('./taskSyncLink');
    link.registerTaskSyncLink({
      ...link.NO_TASK_SYNC,
      auth: { subscribe: status.subscribe },
      isSuppressed: () => suppressed,
      broadcast: async (change: TaskChange) => {
        broadcasts.push(change);
      },
      subscribe: async (callback: (change: TaskChange) => void) => {
        subscriptions += 1;
        deliver = callback;
        return () => {
          unsubscribed += 1;
        };
      },
    });
    store = await import('./taskStore');
    await vi.waitFor(() => expect(get(store.taskLoadState).status).toBe('ready'));
  });

  it('attaches after the load and again on sign-in; other statuses detach', async () => {
    expect(subscriptions).toBe(1);
    status.set({ status: 'authenticated' });
    await vi.waitFor(() => expect(subscriptions).toBe(2));
    expect(unsubscribed).toBe(1);
    status.set({ status: 'signed-out' });
    expect(unsubscribed).toBe(2);
    deliver({ type: 'UPSERT', task: task('remote') });
    await vi.waitFor(() => expect(get(store.tasks).map((entry) => entry.id)).toEqual(['remote']));
  });

  it('announces each change, without waiting for it', async () => {
    const created = (await store.addTask('A'))!;
    await store.setTaskInk(created.id, 'sky');
    await store.deleteTask(created.id);
    await store.reorderNoDateTasks([]);
    vi.spyOn(console, 'info').mockImplementation(() => {});
    await store.clearAllTasks();
    expect(broadcasts.map((change) => change.type)).toEqual([
      'UPSERT',
      'UPSERT',
      'DELETE',
      'REFRESH',
    ]);
    expect(broadcasts[3]).toEqual({ type: 'REFRESH', reason: 'reset' });
  });

  it('does not attach while remote sync is suppressed', async () => {
    suppressed = true;
    await store.attachRealtimeTaskListener();
    expect(subscriptions).toBe(1);
  });
});
