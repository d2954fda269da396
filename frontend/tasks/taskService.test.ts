import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  installFakeShellWithStore,
  nativeCalls,
  type CommandHandler,
  type FakeShell,
} from '$shell/testing/fakeShell';
import {
  BROWSER_TASKS_ENTRY,
  browserTask,
  seedBrowserTasks,
  storedBrowserTasks,
  TASK_ID_A,
  TASK_ID_B,
} from './testing/browserTasks';
import { TOAST_EVENT } from '$shell/toast';
import type { ClientTask } from './types';

type Service = typeof import('./taskService');

const NOW = new Date(2026, 2, 4, 14, 0, 0);
const ENTRY = BROWSER_TASKS_ENTRY;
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
  service = await import('./taskService');
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('browser branch', () => {
  it.each([
    { orders: [], expected: 0 },
    { orders: [3, -5], expected: 4 },
    { orders: [-2, -7], expected: 1 },
  ])('a new task after sort orders $orders gets $expected', async ({ orders, expected }) => {
    seed(orders.map((sortOrder, index) => task({ id: `id-${index}`, sortOrder })));
    const created = await service.taskService.createTask('Buy milk');
    expect(created.sortOrder).toBe(expected);
    expect(stored()[0]).toEqual(created);
  });

  it('creates an open task with a lowercase v4 id and the current instant', async () => {
    const created = await service.taskService.createTask('Buy milk', null, 'daily', 'ember');
    expect(created).toEqual({
      id: expect.stringMatching(
        /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
      ),
      title: 'Buy milk',
      dueDate: null,
      isCompleted: false,
      completedAt: null,
      createdAt: NOW.toISOString(),
      sortOrder: 0,
      recurrence: 'daily',
      ink: 'ember',
    });
  });

  it.each([
    { name: 'blank ink', entry: { ink: '  ' }, expected: { ink: null } },
    { name: 'padded ink', entry: { ink: ' ember ' }, expected: { ink: 'ember' } },
    {
      name: 'completed without completedAt',
      entry: { isCompleted: true, completedAt: undefined },
      expected: { completedAt: '2026-03-01T10:00:00.000Z' },
    },
    {
      name: 'completed with an unreadable completedAt',
      entry: { isCompleted: true, completedAt: 'yesterday-ish' },
      expected: { completedAt: null },
    },
    { name: 'text sort order', entry: { sortOrder: '3' }, expected: { sortOrder: 0 } },
    { name: 'infinite sort order', entry: { sortOrder: null }, expected: { sortOrder: 0 } },
    {
      name: 'missing createdAt',
      entry: { createdAt: undefined },
      expected: { createdAt: NOW.toISOString() },
    },
    {
      name: 'offset createdAt',
      entry: { createdAt: '2026-03-01T12:00:00+02:00' },
      expected: { createdAt: '2026-03-01T10:00:00.000Z' },
    },
    {
      name: 'missing recurrence',
      entry: { recurrence: undefined },
      expected: { recurrence: 'none' },
    },
    { name: 'truthy completion flag', entry: { isCompleted: 1 }, expected: { isCompleted: true } },
  ])('normalises a stored entry: $name', async ({ entry, expected }) => {
    seed([{ ...task(), ...entry }]);
    const [read] = await service.readBrowserTasks();
    expect(read).toMatchObject(expected);
  });

  it.each([
    ['toggleTaskCompletion', (s: Service) => s.taskService.toggleTaskCompletion('nope')],
    ['updateTaskTitle', (s: Service) => s.taskService.updateTaskTitle('nope', 'x')],
    ['updateTaskDueDate', (s: Service) => s.taskService.updateTaskDueDate('nope', null)],
    ['updateTaskRecurrence', (s: Service) => s.taskService.updateTaskRecurrence('nope', 'daily')],
    ['updateTaskInk', (s: Service) => s.taskService.updateTaskInk('nope', 'ember')],
    ['duplicateTask', (s: Service) => s.taskService.duplicateTask('nope')],
  ])('%s of an unknown id fails and changes nothing', async (_name, run) => {
    seed([task()]);
    const before = localStorage.getItem(ENTRY);
    await expect(run(service)).rejects.toThrow('Task "nope" not found');
    expect(localStorage.getItem(ENTRY)).toBe(before);
  });

  it('deleting an unknown id is quiet and writes nothing', async () => {
    seed([task()]);
    const before = localStorage.getItem(ENTRY);
    await expect(service.taskService.deleteTask('nope')).resolves.toBeUndefined();
    expect(localStorage.getItem(ENTRY)).toBe(before);
    await service.taskService.deleteTask(ID_A);
    expect(stored()).toEqual([]);
  });

  it('a duplicate is open, keeps the title and goes in front', async () => {
    seed([
      task({
        isCompleted: true,
        completedAt: '2026-03-02T10:00:00.000Z',
        sortOrder: 5,
        ink: 'sky',
      }),
    ]);
    const copy = await service.taskService.duplicateTask(ID_A);
    expect(copy).toMatchObject({
      title: 'Task',
      isCompleted: false,
      completedAt: null,
      createdAt: NOW.toISOString(),
      sortOrder: 6,
      ink: 'sky',
    });
    expect(copy.id).not.toBe(ID_A);
    expect((stored() as ClientTask[]).map((entry) => entry.id)).toEqual([copy.id, ID_A]);
  });

  it('completing a daily task 60 days overdue reopens it at its next date after now', async () => {
    const due = new Date(2026, 0, 3, 9, 0, 0);
    seed([task({ dueDate: due.toISOString(), recurrence: 'daily' })]);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const result = await service.taskService.toggleTaskCompletion(ID_A);
    expect(result).toMatchObject({
      isCompleted: false,
      completedAt: null,
      dueDate: new Date(2026, 2, 5, 9, 0, 0).toISOString(),
    });
    expect(stored()[0]).toEqual(result);
  });

  it('completing and reopening a one-off task stamps and clears completedAt', async () => {
    seed([task()]);
    const done = await service.taskService.toggleTaskCompletion(ID_A);
    expect(done).toMatchObject({ isCompleted: true, completedAt: NOW.toISOString() });
    const open = await service.taskService.toggleTaskCompletion(ID_A);
    expect(open).toMatchObject({ isCompleted: false, completedAt: null });
  });

  it('changes title, due date, recurrence and ink of one task', async () => {
    seed([task({ sortOrder: 7 }), task({ id: ID_B })]);
    await service.taskService.updateTaskTitle(ID_A, '<b>Bold</b>');
    await service.taskService.updateTaskDueDate(ID_A, '2026-03-06T08:00:00.000Z');
    await service.taskService.updateTaskRecurrence(ID_A, null);
    const last = await service.taskService.updateTaskInk(ID_A, ' lagoon ');
    expect(last).toMatchObject({
      title: '<b>Bold</b>',
      dueDate: '2026-03-06T08:00:00.000Z',
      recurrence: 'none',
      ink: 'lagoon',
      sortOrder: 7,
    });
    expect(stored()[1]).toEqual(task({ id: ID_B }));
  });

  it('reorders only the listed tasks', async () => {
    seed([
      task({ id: 'a', sortOrder: 9 }),
      task({ id: 'b', sortOrder: 9 }),
      task({ id: 'c', sortOrder: 4 }),
    ]);
    await service.taskService.updateTaskSortOrder(['b', 'a']);
    expect((stored() as ClientTask[]).map((entry) => [entry.id, entry.sortOrder])).toEqual([
      ['a', 1],
      ['b', 0],
      ['c', 4],
    ]);
  });

  it.each([
    ['exportTasks', 'Cannot export tasks without Quorvel runtime'],
    ['importTasks', 'Cannot import tasks without Quorvel runtime'],
  ] as const)('%s is refused outside the shell and changes nothing', async (name, text) => {
    seed([task()]);
    const before = localStorage.getItem(ENTRY);
    await expect(service.taskService[name]()).rejects.toThrow(text);
    expect(localStorage.getItem(ENTRY)).toBe(before);
  });
});

