import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { KeyValueStore } from '$shell/storeAdapter';
import { createScribbleService, type ScribbleRemote } from '$scribble/scribbleService';
import {
  createDefaultWorkspace,
  documentToText,
  parseScribbleWorkspace,
  serializeScribbleWorkspace,
  documentFromText,
} from '$scribble/workspace';

const remote = vi.hoisted(() => ({
  row: null as { content: string; updatedAt: string } | null,
  upserts: [] as { content: string; updatedAt: string }[],
  failure: null as Error | null,
  gate: null as Promise<void> | null,
}));

vi.mock('./supabaseScribbleAdapter', () => ({
  fetchRemoteScribble: async () => remote.row,
  upsertRemoteScribble: async (content: string, updatedAt: string) => {
    if (remote.gate) await remote.gate;
    if (remote.failure) throw remote.failure;
    remote.upserts.push({ content, updatedAt });
  },
}));

const queue = await import('./scribbleSyncQueue');
const {
  enqueueScribbleMutation,
  flushScribbleMutations,
  readScribbleMutationQueue,
  writeScribbleMutationQueue,
} = queue;
const adapter = await import('./supabaseScribbleAdapter');

function workspaceText(pageId: string, text: string, updatedAt: string): string {
  const workspace = createDefaultWorkspace('2026-01-01T00:00:00.000Z');
  workspace.pages.push({
    id: pageId,
    title: pageId,
    document: documentFromText(text),
    createdAt: updatedAt,
    updatedAt,
  });
  return serializeScribbleWorkspace(workspace);
}

beforeEach(async () => {
  remote.row = null;
  remote.upserts = [];
  remote.failure = null;
  remote.gate = null;
  await writeScribbleMutationQueue([]);
});
afterEach(() => vi.restoreAllMocks());

describe('scribble queue', () => {
  it('keeps only the latest of two failed saves', async () => {
    await enqueueScribbleMutation('first', '2026-01-01T00:00:00.000Z');
    await enqueueScribbleMutation('second', '2026-01-02T00:00:00.000Z');
    const entries = await readScribbleMutationQueue();
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({ content: 'second', updatedAt: '2026-01-02T00:00:00.000Z' });
    expect(Object.keys(entries[0])).toEqual(['content', 'updatedAt', 'queuedAt']);
  });

  it('keeps the entry when the upsert fails and sends it on the next flush', async () => {
    await enqueueScribbleMutation('note', '2026-01-01T00:00:00.000Z');
    remote.failure = new Error('offline');
    await expect(flushScribbleMutations()).rejects.toThrow('offline');
    expect(await readScribbleMutationQueue()).toHaveLength(1);
    remote.failure = null;
    await flushScribbleMutations();
    expect(remote.upserts).toEqual([{ content: 'note', updatedAt: '2026-01-01T00:00:00.000Z' }]);
    expect(await readScribbleMutationQueue()).toEqual([]);
  });

  it('merges with newer remote content instead of overwriting it', async () => {
    const local = workspaceText('mine', 'offline line', '2026-01-01T10:00:00.000Z');
    remote.row = {
      content: workspaceText('theirs', 'remote line', '2026-01-01T12:00:00.000Z'),
      updatedAt: '2026-01-01T12:00:00.000Z',
    };
    await enqueueScribbleMutation(local, '2026-01-01T10:00:00.000Z');
    await flushScribbleMutations();
    expect(remote.upserts).toHaveLength(1);
    const merged = parseScribbleWorkspace(remote.upserts[0].content).workspace;
    expect(merged.pages.map((page) => page.id).sort()).toEqual(['inbox', 'mine', 'theirs']);
    expect(Date.parse(remote.upserts[0].updatedAt)).toBeGreaterThan(
      Date.parse('2026-01-01T12:00:00.000Z'),
    );
  });

  it('sends its own content as it is when the remote row is older', async () => {
    remote.row = { content: 'old', updatedAt: '2025-12-31T00:00:00.000Z' };
    await enqueueScribbleMutation('newer', '2026-01-01T00:00:00.000Z');
    await flushScribbleMutations();
    expect(remote.upserts).toEqual([{ content: 'newer', updatedAt: '2026-01-01T00:00:00.000Z' }]);
  });

  it('keeps content queued while a flush runs; a second flush waits and sends it', async () => {
    await enqueueScribbleMutation('one', '2026-01-01T00:00:00.000Z');
    let release!: () => void;
    remote.gate = new Promise<void>((resolve) => (release = resolve));
    const first = flushScribbleMutations();
    await new Promise((resolve) => setTimeout(resolve, 10));
    await enqueueScribbleMutation('two', '2026-01-02T00:00:00.000Z');
    const second = flushScribbleMutations();
    remote.gate = null;
    release();
    await Promise.all([first, second]);
    expect(remote.upserts.map((upsert) => upsert.content)).toEqual(['one', 'two']);
    expect(await readScribbleMutationQueue()).toEqual([]);
  });
});

