// The task service as the sync layer links it (syncLink.ts) in a build without the hosted
// backend: what it hands off, queues, clears and flushes through the real queues.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  fakeStorePlugin,
  installFakeShell,
  installFakeShellWithStore,
  nativeCalls,
  type CommandHandler,
  type FakeShell,
} from '$shell/testing/fakeShell';
import {
  browserTask,
  seedBrowserTasks,
  storedBrowserTasks,
  TASK_ID_A,
  TASK_ID_B,
} from '$tasks/testing/browserTasks';
import { get } from 'svelte/store';

type Service = typeof import('$tasks/taskService');

const NOW = new Date(2026, 2, 4, 14, 0, 0);
const ID_A = TASK_ID_A;
const ID_B = TASK_ID_B;

let service: Service;
let shell: FakeShell | null = null;
let storeFiles: Record<string, Record<string, unknown>> = {};

/** A stand-in shell with a store plug-in (the queues live there) and the given commands. */
function installShell(handlers: Record<string, CommandHandler>): FakeShell {
  storeFiles = {};
  return installFakeShellWithStore(storeFiles, handlers);
}

const commands = nativeCalls;

function queued(): unknown[] {
  const entry = localStorage.getItem('quorvel:task-mutations.json');
  return entry ? (JSON.parse(entry) as { mutations: unknown[] }).mutations : [];
}

/** Imports the service again, linked as the page's start links it. */
async function importLinked(): Promise<void> {
  (await import('./syncLink')).linkSync();
  service = await import('$tasks/taskService');
}

/** Imports the linked service again with parts of the hosted-backend modules replaced. */
async function withRemote(
  adapter: Record<string, unknown> = {},
  guard: Record<string, unknown> = {},
): Promise<void> {
  vi.resetModules();
  vi.doMock('./supabaseTaskAdapter', async (original) => ({
    ...(await original<object>()),
    ...adapter,
  }));
  vi.doMock('./remoteSync', async (original) => ({ ...(await original<object>()), ...guard }));
  await importLinked();
}

const stored = storedBrowserTasks;
const seed = seedBrowserTasks;
const task = browserTask;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  vi.resetModules();
  localStorage.clear();
  // An unconfigured build warns on every remote step; tests that care read the spy.
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  await importLinked();
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  vi.doUnmock('./supabaseTaskAdapter');
  vi.doUnmock('./remoteSync');
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('browser branch', () => {
  it('clearing without a hosted backend empties the list and keeps a clear queued', async () => {
    seed([task()]);
    localStorage.setItem(
      'quorvel:scribble-mutations.json',
      JSON.stringify({ mutations: [{ content: 'x', updatedAt: NOW.toISOString() }] }),
    );
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(service.resetTasksEverywhere()).resolves.toEqual({ remoteCleared: false });
    expect(stored()).toEqual([]);
    expect(queued()).toEqual([{ type: 'clear', queuedAt: NOW.toISOString() }]);
    expect(localStorage.getItem('quorvel:scribble-mutations.json')).toContain('"content":"x"');
    expect(warn.mock.calls[0][0]).toBe('[taskService] failed to clear remote tasks');
  });
});

describe('shell branch', () => {
  it('clears the tasks here and remotely, then the queue files and both queues', async () => {
    const clearRemoteTasks = vi.fn(async () => {});
    await withRemote({ clearRemoteTasks });
    shell = installShell({
      clear_tasks_command: () => null,
      clear_mutation_queues_command: () => null,
    });
    storeFiles['task-mutations.json'] = {
      mutations: [{ type: 'delete', id: ID_A, queuedAt: 'x' }],
    };
    storeFiles['scribble-mutations.json'] = { mutations: [{ content: 'c', updatedAt: 'x' }] };
    vi.spyOn(console, 'info').mockImplementation(() => {});
    await expect(service.resetTasksEverywhere()).resolves.toEqual({ remoteCleared: true });
    expect(clearRemoteTasks).toHaveBeenCalledTimes(1);
    expect(commands(shell).map((call) => call.cmd)).toEqual([
      'clear_tasks_command',
      'clear_mutation_queues_command',
    ]);
    expect(storeFiles['task-mutations.json'].mutations).toEqual([]);
    expect(storeFiles['scribble-mutations.json'].mutations).toEqual([]);
  });

  it('without a hosted backend keeps the queue files and queues the clear', async () => {
    shell = installShell({ clear_tasks_command: () => null });
    vi.spyOn(console, 'info').mockImplementation(() => {});
    await expect(service.resetTasksEverywhere()).resolves.toEqual({ remoteCleared: false });
    expect(commands(shell).map((call) => call.cmd)).toEqual(['clear_tasks_command']);
    expect(storeFiles['task-mutations.json'].mutations).toEqual([
      { type: 'clear', queuedAt: NOW.toISOString() },
    ]);
  });
});

