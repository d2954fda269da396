import { afterEach, describe, expect, it, vi } from 'vitest';
import type { KeyValueStore } from '$shell/storeAdapter';
import {
  createScribbleService,
  type ScribbleContentRecord,
  type ScribbleMutation,
  type ScribbleRemote,
} from './scribbleService';
import {
  createDefaultWorkspace,
  documentToText,
  parseScribbleWorkspace,
  serializeScribbleWorkspace,
  type ScribbleWorkspace,
} from './workspace';

const T0 = '2026-03-04T14:00:00.000Z';

function memoryFile(initial: Record<string, unknown> = {}, unreadable = false) {
  const values = new Map(Object.entries(initial));
  const steps: string[] = [];
  const store: KeyValueStore & { unreadable?: boolean } = {
    unreadable,
    async get<T>(key: string) {
      return values.get(key) as T | undefined;
    },
    async set(key, value) {
      steps.push(`set ${key}`);
      values.set(key, value);
    },
    async delete(key) {
      return values.delete(key);
    },
    async save() {
      steps.push('save');
    },
  };
  return { store, values, steps };
}

function fakeRemote(row: ScribbleContentRecord | null = null) {
  const queue: ScribbleMutation[] = [];
  const calls: string[] = [];
  const remote: ScribbleRemote & {
    row: typeof row;
    queue: ScribbleMutation[];
    calls: string[];
    suppressed: boolean;
  } = {
    row,
    queue,
    calls,
    suppressed: false,
    fetchRemoteScribble: vi.fn(async () => {
      calls.push('fetch');
      return remote.row;
    }),
    upsertRemoteScribble: vi.fn(async (content: string, updatedAt: string) => {
      calls.push('upsert');
      remote.row = { content, updatedAt };
    }),
    subscribeToRemoteScribble: vi.fn(async () => {
      calls.push('subscribe');
      return () => {};
    }),
    enqueueScribbleMutation: vi.fn(async (content: string, updatedAt: string) => {
      calls.push('enqueue');
      queue.splice(0, queue.length, { content, updatedAt, queuedAt: T0 });
    }),
    replaceQueuedScribble: vi.fn(async (content: string, updatedAt: string) => {
      if (queue.length === 0) return false;
      queue.splice(0, queue.length, { content, updatedAt, queuedAt: T0 });
      return true;
    }),
    flushScribbleMutations: vi.fn(async () => {
      calls.push('flush');
    }),
    readScribbleMutationQueue: vi.fn(async () => [...queue]),
    isSuppressed: () => remote.suppressed,
    isMissingSession: (error) =>
      error instanceof Error && error.message === 'No active Supabase session',
  };
  return remote;
}