describe('a save while an older entry waits', () => {
  function linkedService() {
    const values = new Map<string, unknown>();
    const file: KeyValueStore = {
      get: async <T>(key: string) => values.get(key) as T | undefined,
      set: async (key, value) => void values.set(key, value),
      delete: async (key) => values.delete(key),
      save: async () => {},
    };
    const remote: ScribbleRemote = {
      ...queue,
      fetchRemoteScribble: adapter.fetchRemoteScribble,
      upsertRemoteScribble: adapter.upsertRemoteScribble,
      subscribeToRemoteScribble: async () => () => {},
      isSuppressed: () => false,
      isMissingSession: () => false,
    };
    return createScribbleService({ openStore: async () => file, remote });
  }
  const pageText = (content: string, id: string) => {
    const page = parseScribbleWorkspace(content).workspace.pages.find((entry) => entry.id === id);
    return page ? documentToText(page.document) : undefined;
  };
  const T1 = '2026-01-01T10:00:00.000Z';
  const T2 = '2026-01-01T12:00:00.000Z';
  const T3 = '2026-01-01T13:00:00.000Z';

  it('sends the latest text merged with newer remote content, and nothing older after it', async () => {
    await enqueueScribbleMutation(workspaceText('mine', 'first', T1), T1);
    remote.row = { content: workspaceText('theirs', 'remote line', T2), updatedAt: T2 };
    await linkedService().saveScribble(workspaceText('mine', 'first\nlater typing', T3), T3);

    expect(remote.upserts.length).toBeGreaterThan(0);
    for (const upsert of remote.upserts) {
      expect(pageText(upsert.content, 'mine')).toBe('first\nlater typing');
    }
    const last = remote.upserts[remote.upserts.length - 1];
    expect(pageText(last.content, 'theirs')).toBe('remote line');
    // Later than the save, so the saving device adopts the merged content when it comes back.
    expect(Date.parse(last.updatedAt)).toBeGreaterThan(Date.parse(T3));
    expect(await readScribbleMutationQueue()).toEqual([]);
  });

  it('keeps the latest text queued, merged, when sending fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await enqueueScribbleMutation(workspaceText('mine', 'first', T1), T1);
    remote.row = { content: workspaceText('theirs', 'remote line', T2), updatedAt: T2 };
    remote.failure = new Error('offline');
    await linkedService().saveScribble(workspaceText('mine', 'first\nlater typing', T3), T3);

    const entries = await readScribbleMutationQueue();
    expect(entries).toHaveLength(1);
    expect(pageText(entries[0].content, 'mine')).toBe('first\nlater typing');
    expect(pageText(entries[0].content, 'theirs')).toBe('remote line');
    remote.failure = null;
    await flushScribbleMutations();
    expect(pageText(remote.upserts[0].content, 'theirs')).toBe('remote line');
  });

  it('sends the latest text as it is when the remote row is older than the waiting entry', async () => {
    await enqueueScribbleMutation(workspaceText('mine', 'first', T2), T2);
    remote.row = { content: workspaceText('theirs', 'remote line', T1), updatedAt: T1 };
    const latest = workspaceText('mine', 'first\nlater typing', T3);
    await linkedService().saveScribble(latest, T3);
    expect(remote.upserts).toEqual([{ content: latest, updatedAt: T3 }]);
    expect(await readScribbleMutationQueue()).toEqual([]);
  });
});
