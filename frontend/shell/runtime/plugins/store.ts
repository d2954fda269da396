// Guest module for the shell's key-value store plug-in: one resource id per store file.
import { invoke } from '../core';
import type { StoreOptions } from '../../nativeCommands';

export type { StoreOptions } from '../../nativeCommands';

export class Store {
  constructor(readonly rid: number) {}

  /** The stored value, or undefined for a missing key. */
  async get<T = unknown>(key: string): Promise<T | undefined> {
    const answer = await invoke('plugin:store|get', { rid: this.rid, key });
    return answer.exists ? (answer.value as T) : undefined;
  }
  set(key: string, value: unknown): Promise<void> {
    return invoke('plugin:store|set', {
      rid: this.rid,
      key,
      value: value === undefined ? null : value,
    });
  }
  has(key: string): Promise<boolean> {
    return invoke('plugin:store|has', { rid: this.rid, key });
  }
  delete(key: string): Promise<boolean> {
    return invoke('plugin:store|delete', { rid: this.rid, key });
  }
  clear(): Promise<void> {
    return invoke('plugin:store|clear', { rid: this.rid });
  }
  reset(): Promise<void> {
    return invoke('plugin:store|reset', { rid: this.rid });
  }
  keys(): Promise<string[]> {
    return invoke('plugin:store|keys', { rid: this.rid });
  }
  async values<T = unknown>(): Promise<T[]> {
    return (await invoke('plugin:store|values', { rid: this.rid })) as T[];
  }
  async entries<T = unknown>(): Promise<[string, T][]> {
    return (await invoke('plugin:store|entries', { rid: this.rid })) as [string, T][];
  }
  length(): Promise<number> {
    return invoke('plugin:store|length', { rid: this.rid });
  }
  reload(): Promise<void> {
    return invoke('plugin:store|reload', { rid: this.rid });
  }
  save(): Promise<void> {
    return invoke('plugin:store|save', { rid: this.rid });
  }
}

/** Loads (or creates) a store file by name; the shell keeps one resource per file. */
export async function load(path: string, options: StoreOptions = {}): Promise<Store> {
  return new Store(await invoke('plugin:store|load', { path, options }));
}

/** The already-loaded store of that file, or null. */
export async function getStore(path: string): Promise<Store | null> {
  const rid = await invoke('plugin:store|get_store', { path });
  return rid == null ? null : new Store(rid);
}
