// Guest module for the shell's key-value store plug-in: one resource id per store file.
import { invoke } from '../core';

export interface StoreOptions {
  /** Write the file on its own after changes: false, true, or a debounce in milliseconds. */
  autoSave?: boolean | number;
}

interface GetAnswer {
  exists: boolean;
  value: unknown;
}

export class Store {
  constructor(readonly rid: number) {}

  private call<T>(command: string, extra: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:store|${command}`, { rid: this.rid, ...extra });
  }

  /** The stored value, or undefined for a missing key. */
  async get<T = unknown>(key: string): Promise<T | undefined> {
    const answer = await this.call<GetAnswer>('get', { key });
    return answer.exists ? (answer.value as T) : undefined;
  }
  set(key: string, value: unknown): Promise<void> {
    return this.call('set', { key, value: value === undefined ? null : value });
  }
  has(key: string): Promise<boolean> {
    return this.call('has', { key });
  }
  delete(key: string): Promise<boolean> {
    return this.call('delete', { key });
  }
  clear(): Promise<void> {
    return this.call('clear');
  }
  reset(): Promise<void> {
    return this.call('reset');
  }
  keys(): Promise<string[]> {
    return this.call('keys');
  }
  values<T = unknown>(): Promise<T[]> {
    return this.call('values');
  }
  entries<T = unknown>(): Promise<[string, T][]> {
    return this.call('entries');
  }
  length(): Promise<number> {
    return this.call('length');
  }
  reload(): Promise<void> {
    return this.call('reload');
  }
  save(): Promise<void> {
    return this.call('save');
  }
}

/** Loads (or creates) a store file by name; the shell keeps one resource per file. */
export async function load(path: string, options: StoreOptions = {}): Promise<Store> {
  return new Store(await invoke<number>('plugin:store|load', { path, options }));
}

/** The already-loaded store of that file, or null. */
export async function getStore(path: string): Promise<Store | null> {
  const rid = await invoke<number | null>('plugin:store|get_store', { path });
  return rid == null ? null : new Store(rid);
}