function pageWorkspace(pages: { id: string; text: string; at: string }[]): ScribbleWorkspace {
  const base = createDefaultWorkspace(T0);
  return parseScribbleWorkspace(
    JSON.stringify({
      version: 1,
      activePageId: 'inbox',
      pages: [
        ...base.pages.map((page) => ({ ...page })),
        ...pages.map((page) => ({
          id: page.id,
          title: page.id,
          content: page.text,
          createdAt: page.at,
          updatedAt: page.at,
        })),
      ],
    }),
    T0,
  ).workspace;
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('local file', () => {
  it.each([
    { stored: {}, expected: { content: '', updatedAt: '1970-01-01T00:00:00.000Z' } },
    { stored: { content: 'x', updated_at: T0 }, expected: { content: 'x', updatedAt: T0 } },
    {
      stored: { content: 7, updated_at: null },
      expected: { content: '', updatedAt: '1970-01-01T00:00:00.000Z' },
    },
  ])('reads $stored', async ({ stored, expected }) => {
    const file = memoryFile(stored);
    const service = createScribbleService({ openStore: async () => file.store });
    expect(await service.loadScribble()).toEqual(expected);
  });

  it('writes content, then updated_at, then the file, opening it once', async () => {
    const file = memoryFile();
    const open = vi.fn(async () => file.store);
    const service = createScribbleService({ openStore: open });
    await service.saveScribble('a', T0);
    await service.saveScribble('b', T0);
    expect(file.steps).toEqual([
      'set content',
      'set updated_at',
      'save',
      'set content',
      'set updated_at',
      'save',
    ]);
    expect(open).toHaveBeenCalledTimes(1);
    expect(open).toHaveBeenCalledWith('scribble.json');
    expect(file.values.get('content')).toBe('b');
  });

  it('tells when the file could not be read', async () => {
    const service = createScribbleService({ openStore: async () => memoryFile({}, true).store });
    expect(await service.isLocalStoreUnreadable()).toBe(true);
  });
});

describe('with the remote adapter', () => {
  it('flushes, then adopts the remote row at start and writes it locally', async () => {
    const file = memoryFile({ content: 'local', updated_at: T0 });
    const remote = fakeRemote({ content: 'remote', updatedAt: '2026-01-01T00:00:00.000Z' });
    const service = createScribbleService({ openStore: async () => file.store, remote });
    expect(await service.loadScribble()).toEqual({
      content: 'remote',
      updatedAt: '2026-01-01T00:00:00.000Z',
    });
    expect(remote.calls).toEqual(['flush', 'fetch']);
    expect(file.values.get('content')).toBe('remote');
  });

  it.each([
    { name: 'no row', row: null, warned: false },
    { name: 'content that is not text', row: { content: 5, updatedAt: T0 }, warned: true },
    { name: 'a time that is no time', row: { content: 'r', updatedAt: 'later' }, warned: true },
  ])('keeps the local record for $name', async ({ row, warned }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const file = memoryFile({ content: 'local', updated_at: T0 });
    const remote = fakeRemote(row as ScribbleContentRecord | null);
    const service = createScribbleService({ openStore: async () => file.store, remote });
    expect(await service.loadScribble()).toEqual({ content: 'local', updatedAt: T0 });
    expect(file.values.get('content')).toBe('local');
    expect(warn.mock.calls.length > 0).toBe(warned);
  });

  it.each([
    {
      name: 'a missing sign-in stays silent',
      error: new Error('No active Supabase session'),
      warned: false,
    },
    { name: 'other failures warn', error: new Error('offline'), warned: true },
  ])('a failing refresh at start keeps the local record: $name', async ({ error, warned }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const file = memoryFile({ content: 'local', updated_at: T0 });
    const remote = fakeRemote();
    remote.fetchRemoteScribble = vi.fn(async () => {
      throw error;
    });
    const service = createScribbleService({ openStore: async () => file.store, remote });
    expect(await service.loadScribble()).toEqual({ content: 'local', updatedAt: T0 });
    expect(
      warn.mock.calls.some((call) => call[0] === 'Failed to refresh scribble from Supabase:'),
    ).toBe(warned);
  });

  it('merges instead of replacing when an entry is still queued after the flush', async () => {
    const mine = serializeScribbleWorkspace(
      pageWorkspace([{ id: 'a', text: 'offline edit', at: '2026-03-04T10:00:00.000Z' }]),
    );
    const theirs = serializeScribbleWorkspace(
      pageWorkspace([
        { id: 'a', text: 'old a', at: '2026-03-01T00:00:00.000Z' },
        { id: 'b', text: 'remote edit', at: '2026-03-04T12:00:00.000Z' },
      ]),
    );
    const file = memoryFile({ content: mine, updated_at: '2026-03-04T10:00:00.000Z' });
    const remote = fakeRemote({ content: theirs, updatedAt: '2026-03-04T12:00:00.000Z' });
    remote.queue.push({ content: mine, updatedAt: '2026-03-04T10:00:00.000Z', queuedAt: T0 });
    const service = createScribbleService({
      openStore: async () => file.store,
      remote,
      now: () => new Date(T0),
    });
    const record = await service.loadScribble();
    expect(record.updatedAt).toBe(T0);
    const pages = parseScribbleWorkspace(record.content).workspace.pages;
    const text = (id: string) => documentToText(pages.find((page) => page.id === id)!.document);
    expect(text('a')).toBe('offline edit');
    expect(text('b')).toBe('remote edit');
    expect(file.values.get('content')).toBe(record.content);
    // In place of the waiting entry, for the flush that follows to send.
    expect(remote.queue.map((entry) => entry.content)).toEqual([record.content]);
    expect(remote.calls.slice(-1)).toEqual(['flush']);
  });

  it('saves locally, flushes, upserts; a failure queues the latest content', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const file = memoryFile();
    const remote = fakeRemote();
    const service = createScribbleService({ openStore: async () => file.store, remote });
    await service.saveScribble('one', T0);
    expect(remote.calls).toEqual(['flush', 'upsert']);
    remote.upsertRemoteScribble = vi.fn(async () => {
      throw new Error('offline');
    });
    await service.saveScribble('two', '2026-03-04T14:00:01.000Z');
    await service.saveScribble('three', '2026-03-04T14:00:02.000Z');
    expect(await service.getPendingScribbleMutations()).toEqual([
      { content: 'three', updatedAt: '2026-03-04T14:00:02.000Z', queuedAt: T0 },
    ]);
    expect(file.values.get('content')).toBe('three');
    expect(warn).toHaveBeenCalledWith(
      'Failed to sync scribble; queuing mutation for retry:',
      expect.any(Error),
    );
  });

  it('fails the save when the content cannot be queued either, after saying so', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const file = memoryFile();
    const remote = fakeRemote();
    remote.upsertRemoteScribble = vi.fn(async () => {
      throw new Error('offline');
    });
    const full = new Error('disk full');
    remote.enqueueScribbleMutation = vi.fn(async () => {
      throw full;
    });
    const service = createScribbleService({ openStore: async () => file.store, remote });
    await expect(service.saveScribble('x', T0)).rejects.toBe(full);
    expect(warn).toHaveBeenCalledWith('[scribbleService] Failed to queue scribble mutation:', full);
    expect(file.values.get('content')).toBe('x');
  });

  it('a waiting entry gives way to the saved content, which is sent by the flush alone', async () => {
    const remote = fakeRemote();
    remote.queue.push({ content: 'older', updatedAt: '2026-03-04T13:00:00.000Z', queuedAt: T0 });
    const service = createScribbleService({ openStore: async () => memoryFile().store, remote });
    await service.saveScribble('latest', T0);
    expect(remote.queue).toEqual([{ content: 'latest', updatedAt: T0, queuedAt: T0 }]);
    expect(remote.calls).toEqual(['flush']);
  });

  it('queues silently without a sign-in', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const remote = fakeRemote();
    remote.flushScribbleMutations = vi.fn(async () => {
      throw new Error('No active Supabase session');
    });
    const service = createScribbleService({ openStore: async () => memoryFile().store, remote });
    await service.saveScribble('x', T0);
    expect(remote.queue).toHaveLength(1);
    expect(warn).not.toHaveBeenCalled();
  });

  it('makes no remote call while remote sync is suppressed', async () => {
    const remote = fakeRemote({ content: 'remote', updatedAt: T0 });
    remote.suppressed = true;
    const file = memoryFile({ content: 'local', updated_at: T0 });
    const service = createScribbleService({ openStore: async () => file.store, remote });
    expect((await service.loadScribble()).content).toBe('local');
    await service.saveScribble('x', T0);
    await service.flushScribbleQueue();
    const updates: unknown[] = [];
    await service.subscribeToScribble((update) => updates.push(update));
    expect(updates).toEqual([null]);
    expect(remote.calls).toEqual([]);
    expect(file.values.get('content')).toBe('x');
  });
});
