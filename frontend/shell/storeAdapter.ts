// One key-value store per file name: the shell's store plug-in (mirrored in memory) inside the
// desktop shell, one local-storage entry per file in a plain browser, memory otherwise.
import { isRuntimeNotReadyError, isShellRuntime } from './shellBridge';
import { findGlobalApi, findInternals } from './runtime/internals';

const TAG = '[storeAdapter]';
export const BROWSER_STORE_PREFIX = 'quorvel:';

export interface KeyValueStore {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  save(): Promise<void>;
  /**
   * True when the file is out of reach (it could not be read, or the plug-in failed since): it is
   * left as it was and this store lives in memory.
   */
  readonly unreadable?: boolean;
}

/** What the adapter needs of one store file in the plug-in. */
export interface PluginStoreFile {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  save(): Promise<void>;
}

export interface StorePlugin {
  load(name: string): Promise<PluginStoreFile>;
}

/** Replaceable in tests to simulate a plug-in guest module that fails to load. */
export const storeModuleLoader = {
  load: () => import('./runtime/plugins/store'),
};

const stores = new Map<string, Promise<KeyValueStore>>();

function createMemoryStore(): KeyValueStore {
  const values = new Map<string, unknown>();
  return {
    async get<T>(key: string) {
      return values.get(key) as T | undefined;
    },
    async set(key, value) {
      values.set(key, value);
    },
    async delete(key) {
      return values.delete(key);
    },
    async save() {},
  };
}

function localStorageOrNull(): Storage | null {
  if (typeof window === 'undefined') return null;
  try {
    return window.localStorage ?? null;
  } catch {
    return null;
  }
}

/**
 * One local-storage entry holding the JSON object of all keys of one store file. An entry that
 * does not read as such an object is never overwritten: the store then runs from memory.
 */
export function openBrowserStore(name: string): KeyValueStore | undefined {
  const storage = localStorageOrNull();
  if (!storage) return undefined;
  const entryKey = BROWSER_STORE_PREFIX + name;
  try {
    let data: Record<string, unknown> = {};
    let unreadable = false;
    const raw = storage.getItem(entryKey);
    if (raw) {
      try {
        const parsed: unknown = JSON.parse(raw);
        if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
          data = parsed as Record<string, unknown>;
        } else {
          throw new Error('not an object');
        }
      } catch {
        unreadable = true;
        console.warn(
          `${TAG} Corrupt localStorage entry for ${entryKey}, keeping it untouched; changes stay in memory.`,
        );
      }
    }
    const persist = () => {
      if (unreadable) return;
      try {
        storage.setItem(entryKey, JSON.stringify(data));
      } catch (error) {
        console.warn(`${TAG} Failed to persist ${entryKey} to localStorage:`, error);
      }
    };
    return {
      unreadable,
      async get<T>(key: string) {
        return (Object.hasOwn(data, key) ? data[key] : undefined) as T | undefined;
      },
      async set(key, value) {
        data = { ...data, [key]: value };
        persist();
      },
      async delete(key) {
        if (!Object.hasOwn(data, key)) return false;
        const next = { ...data };
        delete next[key];
        data = next;
        persist();
        return true;
      },
      async save() {
        persist();
      },
    };
  } catch (error) {
    console.warn(`${TAG} Falling back to in-memory store for browser:`, error);
    return undefined;
  }
}

function injectedStorePlugin(): StorePlugin | undefined {
  const candidate = findInternals()?.plugins?.store ?? findGlobalApi()?.store;
  if (candidate && typeof (candidate as StorePlugin).load === 'function') {
    return candidate as StorePlugin;
  }
  return undefined;
}

export async function loadStorePlugin(): Promise<StorePlugin | undefined> {
  try {
    const module = await storeModuleLoader.load();
    return { load: (name) => module.load(name) };
  } catch (error) {
    if (!isRuntimeNotReadyError(error)) {
      console.error(`${TAG} Failed to load store plugin via import`, error);
    }
    return injectedStorePlugin();
  }
}

/** Wraps a plug-in file so that its first failure turns the store into its memory mirror for good. */
function createShellStore(
  name: string,
  file: PluginStoreFile,
  mirror: KeyValueStore,
): KeyValueStore {
  let failed = false;
  async function guard<T>(step: () => Promise<T>, fallback: () => Promise<T>): Promise<T> {
    if (failed) return fallback();
    try {
      return await step();
    } catch (error) {
      failed = true;
      if (isRuntimeNotReadyError(error)) {
        console.warn(`${TAG} Plugin store not ready for ${name}, falling back to memory store.`);
      } else {
        console.error(`${TAG} Plugin store error for ${name}:`, error);
      }
      return fallback();
    }
  }
  return {
    get unreadable() {
      return failed;
    },
    get<T>(key: string) {
      return guard<T | undefined>(
        async () => {
          const value = await file.get(key);
          if (value !== undefined) await mirror.set(key, value);
          return value as T | undefined;
        },
        () => mirror.get<T>(key),
      );
    },
    async set(key, value) {
      await mirror.set(key, value);
      await guard(
        () => file.set(key, value),
        async () => {},
      );
    },
    async delete(key) {
      await mirror.delete(key);
      return guard(
        () => file.delete(key),
        async () => false,
      );
    },
    save() {
      return guard(
        () => file.save(),
        async () => {},
      );
    },
  };
}

/** The store of one file name; every caller gets the same object, also while it opens. */
export function openStore(name: string): Promise<KeyValueStore> {
  let store = stores.get(name);
  if (!store) {
    store = createStore(name);
    stores.set(name, store);
  }
  return store;
}

/** Never rejects: whatever fails, the memory store stands in. */
async function createStore(name: string): Promise<KeyValueStore> {
  const mirror = createMemoryStore();
  if (!isShellRuntime()) return openBrowserStore(name) ?? mirror;
  try {
    const plugin = await loadStorePlugin();
    if (!plugin) {
      console.warn(`${TAG} Store plugin not available for ${name}, using memory store.`);
      return mirror;
    }
    return createShellStore(name, await plugin.load(name), mirror);
  } catch (error) {
    // The file stays as it is on disk; nothing of this run reaches it.
    console.error(`${TAG} Falling back to memory store for ${name}:`, error);
    return { ...mirror, unreadable: true };
  }
}

/** The adapter as one object, for modules that take it as a dependency. */
export const storeAdapter = { openStore };
