import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ClientTask } from '$tasks/types';
import { RemoteCallError } from './syncErrors';

const remote = vi.hoisted(() => ({
  calls: [] as string[],
  /** Per call label: a failure to throw, or a promise to wait for first. */
  behaviour: new Map<string, Error | Promise<void>>(),
}));

vi.mock('./supabaseTaskAdapter', () => {
  const run = async (label: string) => {
    remote.calls.push(label);
    const behaviour = remote.behaviour.get(label);
    if (behaviour instanceof Error) throw behaviour;
    if (behaviour) await behaviour;
  };
  return {
    upsertRemoteTask: (task: ClientTask) => run(`upsert ${task.id}`),
    deleteRemoteTask: (id: string) => run(`delete ${id}`),
    updateRemoteSortOrder: (ids: string[]) => run(`sort ${ids.join(',')}`),
    clearRemoteTasks: () => run('clear'),
    replaceRemoteTasks: (tasks: ClientTask[]) => run(`replaceAll ${tasks.length}`),
  };
});

const {
  PARK_AFTER_FAILURES,
  enqueueTaskMutation,
  flushTaskMutations,
  readTaskMutationQueue,
  writeTaskMutationQueue,
} = await import('./taskSyncQueue');
type TaskMutationInput = import('./taskSyncQueue').TaskMutationInput;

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

const up = (id: string): TaskMutationInput => ({ type: 'upsert', task: task(id) });
const del = (id: string): TaskMutationInput => ({ type: 'delete', id });
const sort = (...ids: string[]): TaskMutationInput => ({ type: 'sort', ids });
const clear: TaskMutationInput = { type: 'clear' };
const replaceAll: TaskMutationInput = { type: 'replaceAll', tasks: [task('R')] };

function label(entry: { type: string } & Record<string, unknown>): string {
  switch (entry.type) {
    case 'upsert':
      return `upsert ${(entry.task as ClientTask).id}`;
    case 'delete':
      return `delete ${entry.id}`;
    case 'sort':
      return `sort ${(entry.ids as string[]).join(',')}`;
    case 'replaceAll':
      return `replaceAll ${(entry.tasks as unknown[]).length}`;
    default:
      return String(entry.type);
  }
}

async function queued(): Promise<string[]> {
  return (await readTaskMutationQueue()).map((entry) => label(entry as never));
}

async function queue(...mutations: TaskMutationInput[]): Promise<void> {
  for (const mutation of mutations) await enqueueTaskMutation(mutation);
}

const network = () => new RemoteCallError('TypeError: Failed to fetch', 0);
const refused = () => new RemoteCallError('Failed to sync: code 42501 — denied', 403, '42501');

