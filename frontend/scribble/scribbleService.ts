// Keeps the serialised scribble content in "scribble.json" and mirrors it to the hosted backend
// through the remote scribble adapter and its offline queue, which the sync layer links in.
import { openStore, type KeyValueStore } from '$shell/storeAdapter';
import {
  scribbleSyncLink,
  type ScribbleContentRecord,
  type ScribbleMutation,
  type ScribbleRemote,
} from './scribbleSyncLink';
import { mergeWorkspaces, parseScribbleWorkspace, serializeScribbleWorkspace } from './workspace';

export type { ScribbleContentRecord, ScribbleMutation, ScribbleRemote };

export const SCRIBBLE_STORE_FILE = 'scribble.json';
export const EPOCH_INSTANT = '1970-01-01T00:00:00.000Z';

export interface ScribbleService {
  loadScribble(): Promise<ScribbleContentRecord>;
  saveScribble(content: string, updatedAt?: string): Promise<void>;
  subscribeToScribble(
    callback: (update: ScribbleContentRecord | null) => void,
  ): Promise<() => unknown>;
  flushScribbleQueue(): Promise<void>;
  getPendingScribbleMutations(): Promise<ScribbleMutation[]>;
  /** True when "scribble.json" could not be read: it stays as it was and nothing is saved to it. */
  isLocalStoreUnreadable(): Promise<boolean>;
}

export interface ScribbleServiceDeps {
  openStore?: (name: string) => Promise<KeyValueStore>;
  /** The remote side, or how to find it at each call (the page's link is registered later). */
  remote?: ScribbleRemote | null | (() => ScribbleRemote | null);
  now?: () => Date;
}

/** A remote record we can use: text content and a readable time. */
export function isUsableRemoteRecord(record: unknown): record is ScribbleContentRecord {
  if (!record || typeof record !== 'object') return false;
  const { content, updatedAt } = record as Record<string, unknown>;
  return (
    typeof content === 'string' &&
    typeof updatedAt === 'string' &&
    !Number.isNaN(Date.parse(updatedAt))
  );
}

export function createScribbleService(deps: ScribbleServiceDeps = {}): ScribbleService {
  const open = deps.openStore ?? openStore;
  const remoteOf = deps.remote;
  const remoteNow = typeof remoteOf === 'function' ? remoteOf : () => remoteOf ?? null;
  const now = deps.now ?? (() => new Date());
  let file: Promise<KeyValueStore> | null = null;
  const localStore = () => (file ??= open(SCRIBBLE_STORE_FILE));

  async function readLocalScribble(): Promise<ScribbleContentRecord> {
    const store = await localStore();
    const [content, updatedAt] = await Promise.all([
      store.get<unknown>('content'),
      store.get<unknown>('updated_at'),
    ]);
    return {
      content: typeof content === 'string' ? content : '',
      updatedAt: typeof updatedAt === 'string' ? updatedAt : EPOCH_INSTANT,
    };
  }

  async function writeLocalScribble(content: string, updatedAt: string): Promise<void> {
    const store = await localStore();
    await store.set('content', content);
    await store.set('updated_at', updatedAt);
    await store.save();
  }

  async function hasQueuedEntry(remote: ScribbleRemote): Promise<boolean> {
    try {
      return (await remote.readScribbleMutationQueue()).length > 0;
    } catch {
      return false;
    }
  }

  /** Sends the content or, failing that, queues it; fails only when queuing fails. */
  async function pushOrQueue(
    remote: ScribbleRemote,
    content: string,
    updatedAt: string,
  ): Promise<void> {
    let queued = false;
    try {
      // An older entry still waiting gives way to this content first: sending it and then this
      // one would leave the remote row, and its echo, with the older text.
      queued = await remote.replaceQueuedScribble(content, updatedAt);
      await remote.flushScribbleMutations();
      if (!queued) await remote.upsertRemoteScribble(content, updatedAt);
    } catch (error) {
      if (!remote.isMissingSession(error)) {
        console.warn('Failed to sync scribble; queuing mutation for retry:', error);
      }
      // Already queued, merged with newer remote content where there was some.
      if (queued) return;
      try {
        await remote.enqueueScribbleMutation(content, updatedAt);
      } catch (queueError) {
        console.warn('[scribbleService] Failed to queue scribble mutation:', queueError);
        throw queueError;
      }
    }
  }

  return {
    async loadScribble() {
      const local = await readLocalScribble();
      const remote = remoteNow();
      if (!remote || remote.isSuppressed()) return local;
      try {
        await remote.flushScribbleMutations();
        const row = await remote.fetchRemoteScribble();
        if (!row) return local;
        if (!isUsableRemoteRecord(row)) {
          console.warn('[scribbleService] Ignoring remote scribble that is not readable:', row);
          return local;
        }
        if (await hasQueuedEntry(remote)) {
          // Local edits are still unsent: keep them beside the remote ones.
          const at = now().toISOString();
          const merged = serializeScribbleWorkspace(
            mergeWorkspaces(
              parseScribbleWorkspace(local.content, at).workspace,
              parseScribbleWorkspace(row.content, at).workspace,
            ),
          );
          await writeLocalScribble(merged, at);
          // The merged content is already in "scribble.json"; a failure to queue it was logged.
          await pushOrQueue(remote, merged, at).catch(() => {});
          return { content: merged, updatedAt: at };
        }
        await writeLocalScribble(row.content, row.updatedAt);
        return { content: row.content, updatedAt: row.updatedAt };
      } catch (error) {
        if (!remote.isMissingSession(error)) {
          console.warn('Failed to refresh scribble from Supabase:', error);
        }
        return local;
      }
    },

    async saveScribble(content, updatedAt = now().toISOString()) {
      await writeLocalScribble(content, updatedAt);
      const remote = remoteNow();
      if (!remote || remote.isSuppressed()) return;
      await pushOrQueue(remote, content, updatedAt);
    },

    async subscribeToScribble(callback) {
      const remote = remoteNow();
      if (!remote || remote.isSuppressed()) {
        callback(null);
        return () => {};
      }
      return remote.subscribeToRemoteScribble(callback);
    },

    async flushScribbleQueue() {
      const remote = remoteNow();
      if (!remote || remote.isSuppressed()) return;
      await remote.flushScribbleMutations();
    },

    async getPendingScribbleMutations() {
      const remote = remoteNow();
      if (!remote) return [];
      return remote.readScribbleMutationQueue();
    },

    async isLocalStoreUnreadable() {
      const store = (await localStore()) as KeyValueStore & { unreadable?: boolean };
      return store.unreadable === true;
    },
  };
}

/** The page's scribble service over "scribble.json" and the remote side the sync layer links. */
export const scribbleService: ScribbleService = createScribbleService({
  remote: () => scribbleSyncLink()?.remote ?? null,
});
