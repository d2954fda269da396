// The page's one scribble workspace as an observable store: its operations, the start-up load
// with the merge of the older browser-local copy, saving every change once loaded (in order),
// and adopting newer remote content while signed in.
import type { Readable } from 'svelte/store';
import {
  applyTextToDocument,
  createDefaultWorkspace,
  createEmptyDocument,
  createId,
  DEFAULT_PAGE_TITLE,
  ensureInboxPage,
  INBOX_PAGE_ID,
  mergeWorkspaces,
  parseScribbleWorkspace,
  serializeScribbleWorkspace,
  type ScribbleLine,
  type ScribbleWorkspace,
} from './workspace';
import {
  EPOCH_INSTANT,
  isUsableRemoteRecord,
  type ScribbleContentRecord,
  type ScribbleService,
} from './scribbleService';

const TAG = '[scribbleStore]';
export const LEGACY_PAGES_KEY = 'scribble.pages.v2';
export const LEGACY_MIGRATED_KEY = 'scribble.pages.migrated.v1';
export const SCRIBBLE_REFRESH_EVENT = 'quorvel:scribble-pages-refresh';

/**
 * Where a published workspace came from, so that the editor can tell its own echo ("edit")
 * from content that changed under it.
 */
export type ScribbleChangeOrigin = 'initial' | 'load' | 'edit' | 'capture' | 'remote' | 'legacy';

export interface ScribbleChange {
  origin: ScribbleChangeOrigin;
  /** Grows by one with every publication. */
  revision: number;
}

export interface AddLinesOptions {
  ink?: string | null;
  position?: 'start' | 'end';
}

export interface CreatePageOptions {
  title?: string;
  makeActive?: boolean;
}

export interface ScribbleStore extends Readable<ScribbleWorkspace> {
  addLines(texts: string[], options?: AddLinesOptions): ScribbleLine[];
  setActivePage(pageId: string): void;
  setPageTitle(pageId: string, title: string): void;
  setPageText(pageId: string, text: string): void;
  createPage(options?: CreatePageOptions): { id: string };
  deletePage(pageId: string): void;
  /** Puts a whole workspace back (a kept copy), as a local change that is saved. */
  restoreWorkspace(copy: ScribbleWorkspace): void;
  /** The publication being delivered (or the last one): read it inside a subscriber. */
  readonly lastChange: ScribbleChange;
  current(): ScribbleWorkspace;
  /** Settles when the start-up load has ended. */
  readonly loaded: Promise<void>;
  /** Settles when every save started so far has ended. */
  whenSaved(): Promise<void>;
  /** True while "scribble.json" cannot be read, so changes live only in memory. */
  readonly unsaved: Readable<boolean>;
}

interface AuthValue {
  status: string;
}

export interface ScribbleStoreDeps {
  service: ScribbleService;
  auth?: Readable<AuthValue> | null;
  /** The web view's local storage, where the older copy lives; null when there is none. */
  legacyStorage?: () => Storage | null;
  /** Where "quorvel:scribble-pages-refresh" arrives. */
  events?: EventTarget | null;
  now?: () => Date;
}

function browserStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : (window.localStorage ?? null);
  } catch {
    return null;
  }
}

function flag<T>(initial: T): Readable<T> & { set(value: T): void } {
  let value = initial;
  const runs = new Set<(value: T) => void>();
  return {
    subscribe(run) {
      runs.add(run);
      run(value);
      return () => runs.delete(run);
    },
    set(next) {
      if (next === value) return;
      value = next;
      for (const run of [...runs]) run(value);
    },
  };
}

function cleanCapturedText(text: unknown): string {
  return typeof text === 'string' ? text.replace(/\r?\n/g, ' ').trim() : '';
}