describe('hand-off to the hosted backend', () => {
  it('an unconfigured build leaves one coalesced entry per task in the queue', async () => {
    const a = await service.taskService.createTask('A');
    const b = await service.taskService.createTask('B');
    const renamed = await service.taskService.updateTaskTitle(a.id, 'A2');
    await service.taskService.deleteTask(b.id);
    await service.taskService.updateTaskSortOrder([a.id]);
    expect(queued()).toEqual([
      { type: 'upsert', task: renamed, queuedAt: NOW.toISOString() },
      { type: 'delete', id: b.id, queuedAt: NOW.toISOString() },
      { type: 'sort', ids: [a.id], queuedAt: NOW.toISOString() },
    ]);
  });

  it('while remote sync is suppressed nothing is sent or queued', async () => {
    const flags = globalThis as { __QUORVEL_SUPPRESS_REMOTE_SYNC__?: boolean };
    flags.__QUORVEL_SUPPRESS_REMOTE_SYNC__ = true;
    try {
      await service.taskService.createTask('Demo');
      expect(queued()).toEqual([]);
    } finally {
      delete flags.__QUORVEL_SUPPRESS_REMOTE_SYNC__;
    }
  });

  it('a change the hosted backend takes is not queued', async () => {
    const upsertRemoteTask = vi.fn(async () => {});
    await withRemote({ upsertRemoteTask });
    const created = await service.taskService.createTask('Sent');
    expect(upsertRemoteTask).toHaveBeenCalledWith(created);
    expect(queued()).toEqual([]);
  });

  it('a native failure hands nothing off', async () => {
    shell = installShell({
      update_task_title_command: () => {
        throw new Error('failed to update task: no such task');
      },
    });
    await expect(service.taskService.updateTaskTitle(ID_A, 'x')).rejects.toBe(
      'failed to update task: no such task',
    );
    expect(storeFiles['task-mutations.json']).toBeUndefined();
  });

  it('an import queues a replaceAll of the imported list', async () => {
    shell = installShell({
      import_tasks_command: () => [
        {
          id: ID_A,
          title: 'I',
          due_date: null,
          is_completed: false,
          created_at: '2026-03-01T10:00:00+00:00',
          priority: 'next',
        },
      ],
    });
    const imported = await service.taskService.importTasks();
    expect(storeFiles['task-mutations.json'].mutations).toEqual([
      { type: 'replaceAll', tasks: imported, queuedAt: NOW.toISOString() },
    ]);
  });

  it('a remote list replaces the local cache, normalised, without rows of invalid ids', async () => {
    const remote = [task({ ink: '  ' }), task({ id: 'not-a-uuid' }), task({ id: ID_B })];
    await withRemote({}, { fetchRemoteTasksAfterFlush: async () => remote });
    shell = installShell({ replace_task_cache_command: () => null });
    const listed = await service.taskService.getTasks();
    expect(listed.map((entry) => entry.id)).toEqual([ID_A, ID_B]);
    expect(listed[0].ink).toBeNull();
    expect(commands(shell).map((call) => call.cmd)).toEqual(['replace_task_cache_command']);
    const records = shell.callsOf('replace_task_cache_command')[0].tasks as { id: string }[];
    expect(records.map((record) => record.id)).toEqual([ID_A, ID_B]);
    expect(vi.mocked(console.warn)).toHaveBeenCalledWith(
      '[taskService] Leaving out remote task with invalid id "not-a-uuid".',
    );
  });

  it('an empty remote list empties the browser store', async () => {
    seed([task()]);
    await withRemote({}, { fetchRemoteTasksAfterFlush: async () => [] });
    await expect(service.taskService.getTasks()).resolves.toEqual([]);
    expect(stored()).toEqual([]);
  });
});

