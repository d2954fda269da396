import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { writable } from 'svelte/store';
import {
  createScribbleStore,
  LEGACY_MIGRATED_KEY,
  LEGACY_PAGES_KEY,
  SCRIBBLE_REFRESH_EVENT,
  type ScribbleStore,
} from './scribbleWorkspaceStore';
import type { ScribbleContentRecord, ScribbleService } from './scribbleService';
import {
  createDefaultWorkspace,
  documentToText,
  INBOX_PAGE_ID,
  parseScribbleWorkspace,
  serializeScribbleWorkspace,
  type ScribbleWorkspace,
} from './workspace';

const T0 = '2026-03-04T14:00:00.000Z';

interface FakeService extends ScribbleService {
  saves: ScribbleContentRecord[];
  record: ScribbleContentRecord;
  remoteCallback: ((update: ScribbleContentRecord | null) => void) | null;
  subscribeCalls: number;
  unsubscribes: ReturnType<typeof vi.fn>[];
}

function fakeService(record: Partial<ScribbleContentRecord> = {}): FakeService {
  const service: FakeService = {
    saves: [],
    record: { content: '', updatedAt: '1970-01-01T00:00:00.000Z', ...record },
    remoteCallback: null,
    subscribeCalls: 0,
    unsubscribes: [],
    loadScribble: vi.fn(async () => service.record),
    saveScribble: vi.fn(async (content: string, updatedAt?: string) => {
      service.saves.push({ content, updatedAt: updatedAt ?? '' });
    }),
    subscribeToScribble: vi.fn(async (callback) => {
      service.subscribeCalls += 1;
      service.remoteCallback = callback;
      const stop = vi.fn();
      service.unsubscribes.push(stop);
      return stop;
    }),
    flushScribbleQueue: vi.fn(async () => {}),
    getPendingScribbleMutations: vi.fn(async () => []),
    isLocalStoreUnreadable: vi.fn(async () => false),
  };
  return service;
}

function memoryStorage(entries: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(entries));
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (key) => map.get(key) ?? null,
    key: (index) => [...map.keys()][index] ?? null,
    removeItem: (key) => void map.delete(key),
    setItem: (key, value) => void map.set(key, String(value)),
  };
}

function workspaceWith(text: string, at = T0): ScribbleWorkspace {
  const workspace = createDefaultWorkspace(at);
  const parsed = parseScribbleWorkspace(
    JSON.stringify({
      version: 1,
      activePageId: 'inbox',
      pages: [{ id: 'inbox', title: 'Inbox', content: text, createdAt: at, updatedAt: at }],
    }),
    at,
  ).workspace;
  return { ...workspace, pages: parsed.pages };
}

function inboxText(store: ScribbleStore): string {
  const inbox = store.current().pages.find((page) => page.id === INBOX_PAGE_ID)!;
  return documentToText(inbox.document);
}

async function loadedStore(
  service = fakeService({
    content: serializeScribbleWorkspace(createDefaultWorkspace(T0)),
    updatedAt: T0,
  }),
  extra: Partial<Parameters<typeof createScribbleStore>[0]> = {},
) {
  const store = createScribbleStore({
    service,
    legacyStorage: () => memoryStorage(),
    events: null,
    ...extra,
  });
  await store.loaded;
  await store.whenSaved();
  service.saves.length = 0;
  return { store, service };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(T0));
});
afterEach(() => {
  vi.useRealTimers();
});