beforeEach(async () => {
  remote.calls.length = 0;
  remote.behaviour.clear();
  await writeTaskMutationQueue([]);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('enqueueTaskMutation coalesces', () => {
  it.each<[string, TaskMutationInput[], TaskMutationInput, string[]]>([
    ['a delete replaces an upsert of its task', [up('A')], del('A'), ['delete A']],
    ['an upsert replaces a delete of its task', [del('A')], up('A'), ['upsert A']],
    ['an upsert keeps other tasks', [up('A'), up('B')], up('A'), ['upsert B', 'upsert A']],
    [
      'a sort replaces the older sort',
      [up('A'), sort('A', 'B'), up('B')],
      sort('B', 'A'),
      ['upsert A', 'upsert B', 'sort B,A'],
    ],
    ['a clear keeps only a replaceAll', [replaceAll, up('A')], clear, ['replaceAll 1', 'clear']],
    ['a replaceAll stands alone', [replaceAll, up('A'), del('B')], replaceAll, ['replaceAll 1']],
  ])('%s', async (_name, before, next, expected) => {
    await queue(...before);
    await enqueueTaskMutation(next);
    expect(await queued()).toEqual(expected);
  });

  it('stamps each entry with its queuing time after its own fields', async () => {
    await enqueueTaskMutation(del('A'));
    const [entry] = await readTaskMutationQueue();
    expect(Object.keys(entry)).toEqual(['type', 'id', 'queuedAt']);
    expect(Number.isNaN(Date.parse(entry.queuedAt))).toBe(false);
  });
});

describe('flushTaskMutations', () => {
  it.each<[string, Error, string[], string[]]>([
    [
      'drops an entry the service cannot read as a uuid and goes on',
      new RemoteCallError('Failed: code 22P02 — invalid input syntax for type uuid', 400, '22P02'),
      ['upsert A', 'delete B', 'upsert C'],
      [],
    ],
    [
      'stops at a network failure and keeps what it did not send',
      network(),
      ['upsert A', 'delete B'],
      ['delete B', 'upsert C'],
    ],
  ])('%s', async (_name, failure, calls, left) => {
    await queue(up('A'), del('B'), up('C'));
    remote.behaviour.set('delete B', failure);
    const flush = flushTaskMutations();
    if (left.length > 0) await expect(flush).rejects.toBe(failure);
    else await flush;
    expect(remote.calls).toEqual(calls);
    expect(await queued()).toEqual(left);
  });

  it.each([
    ['succeeds', undefined],
    ['fails', network()],
  ])('keeps a change queued while the flush runs, whether it %s', async (_name, failure) => {
    await queue(up('A'), up('B'));
    let release!: () => void;
    remote.behaviour.set('upsert A', new Promise<void>((resolve) => (release = resolve)));
    if (failure) remote.behaviour.set('upsert B', failure);
    const flush = flushTaskMutations();
    await vi.waitFor(() => expect(remote.calls).toEqual(['upsert A']));
    await enqueueTaskMutation(up('C'));
    release();
    if (failure) await expect(flush).rejects.toBe(failure);
    else await flush;
    expect(await queued()).toEqual(failure ? ['upsert B', 'upsert C'] : ['upsert C']);
  });

  it('a flush asked for while one runs waits for it, then sends what came meanwhile', async () => {
    await queue(up('A'));
    let release!: () => void;
    remote.behaviour.set('upsert A', new Promise<void>((resolve) => (release = resolve)));
    const first = flushTaskMutations();
    await vi.waitFor(() => expect(remote.calls).toEqual(['upsert A']));
    await enqueueTaskMutation(up('B'));
    let secondDone = false;
    const second = flushTaskMutations().then(() => (secondDone = true));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(secondDone).toBe(false);
    release();
    await Promise.all([first, second]);
    expect(remote.calls).toEqual(['upsert A', 'upsert B']);
    expect(await queued()).toEqual([]);
  });

  it('parks an entry the service keeps refusing, so the rest syncs', async () => {
    await queue(del('B'), up('C'));
    remote.behaviour.set('delete B', refused());
    for (let attempt = 1; attempt < PARK_AFTER_FAILURES; attempt++) {
      await expect(flushTaskMutations()).rejects.toThrow('42501');
    }
    expect(remote.calls.filter((call) => call === 'upsert C')).toEqual([]);
    await flushTaskMutations();
    expect(remote.calls.at(-1)).toBe('upsert C');
    const [parked] = await readTaskMutationQueue();
    expect(parked).toMatchObject({ type: 'delete', id: 'B', parked: true });
    expect(parked.lastError).toContain('42501');
    expect(parked.failures).toBe(PARK_AFTER_FAILURES);

    // Ordinary flushes skip it; a retry sends it again; a newer change of its task replaces it.
    remote.calls.length = 0;
    await flushTaskMutations();
    expect(remote.calls).toEqual([]);
    remote.behaviour.delete('delete B');
    await flushTaskMutations({ retryParked: true });
    expect(remote.calls).toEqual(['delete B']);
    expect(await queued()).toEqual([]);

    await writeTaskMutationQueue([{ ...(parked as object), parked: true } as never]);
    await enqueueTaskMutation(up('B'));
    expect(await queued()).toEqual(['upsert B']);
  });

  it('counts refusals only while they repeat; a network failure does not count', async () => {
    await queue(del('B'));
    remote.behaviour.set('delete B', refused());
    await expect(flushTaskMutations()).rejects.toThrow();
    remote.behaviour.set('delete B', network());
    await expect(flushTaskMutations()).rejects.toThrow();
    remote.behaviour.set('delete B', new RemoteCallError('other refusal', 400, '23502'));
    await expect(flushTaskMutations()).rejects.toThrow();
    const [entry] = await readTaskMutationQueue();
    expect(entry).toMatchObject({ failures: 1, parked: false, lastError: 'other refusal' });
  });

  it('parks entries of the file that are no mutation and sends the rest', async () => {
    await writeTaskMutationQueue([
      7,
      { type: 'rename', id: 'A', queuedAt: 'q' },
      { type: 'upsert', task: task('A'), queuedAt: '2026-01-01T00:00:00.000Z' },
    ] as never);
    await flushTaskMutations();
    expect(remote.calls).toEqual(['upsert A']);
    const left = await readTaskMutationQueue();
    expect(left.map((entry) => entry.type)).toEqual(['invalid', 'invalid']);
    expect(left.every((entry) => entry.parked === true)).toBe(true);
    expect(left.map((entry) => (entry as { value: unknown }).value)).toEqual([
      7,
      { type: 'rename', id: 'A', queuedAt: 'q' },
    ]);
  });
});

describe('the queue file', () => {
  const inFile = (): string[] => {
    const raw = localStorage.getItem('quorvel:task-mutations.json');
    return raw ? (JSON.parse(raw).mutations as never[]).map(label) : [];
  };

  it('holds each change, and every change before it, once its enqueue answers', async () => {
    const changes = [up('A'), del('B'), sort('A', 'C'), up('C'), up('A')];
    const expected = [
      ['upsert A'],
      ['upsert A', 'delete B'],
      ['upsert A', 'delete B', 'sort A,C'],
      ['upsert A', 'delete B', 'sort A,C', 'upsert C'],
      ['delete B', 'sort A,C', 'upsert C', 'upsert A'],
    ];
    // All asked for at once, as quick clicks on several cards do.
    const seen = await Promise.all(
      changes.map((change) => enqueueTaskMutation(change).then(inFile)),
    );
    seen.forEach((file, i) => expect(file.slice(0, expected[i].length)).toEqual(expected[i]));
    expect(inFile()).toEqual(expected[4]);
  });

  it('a page started afresh, as after a crash, reads back every answered change in order', async () => {
    await Promise.all([up('A'), del('B'), up('C')].map((change) => enqueueTaskMutation(change)));
    vi.resetModules();
    const fresh = await import('./taskSyncQueue');
    expect((await fresh.readTaskMutationQueue()).map((entry) => label(entry as never))).toEqual([
      'upsert A',
      'delete B',
      'upsert C',
    ]);
  });
});