describe('queue functions', () => {
  const ID_C = '11111111-2222-4333-8444-555555555555';
  const at = NOW.toISOString();

  it('getPendingTaskMutations drops an upsert of an invalid id and writes the rest back', async () => {
    const keep = [
      { type: 'delete', id: ID_B, queuedAt: at },
      { type: 'upsert', task: task({ id: ID_C }), queuedAt: at },
    ];
    localStorage.setItem(
      'quorvel:task-mutations.json',
      JSON.stringify({
        mutations: [
          keep[0],
          { type: 'upsert', task: task({ id: 'local-7' }), queuedAt: at },
          keep[1],
        ],
      }),
    );
    await expect(service.getPendingTaskMutations()).resolves.toEqual(keep);
    expect(queued()).toEqual(keep);
  });

  it('syncPendingTaskMutations rejects as the flush does', async () => {
    await service.taskService.createTask('Queued');
    await expect(service.syncPendingTaskMutations()).rejects.toThrow(
      'Supabase environment variables are not configured',
    );
    expect(queued()).toHaveLength(1);
  });
});

describe('the task store, linked', () => {
  it('a toggle shows in the list once stored, and answers once the queue file holds it', async () => {
    const record = (completed: boolean) => ({
      id: 'a',
      title: 'A',
      due_date: null,
      is_completed: completed,
      completed_at: completed ? '2026-03-04T13:00:00+00:00' : null,
      created_at: '2026-03-01T10:00:00+00:00',
      sort_order: 0,
      recurrence: 'none',
      ink: null,
      priority: 'next',
    });
    const queueFile = fakeStorePlugin();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    shell = installFakeShell({
      ...queueFile.handlers,
      'plugin:store|save': async (args) => {
        await held;
        return queueFile.handlers['plugin:store|save'](args);
      },
      get_tasks: () => [record(false)],
      toggle_task_completion_command: () => record(true),
    });
    vi.resetModules();
    (await import('./syncLink')).linkSync();
    const store = await import('$tasks/taskStore');
    await vi.waitFor(() => expect(get(store.tasks)).toHaveLength(1), { timeout: 5000 });
    let answered = false;
    const toggled = store.toggleComplete('a').then(() => (answered = true));
    await vi.waitFor(() => expect(get(store.tasks)[0].isCompleted).toBe(true));
    expect(answered).toBe(false);
    release();
    await toggled;
    expect(queueFile.files['task-mutations.json'].mutations).toEqual([
      expect.objectContaining({ type: 'upsert', task: expect.objectContaining({ id: 'a' }) }),
    ]);
  });
});

describe('the scribble service, linked', () => {
  it('queues a save in a build without the hosted backend, and nothing while suppressed', async () => {
    const { scribbleService } = await import('$scribble/scribbleService');
    const { readScribbleMutationQueue } = await import('./scribbleSyncQueue');
    const flags = globalThis as { __QUORVEL_SUPPRESS_REMOTE_SYNC__?: boolean };
    flags.__QUORVEL_SUPPRESS_REMOTE_SYNC__ = true;
    try {
      await scribbleService.saveScribble('kept here', '2026-03-04T13:00:00.000Z');
      expect(await readScribbleMutationQueue()).toEqual([]);
    } finally {
      delete flags.__QUORVEL_SUPPRESS_REMOTE_SYNC__;
    }
    await scribbleService.saveScribble('sent later', '2026-03-04T13:30:00.000Z');
    expect(await readScribbleMutationQueue()).toEqual([
      {
        content: 'sent later',
        updatedAt: '2026-03-04T13:30:00.000Z',
        queuedAt: NOW.toISOString(),
      },
    ]);
  });
});

describe('the page start', () => {
  it('links the task and scribble stores to the sign-in and queues of this layer', async () => {
    vi.resetModules();
    const tasks = await import('$tasks/taskSyncLink');
    const scribble = await import('$scribble/scribbleSyncLink');
    expect(tasks.taskSyncLink()).toBe(tasks.NO_TASK_SYNC);
    expect(scribble.scribbleSyncLink()).toBeNull();
    await import('../hooks.client');
    const { auth } = await import('./auth');
    expect(tasks.taskSyncLink().auth).toBe(auth);
    expect(scribble.scribbleSyncLink()?.auth).toBe(auth);
  });
});