describe('browser branch, bad input', () => {
  it('keeps an unreadable entry byte for byte, runs from memory and says so once', async () => {
    const raw = '{"tasks": [ {"id": "a"';
    localStorage.setItem(ENTRY, raw);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const toasts: string[] = [];
    window.addEventListener(TOAST_EVENT, (event) =>
      toasts.push((event as CustomEvent<{ message: string }>).detail.message),
    );
    expect(await service.taskService.getTasks()).toEqual([]);
    const created = await service.taskService.createTask('Buy milk');
    expect(await service.taskService.getTasks()).toEqual([created]);
    expect(localStorage.getItem(ENTRY)).toBe(raw);
    expect(toasts).toEqual(['Saved tasks could not be read; changes last until the page closes.']);
  });

  it('lists only objects with a text id, logs the rest once and writes them back unchanged', async () => {
    const foreign = [
      42,
      'text',
      null,
      ['array'],
      { id: 7, title: 'numeric id' },
      { title: 'no id' },
    ];
    seed([task(), ...foreign]);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect((await service.readBrowserTasks()).map((entry) => entry.id)).toEqual([ID_A]);
    const created = await service.taskService.createTask('Next');
    await service.taskService.updateTaskTitle(ID_A, 'Renamed');
    expect(stored()).toEqual([created, task({ title: 'Renamed' }), ...foreign]);
    expect(warn.mock.calls.filter(([line]) => String(line).includes('are not tasks'))).toHaveLength(
      1,
    );
  });

  it('a stored value that is not a list reads as no tasks', async () => {
    localStorage.setItem(ENTRY, JSON.stringify({ tasks: { id: ID_A } }));
    expect(await service.readBrowserTasks()).toEqual([]);
  });
});