describe('start-up load', () => {
  it('publishes and saves the default workspace at once for an empty store', async () => {
    const service = fakeService();
    const store = createScribbleStore({ service, legacyStorage: () => null, events: null });
    await store.loaded;
    await store.whenSaved();
    expect(service.saves).toHaveLength(1);
    expect(service.saves[0].updatedAt).toBe(T0);
    expect(parseScribbleWorkspace(service.saves[0].content).migrated).toBe(false);
    expect(store.current().pages.map((page) => page.id)).toEqual([INBOX_PAGE_ID]);
  });

  it('puts the inbox first in a current-form workspace without one and saves only later', async () => {
    const work = workspaceWith('notes');
    work.pages[0] = { ...work.pages[0], id: 'work', title: 'Work' };
    work.activePageId = 'work';
    const service = fakeService({ content: serializeScribbleWorkspace(work), updatedAt: T0 });
    const { store } = await loadedStore(service);
    expect(store.current().pages.map((page) => page.id)).toEqual(['inbox', 'work']);
    expect(store.current().activePageId).toBe('work');
    expect(service.saves).toHaveLength(0);
    store.setActivePage('inbox');
    await store.whenSaved();
    expect(service.saves).toHaveLength(1);
  });

  it('keeps unreadable stored content as inbox text and rewrites it in the current form', async () => {
    const service = fakeService({ content: 'shopping\n<img src=x>', updatedAt: T0 });
    const store = createScribbleStore({ service, legacyStorage: () => null, events: null });
    await store.loaded;
    await store.whenSaved();
    expect(inboxText(store)).toBe('shopping\n<img src=x>');
    expect(service.saves).toHaveLength(1);
    expect(parseScribbleWorkspace(service.saves[0].content).migrated).toBe(false);
  });

  it('merges the older copy, saves, and marks it migrated', async () => {
    const storage = memoryStorage({
      [LEGACY_PAGES_KEY]: JSON.stringify({
        activePageId: 'demo',
        pages: [{ id: 'demo', title: 'Demo', content: 'a\nb', updatedAt: T0 }],
      }),
    });
    const service = fakeService({
      content: serializeScribbleWorkspace(workspaceWith('mine')),
      updatedAt: T0,
    });
    const store = createScribbleStore({ service, legacyStorage: () => storage, events: null });
    const origins: string[] = [];
    store.subscribe(() => origins.push(store.lastChange.origin));
    await store.loaded;
    await store.whenSaved();
    expect(store.current().pages.map((page) => page.id)).toEqual(['inbox', 'demo']);
    expect(inboxText(store)).toBe('mine');
    expect(storage.getItem(LEGACY_MIGRATED_KEY)).toBe('true');
    expect(storage.getItem(LEGACY_PAGES_KEY)).toBeNull();
    expect(service.saves).toHaveLength(1);
    expect(JSON.parse(service.saves[0].content).pages[1].id).toBe('demo');
    expect(origins).toContain('legacy');
  });

  it('ignores the copy while the marker is set, and merges it on the refresh event', async () => {
    const copy = JSON.stringify({
      activePageId: 'demo',
      pages: [{ id: 'demo', title: 'Demo', content: 'x', updatedAt: T0 }],
    });
    const storage = memoryStorage({ [LEGACY_PAGES_KEY]: copy, [LEGACY_MIGRATED_KEY]: 'true' });
    const events = new EventTarget();
    const { store, service } = await loadedStore(undefined, {
      legacyStorage: () => storage,
      events,
    });
    expect(store.current().pages.map((page) => page.id)).toEqual(['inbox']);
    events.dispatchEvent(new Event(SCRIBBLE_REFRESH_EVENT));
    await store.whenSaved();
    expect(store.current().pages.map((page) => page.id)).toEqual(['inbox', 'demo']);
    expect(store.current().activePageId).toBe('demo');
    expect(storage.getItem(LEGACY_PAGES_KEY)).toBeNull();
    expect(service.saves).toHaveLength(1);
  });

  describe('the older copy stays until the merged pages are in the file', () => {
    const copy = JSON.stringify({
      activePageId: 'demo',
      pages: [{ id: 'demo', title: 'Demo', content: 'x', updatedAt: T0 }],
    });
    const cases: { name: string; spoil(service: FakeService): void }[] = [
      {
        name: 'the save fails',
        spoil: (service) => {
          service.saveScribble = vi.fn(async () => {
            throw new Error('could not queue');
          });
        },
      },
      {
        name: 'the file is out of reach, so the save went to memory',
        spoil: (service) => {
          service.isLocalStoreUnreadable = vi.fn(async () => true);
        },
      },
      {
        name: 'whether the file is in reach cannot be told',
        spoil: (service) => {
          service.isLocalStoreUnreadable = vi.fn(async () => {
            throw new Error('no store');
          });
        },
      },
    ];

    it.each(cases)('at start, when $name', async ({ spoil }) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const storage = memoryStorage({ [LEGACY_PAGES_KEY]: copy });
      const service = fakeService();
      spoil(service);
      const store = createScribbleStore({ service, legacyStorage: () => storage, events: null });
      await store.loaded;
      await store.whenSaved();
      expect(store.current().pages.map((page) => page.id)).toEqual(['inbox', 'demo']);
      expect(storage.getItem(LEGACY_PAGES_KEY)).toBe(copy);
      expect(storage.getItem(LEGACY_MIGRATED_KEY)).toBeNull();
    });

    it.each(cases)('on the refresh event, when $name', async ({ spoil }) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const storage = memoryStorage({ [LEGACY_PAGES_KEY]: copy, [LEGACY_MIGRATED_KEY]: 'true' });
      const events = new EventTarget();
      const { store, service } = await loadedStore(undefined, {
        legacyStorage: () => storage,
        events,
      });
      spoil(service);
      events.dispatchEvent(new Event(SCRIBBLE_REFRESH_EVENT));
      await store.whenSaved();
      expect(store.current().pages.map((page) => page.id)).toEqual(['inbox', 'demo']);
      expect(storage.getItem(LEGACY_PAGES_KEY)).toBe(copy);
    });

    it('a refresh event before the load ends merges the copy into the loaded content', async () => {
      const storage = memoryStorage({ [LEGACY_PAGES_KEY]: copy, [LEGACY_MIGRATED_KEY]: 'true' });
      const events = new EventTarget();
      const service = fakeService({
        content: serializeScribbleWorkspace(workspaceWith('mine')),
        updatedAt: T0,
      });
      const store = createScribbleStore({ service, legacyStorage: () => storage, events });
      events.dispatchEvent(new Event(SCRIBBLE_REFRESH_EVENT));
      await store.loaded;
      await store.whenSaved();
      expect(store.current().pages.map((page) => page.id)).toEqual(['inbox', 'demo']);
      expect(inboxText(store)).toBe('mine');
      expect(storage.getItem(LEGACY_PAGES_KEY)).toBeNull();
      expect(JSON.parse(service.saves.at(-1)!.content).pages[1].id).toBe('demo');
    });
  });

  describe('an older copy without an inbox page', () => {
    const EARLIER = '2026-03-01T08:00:00.000Z';
    const copy = JSON.stringify({
      activePageId: 'demo',
      pages: [{ id: 'demo', title: 'Demo', content: 'x', updatedAt: T0 }],
    });
    const service = () =>
      fakeService({
        content: serializeScribbleWorkspace(workspaceWith('buy milk\ncall Bo', EARLIER)),
        updatedAt: EARLIER,
      });

    it('leaves the inbox text at start', async () => {
      const storage = memoryStorage({ [LEGACY_PAGES_KEY]: copy });
      const saved = service();
      const store = createScribbleStore({
        service: saved,
        legacyStorage: () => storage,
        events: null,
      });
      await store.loaded;
      await store.whenSaved();
      expect(inboxText(store)).toBe('buy milk\ncall Bo');
      expect(store.current().pages.map((page) => page.id)).toEqual(['inbox', 'demo']);
      const written = parseScribbleWorkspace(saved.saves[0].content).workspace;
      expect(documentToText(written.pages[0].document)).toBe('buy milk\ncall Bo');
    });

    it('leaves the inbox text on the refresh event', async () => {
      const storage = memoryStorage({ [LEGACY_PAGES_KEY]: copy, [LEGACY_MIGRATED_KEY]: 'true' });
      const events = new EventTarget();
      const { store } = await loadedStore(service(), { legacyStorage: () => storage, events });
      events.dispatchEvent(new Event(SCRIBBLE_REFRESH_EVENT));
      await store.whenSaved();
      expect(inboxText(store)).toBe('buy milk\ncall Bo');
      expect(store.current().pages.map((page) => page.id)).toEqual(['inbox', 'demo']);
    });
  });

  it('falls back to the default workspace when loading fails, saving nothing', async () => {
    const service = fakeService();
    service.loadScribble = vi.fn(async () => {
      throw new Error('disk gone');
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = createScribbleStore({ service, legacyStorage: () => null, events: null });
    await store.loaded;
    expect(error).toHaveBeenCalledWith('Failed to load scribble content:', expect.any(Error));
    expect(service.saves).toHaveLength(0);
    store.addLines(['after']);
    await store.whenSaved();
    expect(service.saves).toHaveLength(1);
    error.mockRestore();
  });

  it('keeps a capture made before the load ended and saves it with the loaded content', async () => {
    const service = fakeService({
      content: serializeScribbleWorkspace(workspaceWith('stored')),
      updatedAt: T0,
    });
    let release!: () => void;
    service.loadScribble = vi.fn(
      () =>
        new Promise<ScribbleContentRecord>((resolve) => (release = () => resolve(service.record))),
    );
    const store = createScribbleStore({ service, legacyStorage: () => null, events: null });
    store.addLines(['early'], { position: 'start' });
    expect(inboxText(store)).toBe('early\n');
    expect(service.saves).toHaveLength(0);
    release();
    await store.loaded;
    await store.whenSaved();
    expect(inboxText(store)).toBe('early\nstored');
    expect(service.saves).toHaveLength(1);
    expect(documentToText(JSON.parse(service.saves[0].content).pages[0].document)).toBe(
      'early\nstored',
    );
  });

  it('reports a local store that cannot be read', async () => {
    const service = fakeService();
    service.isLocalStoreUnreadable = vi.fn(async () => true);
    const store = createScribbleStore({ service, legacyStorage: () => null, events: null });
    await store.loaded;
    let unsaved = false;
    store.unsaved.subscribe((value) => (unsaved = value));
    expect(unsaved).toBe(true);
  });
});