export function createScribbleStore(deps: ScribbleStoreDeps): ScribbleStore {
  const { service } = deps;
  const now = deps.now ?? (() => new Date());
  const storage = deps.legacyStorage ?? browserStorage;
  const instant = () => now().toISOString();

  let workspace = createDefaultWorkspace(now());
  let change: ScribbleChange = { origin: 'initial', revision: 0 };
  const subscribers: ((value: ScribbleWorkspace) => void)[] = [];

  let loaded = false;
  let suppressNextSave = false;
  let lastLocalSaveTime = EPOCH_INSTANT;
  let remoteUnsubscribe: (() => unknown) | null = null;
  let attachPending = false;
  const unsaved = flag(false);
  const earlyCaptures: { lines: ScribbleLine[]; position: 'start' | 'end' }[] = [];

  // Saves run one after another; the ones waiting behind a running save collapse into the last.
  let saving: Promise<boolean> | null = null;
  let waiting: ScribbleContentRecord | null = null;
  let migrating: Promise<void> | null = null;

  /** Answers whether the last of the saves succeeded: it holds everything before it. */
  async function drainSaves(): Promise<boolean> {
    let saved = false;
    while (waiting) {
      const job = waiting;
      waiting = null;
      try {
        await service.saveScribble(job.content, job.updatedAt);
        saved = true;
      } catch (error) {
        saved = false;
        console.error(`${TAG} Failed to save scribble content:`, error);
      }
    }
    saving = null;
    return saved;
  }

  function requestSave(content: string, updatedAt: string): Promise<boolean> {
    waiting = { content, updatedAt };
    saving ??= drainSaves();
    return saving;
  }

  function publish(next: ScribbleWorkspace, origin: ScribbleChangeOrigin): void {
    workspace = next;
    change = { origin, revision: change.revision + 1 };
    for (const run of [...subscribers]) run(next);
  }

  function subscribe(run: (value: ScribbleWorkspace) => void): () => void {
    subscribers.push(run);
    run(workspace);
    return () => {
      const index = subscribers.indexOf(run);
      if (index !== -1) subscribers.splice(index, 1);
    };
  }

  // Saving on change: the store's own subscriber comes before every other.
  subscribe((value) => {
    if (!loaded) return;
    if (suppressNextSave) {
      suppressNextSave = false;
      return;
    }
    lastLocalSaveTime = instant();
    void requestSave(serializeScribbleWorkspace(value), lastLocalSaveTime);
  });

  function withInbox(): { base: ScribbleWorkspace; at: string } {
    const at = instant();
    return { base: ensureInboxPage(workspace, at), at };
  }

  function withLines(
    current: ScribbleWorkspace,
    added: ScribbleLine[],
    position: 'start' | 'end',
  ): ScribbleWorkspace {
    const at = instant();
    const base = ensureInboxPage(current, at);
    const pages = base.pages.map((page) => {
      if (page.id !== INBOX_PAGE_ID) return page;
      const lines =
        position === 'start'
          ? [...added, ...page.document.lines]
          : [...page.document.lines, ...added];
      return { ...page, document: { ...page.document, lines }, updatedAt: at };
    });
    return {
      ...base,
      pages,
      activePageId: base.activePageId === '' ? INBOX_PAGE_ID : base.activePageId,
    };
  }

  // Captures made before the load ended would vanish under the loaded content: they are
  // put into it again.
  function withEarlyCaptures(loadedWorkspace: ScribbleWorkspace): ScribbleWorkspace {
    return earlyCaptures.reduce(
      (current, capture) => withLines(current, capture.lines, capture.position),
      loadedWorkspace,
    );
  }

  function addLines(texts: string[], options: AddLinesOptions = {}): ScribbleLine[] {
    const ink = options.ink ?? null;
    const cleaned = (Array.isArray(texts) ? texts : []).map(cleanCapturedText).filter(Boolean);
    if (cleaned.length === 0) return [];
    const added: ScribbleLine[] = cleaned.map((text) => ({ id: createId('line'), text, ink }));
    const position = options.position === 'start' ? 'start' : 'end';
    if (!loaded) earlyCaptures.push({ lines: added, position });
    publish(withLines(workspace, added, position), 'capture');
    return added;
  }

  function setActivePage(pageId: string): void {
    const { base } = withInbox();
    const known = base.pages.some((page) => page.id === pageId);
    publish(known ? { ...base, activePageId: pageId } : base, 'edit');
  }

  function setPageTitle(pageId: string, title: string): void {
    const { base, at } = withInbox();
    const trimmed = typeof title === 'string' ? title.trim() : '';
    publish(
      {
        ...base,
        pages: base.pages.map((page) =>
          page.id === pageId ? { ...page, title: trimmed || page.title, updatedAt: at } : page,
        ),
      },
      'edit',
    );
  }

  function setPageText(pageId: string, text: string): void {
    const { base, at } = withInbox();
    publish(
      {
        ...base,
        pages: base.pages.map((page) =>
          page.id === pageId
            ? { ...page, document: applyTextToDocument(page.document, text ?? ''), updatedAt: at }
            : page,
        ),
      },
      'edit',
    );
  }

  function createPage(options: CreatePageOptions = {}): { id: string } {
    const { base, at } = withInbox();
    const id = createId('page');
    const title = (options.title ?? DEFAULT_PAGE_TITLE).trim() || DEFAULT_PAGE_TITLE;
    const page = { id, title, document: createEmptyDocument(), createdAt: at, updatedAt: at };
    publish(
      {
        ...base,
        pages: [page, ...base.pages],
        activePageId: options.makeActive === false ? base.activePageId : id,
      },
      'edit',
    );
    return { id };
  }

  function deletePage(pageId: string): void {
    const { base, at } = withInbox();
    if (pageId === INBOX_PAGE_ID) {
      publish(
        {
          ...base,
          pages: base.pages.map((page) =>
            page.id === INBOX_PAGE_ID
              ? { ...page, document: applyTextToDocument(page.document, ''), updatedAt: at }
              : page,
          ),
        },
        'edit',
      );
      return;
    }
    const pages = base.pages.filter((page) => page.id !== pageId);
    const activePageId =
      pages.length !== base.pages.length && base.activePageId === pageId
        ? INBOX_PAGE_ID
        : base.activePageId;
    publish({ ...base, pages, activePageId }, 'edit');
  }

  function restoreWorkspace(copy: ScribbleWorkspace): void {
    publish(ensureInboxPage(copy, now()), 'edit');
  }

  // The older browser-local copy.
  function readLegacyWorkspace(ignoreMigrationMarker = false): ScribbleWorkspace | null {
    try {
      const local = storage();
      if (!local) return null;
      if (!ignoreMigrationMarker && local.getItem(LEGACY_MIGRATED_KEY) === 'true') return null;
      const raw = local.getItem(LEGACY_PAGES_KEY);
      if (!raw) return null;
      return parseScribbleWorkspace(raw, now()).workspace;
    } catch {
      return null;
    }
  }

  function markLegacyMigrated(): void {
    try {
      const local = storage();
      local?.setItem(LEGACY_MIGRATED_KEY, 'true');
      local?.removeItem(LEGACY_PAGES_KEY);
    } catch {
      // The copy stays; merging it again changes nothing newer.
    }
  }

  /** True when the save reached "scribble.json" rather than only the memory standing in for it. */
  async function reachedFile(save: Promise<boolean> | null): Promise<boolean> {
    if (!save || !(await save)) return false;
    try {
      return !(await service.isLocalStoreUnreadable());
    } catch {
      return false;
    }
  }

  /** The copy goes only once the workspace it was merged into is in the file. */
  function markMigratedOnceSaved(save: Promise<boolean> | null): Promise<void> {
    const step = reachedFile(save).then((saved) => {
      if (saved) markLegacyMigrated();
    });
    migrating = step;
    return step;
  }

  function onRefreshRequest(): void {
    // Merged before the load ends, the copy would vanish under the loaded content.
    if (!loaded) {
      void loadedPromise.then(onRefreshRequest);
      return;
    }
    const copy = readLegacyWorkspace(true);
    if (!copy) return;
    publish(mergeWorkspaces(workspace, copy, now()), 'legacy');
    void markMigratedOnceSaved(saving);
  }

  // Remote content.
  function onRemoteUpdate(update: ScribbleContentRecord | null): void {
    if (update === null || update === undefined) return;
    if (!isUsableRemoteRecord(update)) {
      console.warn(`${TAG} Ignoring remote scribble update that is not readable:`, update);
      return;
    }
    const theirs = Date.parse(update.updatedAt);
    const mine = Date.parse(lastLocalSaveTime);
    if (!Number.isNaN(mine) && theirs <= mine) return;
    suppressNextSave = true;
    try {
      const adopted = ensureInboxPage(parseScribbleWorkspace(update.content, now()).workspace);
      lastLocalSaveTime = update.updatedAt;
      publish(adopted, 'remote');
    } finally {
      suppressNextSave = false;
    }
  }

  async function attachRemoteListener(): Promise<void> {
    try {
      const unsubscribe = await service.subscribeToScribble(onRemoteUpdate);
      const previous = remoteUnsubscribe;
      remoteUnsubscribe = unsubscribe;
      if (previous) await previous();
    } catch (error) {
      console.warn(`${TAG} Failed to attach realtime scribble listener:`, error);
    }
  }

  function detachRemoteListener(): void {
    const previous = remoteUnsubscribe;
    remoteUnsubscribe = null;
    attachPending = false;
    if (previous) {
      Promise.resolve()
        .then(() => previous())
        .catch((error: unknown) => console.warn(`${TAG} Failed to detach listener:`, error));
    }
  }

  async function loadScribbleWorkspace(): Promise<void> {
    try {
      const record = await service.loadScribble();
      const parsed = parseScribbleWorkspace(record.content, now());
      let loadedWorkspace = ensureInboxPage(parsed.workspace, now());
      const copy = readLegacyWorkspace();
      if (copy) loadedWorkspace = mergeWorkspaces(loadedWorkspace, copy, now());
      const captured = earlyCaptures.length > 0;
      loadedWorkspace = withEarlyCaptures(loadedWorkspace);
      publish(loadedWorkspace, copy ? 'legacy' : 'load');
      lastLocalSaveTime = record.updatedAt;
      if (parsed.migrated || copy || captured) {
        lastLocalSaveTime = instant();
        const save = requestSave(serializeScribbleWorkspace(loadedWorkspace), lastLocalSaveTime);
        if (copy) await markMigratedOnceSaved(save);
        else await save;
      }
    } catch (error) {
      console.error('Failed to load scribble content:', error);
      publish(withEarlyCaptures(createDefaultWorkspace(now())), 'load');
      lastLocalSaveTime = instant();
    } finally {
      loaded = true;
      earlyCaptures.length = 0;
      if (attachPending) {
        attachPending = false;
        void attachRemoteListener();
      }
    }
    try {
      unsaved.set(await service.isLocalStoreUnreadable());
    } catch {
      // Nothing more to tell the user.
    }
  }

  deps.events?.addEventListener(SCRIBBLE_REFRESH_EVENT, onRefreshRequest);

  const loadedPromise = loadScribbleWorkspace();

  deps.auth?.subscribe((value) => {
    if (value?.status === 'authenticated') {
      if (loaded) void attachRemoteListener();
      else attachPending = true;
    } else {
      detachRemoteListener();
    }
  });

  return {
    subscribe,
    addLines,
    setActivePage,
    setPageTitle,
    setPageText,
    createPage,
    deletePage,
    restoreWorkspace,
    get lastChange() {
      return change;
    },
    current: () => workspace,
    loaded: loadedPromise,
    whenSaved: async () => {
      while (saving) await saving;
      await migrating;
    },
    unsaved: { subscribe: unsaved.subscribe },
  };
}