describe('conversions and ids', () => {
  it('drops priority on reading and never writes it', () => {
    const record = {
      id: ID_A,
      title: 'T',
      due_date: null,
      is_completed: false,
      completed_at: undefined,
      created_at: '2026-03-01T10:00:00+00:00',
      sort_order: undefined,
      recurrence: null,
      ink: undefined,
      priority: 'next',
    };
    const client = service.toClientTask(record);
    expect(client).toEqual({
      id: ID_A,
      title: 'T',
      dueDate: null,
      isCompleted: false,
      completedAt: null,
      createdAt: '2026-03-01T10:00:00+00:00',
      sortOrder: 0,
      recurrence: 'none',
      ink: null,
    });
    expect(Object.keys(service.toTaskRecord(client))).toEqual([
      'id',
      'title',
      'due_date',
      'is_completed',
      'completed_at',
      'created_at',
      'sort_order',
      'recurrence',
      'ink',
    ]);
  });

  it.each([
    [ID_A, true],
    [ID_A.toUpperCase(), true],
    ['0b7c5f3e-1d2a-1c3b-0e8f-123456789abc', true],
    [` ${ID_A}`, false],
    ['0b7c5f3e1d2a4c3b9e8f123456789abc', false],
    ['not-a-uuid', false],
  ])('TASK_ID_PATTERN on %s is %s', (id, expected) => {
    expect(service.TASK_ID_PATTERN.test(id)).toBe(expected);
  });

  it('makes v4 ids from random bytes when the platform has no UUID generator', () => {
    Object.defineProperty(crypto, 'randomUUID', { value: undefined, configurable: true });
    try {
      const id = service.createUuid();
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    } finally {
      delete (crypto as { randomUUID?: unknown }).randomUUID;
    }
  });
});