describe('operations', () => {
  it.each([
    {
      name: 'a line break joins into one blank; empty and blank texts are dropped',
      texts: ['a\nb', '', '   '],
      position: undefined,
      returned: ['a b'],
      inbox: 'old\na b',
    },
    {
      name: 'CRLF too, at the start',
      texts: ['x\r\ny', 'z'],
      position: 'start',
      returned: ['x y', 'z'],
      inbox: 'x y\nz\nold',
    },
  ] as const)('addLines: $name', async ({ texts, position, returned, inbox }) => {
    const { store } = await loadedStore(
      fakeService({ content: serializeScribbleWorkspace(workspaceWith('old')), updatedAt: T0 }),
    );
    const lines = store.addLines([...texts], { position });
    expect(lines.map((line) => line.text)).toEqual(returned);
    expect(lines.every((line) => line.ink === null && line.id !== '')).toBe(true);
    expect(inboxText(store)).toBe(inbox);
    expect(store.lastChange.origin).toBe('capture');
  });

  it('addLines into an empty inbox keeps the trailing empty line, and keeps any ink', async () => {
    const { store } = await loadedStore();
    const [line] = store.addLines(['first'], { position: 'start', ink: 'not-an-ink' });
    expect(line.ink).toBe('not-an-ink');
    expect(inboxText(store)).toBe('first\n');
  });

  it('addLines with only empty texts publishes and saves nothing', async () => {
    const { store, service } = await loadedStore();
    const seen = vi.fn();
    store.subscribe(seen);
    seen.mockClear();
    expect(store.addLines(['', '  ', '\n'])).toEqual([]);
    await store.whenSaved();
    expect(seen).not.toHaveBeenCalled();
    expect(service.saves).toHaveLength(0);
  });

  it('deletePage of the inbox empties it and moves its time', async () => {
    const { store } = await loadedStore(
      fakeService({
        content: serializeScribbleWorkspace(workspaceWith('a\nb', '2026-01-01T00:00:00.000Z')),
        updatedAt: T0,
      }),
    );
    const firstId = store.current().pages[0].document.lines[0].id;
    store.deletePage(INBOX_PAGE_ID);
    const inbox = store.current().pages[0];
    expect(documentToText(inbox.document)).toBe('');
    expect(inbox.document.lines[0].id).toBe(firstId);
    expect(inbox.updatedAt).toBe(T0);
  });

  it('deletePage of the inbox keeps its first line, not an empty one below it', async () => {
    const workspace = workspaceWith('a\n', '2026-01-01T00:00:00.000Z');
    const [first] = workspace.pages[0].document.lines;
    workspace.pages[0].document.lines[0] = { ...first, ink: 'ember' };
    const { store } = await loadedStore(
      fakeService({ content: serializeScribbleWorkspace(workspace), updatedAt: T0 }),
    );
    store.deletePage(INBOX_PAGE_ID);
    expect(store.current().pages[0].document.lines).toEqual([
      { id: first.id, text: '', ink: 'ember' },
    ]);
  });

  it('deletePage of the active other page makes the inbox active; an unknown id changes nothing', async () => {
    const { store, service } = await loadedStore();
    const { id } = store.createPage({ title: 'Work' });
    expect(store.current().activePageId).toBe(id);
    store.deletePage('nope');
    expect(store.current().pages).toHaveLength(2);
    store.deletePage(id);
    expect(store.current().pages.map((page) => page.id)).toEqual([INBOX_PAGE_ID]);
    expect(store.current().activePageId).toBe(INBOX_PAGE_ID);
    await store.whenSaved();
    expect(service.saves.length).toBeGreaterThan(0);
  });

  it.each([
    { title: '   ', makeActive: undefined, expected: 'Untitled', active: true },
    { title: '  Plans ', makeActive: false, expected: 'Plans', active: false },
    { title: undefined, makeActive: true, expected: 'Untitled', active: true },
  ])(
    'createPage title $title makeActive $makeActive',
    async ({ title, makeActive, expected, active }) => {
      const { store } = await loadedStore();
      const { id } = store.createPage({ title, makeActive });
      expect(store.current().pages[0]).toMatchObject({ id, title: expected, createdAt: T0 });
      expect(store.current().activePageId === id).toBe(active);
    },
  );

  it.each([
    { title: '  ', expected: 'Inbox' },
    { title: ' Ideas ', expected: 'Ideas' },
  ])('setPageTitle "$title" gives "$expected" and moves updatedAt', async ({ title, expected }) => {
    const { store } = await loadedStore(
      fakeService({
        content: serializeScribbleWorkspace(workspaceWith('', '2026-01-01T00:00:00.000Z')),
        updatedAt: T0,
      }),
    );
    store.setPageTitle(INBOX_PAGE_ID, title);
    expect(store.current().pages[0]).toMatchObject({ title: expected, updatedAt: T0 });
  });

  it('setPageText keeps line identity and marks the change as an edit', async () => {
    const { store } = await loadedStore(
      fakeService({ content: serializeScribbleWorkspace(workspaceWith('a\nb')), updatedAt: T0 }),
    );
    const [first] = store.current().pages[0].document.lines;
    store.setPageText(INBOX_PAGE_ID, 'a\nb\nc');
    expect(store.current().pages[0].document.lines[0].id).toBe(first.id);
    expect(store.lastChange.origin).toBe('edit');
  });

  it('setActivePage with an unknown id still publishes, unchanged', async () => {
    const { store, service } = await loadedStore();
    const before = store.current().activePageId;
    const revision = store.lastChange.revision;
    store.setActivePage('missing');
    expect(store.current().activePageId).toBe(before);
    expect(store.lastChange.revision).toBe(revision + 1);
    await store.whenSaved();
    expect(service.saves).toHaveLength(1);
  });
});