describe('shell branch', () => {
  function record(fields: Record<string, unknown> = {}) {
    return {
      id: ID_A,
      title: 'Task',
      due_date: null,
      is_completed: false,
      completed_at: null,
      created_at: '2026-03-01T10:00:00+00:00',
      sort_order: 3,
      recurrence: 'none',
      ink: null,
      priority: 'next',
      ...fields,
    };
  }

  it('creates through the command with the argument keys in order', async () => {
    shell = installShell({
      create_task_command: (args) => record({ title: args.title, due_date: args.dueDate }),
      log_debug_command: () => null,
    });
    const created = await service.taskService.createTask('Call', '2026-03-05T08:00:00.000Z');
    expect(commands(shell).map((call) => call.cmd)).toEqual([
      'log_debug_command',
      'create_task_command',
    ]);
    expect(shell.callsOf('log_debug_command')[0]).toEqual({
      message: 'taskService.createTask dueDate=2026-03-05T08:00:00.000Z',
    });
    expect(Object.entries(shell.callsOf('create_task_command')[0])).toEqual([
      ['title', 'Call'],
      ['dueDate', '2026-03-05T08:00:00.000Z'],
      ['recurrence', 'none'],
      ['ink', null],
    ]);
    expect(created).not.toHaveProperty('priority');
    expect(created.dueDate).toBe('2026-03-05T08:00:00.000Z');
  });

  it.each([
    {
      name: 'yesterday 09:00 while today 09:00 is past',
      now: new Date(2026, 2, 4, 14, 0),
      due: new Date(2026, 2, 3, 9, 0),
      next: new Date(2026, 2, 5, 9, 0),
    },
    {
      name: 'yesterday 09:00 while today 09:00 is ahead',
      now: new Date(2026, 2, 4, 7, 0),
      due: new Date(2026, 2, 3, 9, 0),
      next: new Date(2026, 2, 4, 9, 0),
    },
  ])('completing a daily task due $name reschedules it', async ({ now, due, next }) => {
    vi.setSystemTime(now);
    shell = installShell({
      toggle_task_completion_command: () =>
        record({ is_completed: true, due_date: due.toISOString(), recurrence: 'daily' }),
      reschedule_recurring_task_command: (args) =>
        record({ due_date: args.dueDate, recurrence: 'daily' }),
    });
    const result = await service.taskService.toggleTaskCompletion(ID_A);
    expect(shell.callsOf('reschedule_recurring_task_command')).toEqual([
      { id: ID_A, dueDate: next.toISOString() },
    ]);
    expect(result).toMatchObject({ isCompleted: false, dueDate: next.toISOString() });
  });

  it('reopening a repeating task sends only the toggle', async () => {
    shell = installShell({
      toggle_task_completion_command: () => record({ recurrence: 'weekly' }),
    });
    const result = await service.taskService.toggleTaskCompletion(ID_A);
    expect(commands(shell).map((call) => call.cmd)).toEqual(['toggle_task_completion_command']);
    expect(result.completedAt).toBeNull();
  });

  it('a one-off task completed without a stamp gets the current instant', async () => {
    shell = installShell({
      toggle_task_completion_command: () => record({ is_completed: true, completed_at: null }),
    });
    const result = await service.taskService.toggleTaskCompletion(ID_A);
    expect(result.completedAt).toBe(NOW.toISOString());
  });

  it('a failing reschedule rejects with the native text', async () => {
    shell = installShell({
      toggle_task_completion_command: () => record({ is_completed: true, recurrence: 'daily' }),
      reschedule_recurring_task_command: () => {
        throw new Error('failed to update task: disk I/O error');
      },
    });
    await expect(service.taskService.toggleTaskCompletion(ID_A)).rejects.toBe(
      'failed to update task: disk I/O error',
    );
  });

  it('replaces the native cache with normalised records', async () => {
    shell = installShell({ replace_task_cache_command: () => null });
    await service.taskService.replaceLocalTaskCache([task({ ink: '  ', sortOrder: NaN })]);
    expect(shell.callsOf('replace_task_cache_command')[0]).toEqual({
      tasks: [
        {
          id: ID_A,
          title: 'Task',
          due_date: null,
          is_completed: false,
          completed_at: null,
          created_at: '2026-03-01T10:00:00.000Z',
          sort_order: 0,
          recurrence: 'none',
          ink: null,
        },
      ],
    });
  });

  it('a failed cache write is logged, not thrown', async () => {
    shell = installShell({
      replace_task_cache_command: () => {
        throw new Error('failed to replace tasks: locked');
      },
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(service.writeLocalTaskCache([task()])).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      'Failed to update local task cache:',
      'failed to replace tasks: locked',
    );
  });

  it('a failed local clear rejects and keeps the queue files', async () => {
    shell = installShell({
      clear_tasks_command: () => {
        throw new Error('failed to clear tasks: busy');
      },
    });
    vi.spyOn(console, 'info').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const failure = service.resetTasksEverywhere();
    await expect(failure).rejects.toThrow('failed to clear tasks: busy');
    expect(shell.callsOf('clear_mutation_queues_command')).toEqual([]);
  });

  it('passes every one-task command its keys', async () => {
    shell = installShell({
      update_task_title_command: () => record(),
      update_task_recurrence_command: () => record(),
      update_task_ink_command: () => record(),
      update_task_due_date_command: () => record(),
      duplicate_task_command: () => record(),
      delete_task_command: () => null,
      update_task_sort_order_command: () => null,
      log_debug_command: () => null,
      export_tasks_command: () => '/data/tasks.json',
      import_tasks_command: () => [record(), record({ id: ID_B })],
      get_tasks: () => [record()],
    });
    await service.taskService.updateTaskTitle(ID_A, 'T');
    await service.taskService.updateTaskRecurrence(ID_A, null);
    await service.taskService.updateTaskInk(ID_A, null);
    await service.taskService.updateTaskDueDate(ID_A, null);
    await service.taskService.duplicateTask(ID_A);
    await service.taskService.deleteTask(ID_A);
    await service.taskService.updateTaskSortOrder([ID_B, ID_A]);
    expect(await service.taskService.exportTasks()).toBe('/data/tasks.json');
    expect((await service.taskService.importTasks()).map((entry) => entry.id)).toEqual([
      ID_A,
      ID_B,
    ]);
    expect(await service.taskService.getTasks()).toHaveLength(1);
    expect(commands(shell).map((call) => [call.cmd, call.args])).toEqual([
      ['update_task_title_command', { id: ID_A, title: 'T' }],
      ['update_task_recurrence_command', { id: ID_A, recurrence: 'none' }],
      ['update_task_ink_command', { id: ID_A, ink: null }],
      ['log_debug_command', { message: 'taskService.updateTaskDueDate dueDate=null' }],
      ['update_task_due_date_command', { id: ID_A, dueDate: null }],
      ['duplicate_task_command', { id: ID_A }],
      ['delete_task_command', { id: ID_A }],
      ['update_task_sort_order_command', { ids: [ID_B, ID_A] }],
      ['export_tasks_command', {}],
      ['import_tasks_command', {}],
      ['get_tasks', {}],
    ]);
  });
});

describe('queue functions', () => {
  const ID_C = '11111111-2222-4333-8444-555555555555';
  const at = NOW.toISOString();

  it.each([
    { mutation: { type: 'upsert', task: task(), queuedAt: at }, valid: true, warning: null },
    {
      mutation: { type: 'upsert', task: task({ id: 'temp-1' }), queuedAt: at },
      valid: false,
      warning: '[taskService] Dropping queued upsert for invalid id "temp-1".',
    },
    {
      mutation: { type: 'delete', id: 'x', queuedAt: at },
      valid: false,
      warning: '[taskService] Dropping queued delete for invalid id "x".',
    },
    { mutation: { type: 'sort', ids: [ID_A, ID_C], queuedAt: at }, valid: true, warning: null },
    {
      mutation: { type: 'sort', ids: [ID_A, 'bad', 'worse'], queuedAt: at },
      valid: false,
      warning: '[taskService] Dropping queued sort mutation due to invalid id "bad".',
    },
    {
      mutation: { type: 'replaceAll', tasks: [task(), task({ id: 'nope' })], queuedAt: at },
      valid: false,
      warning: '[taskService] Dropping queued replaceAll mutation due to invalid id "nope".',
    },
    { mutation: { type: 'clear', queuedAt: at }, valid: true, warning: null },
  ])('isValidQueuedMutation of $mutation.type is $valid', ({ mutation, valid, warning }) => {
    const warn = vi.mocked(console.warn);
    warn.mockClear();
    expect(service.isValidQueuedMutation(mutation as never)).toBe(valid);
    expect(warn.mock.calls.map((call) => call[0])).toEqual(warning ? [warning] : []);
  });
});