describe('saving', () => {
  it('lands saves in order under a slow store and coalesces the waiting ones', async () => {
    const service = fakeService({
      content: serializeScribbleWorkspace(workspaceWith('')),
      updatedAt: T0,
    });
    const { store } = await loadedStore(service);
    const started: string[] = [];
    const landed: string[] = [];
    const releases: (() => void)[] = [];
    service.saveScribble = vi.fn((content: string) => {
      const text = documentToText(JSON.parse(content).pages[0].document);
      started.push(text);
      return new Promise<void>((resolve) =>
        releases.push(() => {
          landed.push(text);
          resolve();
        }),
      );
    });
    store.setPageText(INBOX_PAGE_ID, 'one');
    store.setPageText(INBOX_PAGE_ID, 'two');
    store.setPageText(INBOX_PAGE_ID, 'three');
    await Promise.resolve();
    expect(started).toEqual(['one']);
    releases.shift()!();
    await vi.waitFor(() => expect(started).toEqual(['one', 'three']));
    releases.shift()!();
    await store.whenSaved();
    expect(landed).toEqual(['one', 'three']);
  });

  it('a failed save is logged and the next one still runs', async () => {
    const service = fakeService();
    const { store } = await loadedStore(service);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    service.saveScribble = vi
      .fn()
      .mockRejectedValueOnce(new Error('disk full'))
      .mockResolvedValue(undefined);
    store.addLines(['a']);
    await store.whenSaved();
    store.addLines(['b']);
    await store.whenSaved();
    expect(service.saveScribble).toHaveBeenCalledTimes(2);
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});

describe('remote content and sign-in', () => {
  async function signedIn() {
    const auth = writable({ status: 'loading' });
    const service = fakeService({
      content: serializeScribbleWorkspace(workspaceWith('local')),
      updatedAt: T0,
    });
    const store = createScribbleStore({ service, auth, legacyStorage: () => null, events: null });
    auth.set({ status: 'authenticated' });
    await store.loaded;
    await vi.waitFor(() => expect(service.remoteCallback).not.toBeNull());
    return { store, service, auth };
  }

  it('attaches after the load when sign-in came first, re-attaches and detaches', async () => {
    const { service, auth } = await signedIn();
    expect(service.subscribeCalls).toBe(1);
    auth.set({ status: 'authenticated' });
    await vi.waitFor(() => expect(service.subscribeCalls).toBe(2));
    expect(service.unsubscribes[0]).toHaveBeenCalled();
    auth.set({ status: 'signed-out' });
    await vi.waitFor(() => expect(service.unsubscribes[1]).toHaveBeenCalled());
  });

  it.each([
    { name: 'an equal time is ignored', updatedAt: T0, content: 'remote', adopted: false },
    {
      name: 'an earlier time is ignored',
      updatedAt: '2026-03-04T13:00:00.000Z',
      content: 'remote',
      adopted: false,
    },
    {
      name: 'a later time is adopted',
      updatedAt: '2026-03-04T14:00:01.000Z',
      content: 'remote',
      adopted: true,
    },
    {
      name: 'content that is not text is ignored',
      updatedAt: '2026-03-05T00:00:00.000Z',
      content: 42,
      adopted: false,
    },
    {
      name: 'a time that is no time is ignored',
      updatedAt: 'soon',
      content: 'remote',
      adopted: false,
    },
  ])('$name', async ({ updatedAt, content, adopted }) => {
    const { store, service } = await signedIn();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const remoteContent =
      typeof content === 'string'
        ? serializeScribbleWorkspace(workspaceWith(content, updatedAt))
        : content;
    service.remoteCallback!({ content: remoteContent, updatedAt } as ScribbleContentRecord);
    await store.whenSaved();
    expect(inboxText(store)).toBe(adopted ? 'remote' : 'local');
    expect(service.saves).toHaveLength(0);
    if (adopted) expect(store.lastChange.origin).toBe('remote');
    warn.mockRestore();
  });

  it('a deleted remote row is ignored', async () => {
    const { store, service } = await signedIn();
    service.remoteCallback!(null);
    expect(inboxText(store)).toBe('local');
  });

  it('the suppress flag skips exactly the adopted value; the next change saves everything', async () => {
    const { store, service } = await signedIn();
    const later = '2026-03-04T15:00:00.000Z';
    const seen: string[] = [];
    store.subscribe(() => seen.push(store.lastChange.origin));
    service.remoteCallback!({
      content: serializeScribbleWorkspace(workspaceWith('remote', later)),
      updatedAt: later,
    });
    store.addLines(['mine'], { position: 'start' });
    await store.whenSaved();
    expect(seen.slice(-2)).toEqual(['remote', 'capture']);
    expect(service.saves).toHaveLength(1);
    expect(documentToText(JSON.parse(service.saves[0].content).pages[0].document)).toBe(
      'mine\nremote',
    );
  });

  it('a failing subscription keeps the previous one', async () => {
    const { service, auth } = await signedIn();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    service.subscribeToScribble = vi.fn(async () => {
      throw new Error('socket closed');
    });
    auth.set({ status: 'authenticated' });
    await vi.waitFor(() =>
      expect(warn).toHaveBeenCalledWith(
        '[scribbleStore] Failed to attach realtime scribble listener:',
        expect.any(Error),
      ),
    );
    expect(service.unsubscribes[0]).not.toHaveBeenCalled();
    warn.mockRestore();
  });
});

describe('restoring a kept workspace', () => {
  it('replaces every page, keeps an inbox and saves the result', async () => {
    const { store, service } = await loadedStore();
    store.setPageText(INBOX_PAGE_ID, 'demo line');
    store.createPage({ title: 'Demo page' });
    await store.whenSaved();
    const kept = workspaceWith('my own line');
    store.restoreWorkspace(kept);
    await store.whenSaved();
    expect(inboxText(store)).toBe('my own line');
    expect(store.current().pages.map((page) => page.id)).toEqual([INBOX_PAGE_ID]);
    const saved = parseScribbleWorkspace(service.saves.at(-1)!.content, T0).workspace;
    expect(saved.pages.map((page) => documentToText(page.document))).toEqual(['my own line']);
  });

  it('adds the inbox when the kept workspace has none', async () => {
    const { store } = await loadedStore();
    store.restoreWorkspace({ ...workspaceWith('x'), pages: [], activePageId: '' });
    expect(store.current().pages.map((page) => page.id)).toEqual([INBOX_PAGE_ID]);
  });
});
