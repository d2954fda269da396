import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeStorePlugin, installFakeShell, type FakeShell } from './testing/fakeShell';

type Adapter = typeof import('./storeAdapter');

let adapter: Adapter;
let shell: FakeShell | null = null;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  adapter = await import('./storeAdapter');
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  vi.restoreAllMocks();
});

describe('in a plain browser', () => {
  it('keeps one local-storage entry per store file', async () => {
    const store = await adapter.openStore('settings.json');
    await store.set('settings', { theme: 'dark' });
    await store.set('other', 1);
    expect(JSON.parse(localStorage.getItem('quorvel:settings.json')!)).toEqual({
      settings: { theme: 'dark' },
      other: 1,
    });
    await expect(store.delete('other')).resolves.toBe(true);
    await expect(store.delete('other')).resolves.toBe(false);
    expect(JSON.parse(localStorage.getItem('quorvel:settings.json')!)).toEqual({
      settings: { theme: 'dark' },
    });
  });

  it('reads what an earlier page wrote and answers the same object for a name', async () => {
    localStorage.setItem('quorvel:web-tasks.json', JSON.stringify({ tasks: [{ id: 'a' }] }));
    const store = await adapter.openStore('web-tasks.json');
    await expect(store.get('tasks')).resolves.toEqual([{ id: 'a' }]);
    await expect(store.get('missing')).resolves.toBeUndefined();
    expect(await adapter.openStore('web-tasks.json')).toBe(store);
  });

  it.each(['{not json', '[1,2]', '"text"'])(
    'keeps a corrupt entry %s untouched, runs from memory and names it in the warning',
    async (raw) => {
      localStorage.setItem('quorvel:settings.json', raw);
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      const store = await adapter.openStore('settings.json');
      await expect(store.get('settings')).resolves.toBeUndefined();
      expect(warn).toHaveBeenCalledWith(
        '[storeAdapter] Corrupt localStorage entry for quorvel:settings.json, keeping it untouched; changes stay in memory.',
      );
      expect(store.unreadable).toBe(true);
      await store.set('settings', { theme: 'dark' });
      await store.save();
      await expect(store.get('settings')).resolves.toEqual({ theme: 'dark' });
      expect(localStorage.getItem('quorvel:settings.json')).toBe(raw);
    },
  );

  it('keeps a value in memory when local storage refuses the write', async () => {
    const store = await adapter.openStore('scribble.json');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    await store.set('content', 'long text');
    await expect(store.get('content')).resolves.toBe('long text');
    expect(warn.mock.calls[0][0]).toBe(
      '[storeAdapter] Failed to persist quorvel:scribble.json to localStorage:',
    );
  });
});

describe('without a shell or local storage', () => {
  it('keeps values in memory', async () => {
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    const store = await adapter.openStore('auth.json');
    await store.set('session', { token: 't' });
    await expect(store.get('session')).resolves.toEqual({ token: 't' });
    await expect(store.delete('session')).resolves.toBe(true);
    await expect(store.get('session')).resolves.toBeUndefined();
  });
});

describe('inside the shell', () => {
  it('reads and writes the plug-in file', async () => {
    const plugin = fakeStorePlugin({ 'settings.json': { settings: { scale: 'large' } } });
    shell = installFakeShell(plugin.handlers);
    const store = await adapter.openStore('settings.json');
    await expect(store.get('settings')).resolves.toEqual({ scale: 'large' });
    await expect(store.get('nothing')).resolves.toBeUndefined();
    await store.set('settings', { scale: 'small' });
    await store.save();
    expect(plugin.files['settings.json']).toEqual({ settings: { scale: 'small' } });
    expect(shell.callsOf('plugin:store|load')).toEqual([{ path: 'settings.json', options: {} }]);
    expect(shell.callsOf('plugin:store|save')).toHaveLength(1);
    expect(localStorage.length).toBe(0);
  });

  it('opens one store for concurrent first callers', async () => {
    const plugin = fakeStorePlugin();
    shell = installFakeShell(plugin.handlers);
    const [first, second] = await Promise.all([
      adapter.openStore('settings.json'),
      adapter.openStore('settings.json'),
    ]);
    expect(second).toBe(first);
    expect(shell.callsOf('plugin:store|load')).toHaveLength(1);
  });

  it('turns into its memory mirror for good after the first plug-in failure', async () => {
    const plugin = fakeStorePlugin({ 'settings.json': { kept: 'from file' } });
    shell = installFakeShell(plugin.handlers);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = await adapter.openStore('settings.json');
    await expect(store.get('kept')).resolves.toBe('from file');
    expect(store.unreadable).toBe(false);
    plugin.state.failing = true;
    await store.set('settings', { theme: 'fog' });
    expect(store.unreadable).toBe(true);
    const callsAfterFailure = shell.calls.length;
    plugin.state.failing = false;

    await expect(store.get('settings')).resolves.toEqual({ theme: 'fog' });
    await expect(store.get('kept')).resolves.toBe('from file');
    await store.save();
    await expect(store.delete('settings')).resolves.toBe(false);
    expect(shell.calls.length).toBe(callsAfterFailure);
    expect(error).toHaveBeenCalledWith(
      '[storeAdapter] Plugin store error for settings.json:',
      'store write failed',
    );
  });

  it('warns instead of erroring when the plug-in is only not ready', async () => {
    const plugin = fakeStorePlugin();
    shell = installFakeShell(plugin.handlers);
    const store = await adapter.openStore('scribble.json');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    plugin.handlers['plugin:store|get'] = () => {
      throw 'x';
    };
    vi.spyOn(shell.internals, 'invoke').mockRejectedValueOnce(
      new Error('Quorvel runtime is not initialized'),
    );
    await expect(store.get('content')).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      '[storeAdapter] Plugin store not ready for scribble.json, falling back to memory store.',
    );
  });

  it('uses memory when loading the file fails', async () => {
    shell = installFakeShell({
      'plugin:store|load': () => {
        throw 'failed to read store file';
      },
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = await adapter.openStore('auth.json');
    await store.set('k', 1);
    await store.save();
    await expect(store.get('k')).resolves.toBe(1);
    expect(store.unreadable).toBe(true);
    expect(shell.callsOf('plugin:store|set')).toEqual([]);
    expect(shell.callsOf('plugin:store|save')).toEqual([]);
    expect(error).toHaveBeenCalledWith(
      '[storeAdapter] Falling back to memory store for auth.json:',
      'failed to read store file',
    );
  });

  it('uses memory when the plug-in module cannot be loaded and none is injected', async () => {
    shell = installFakeShell();
    vi.spyOn(adapter.storeModuleLoader, 'load').mockRejectedValue(new Error('no module'));
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = await adapter.openStore('task-mutations.json');
    await store.set('mutations', []);
    await expect(store.get('mutations')).resolves.toEqual([]);
    expect(error.mock.calls[0][0]).toBe('[storeAdapter] Failed to load store plugin via import');
    expect(warn).toHaveBeenCalledWith(
      '[storeAdapter] Store plugin not available for task-mutations.json, using memory store.',
    );
  });

  it('uses an injected store plug-in when its module cannot be loaded', async () => {
    shell = installFakeShell();
    const data = new Map<string, unknown>();
    shell.internals.plugins = {
      store: {
        load: async () => ({
          get: async (key: string) => data.get(key),
          set: async (key: string, value: unknown) => void data.set(key, value),
          delete: async (key: string) => data.delete(key),
          save: async () => {},
        }),
      },
    };
    vi.spyOn(adapter.storeModuleLoader, 'load').mockRejectedValue(
      new Error('Quorvel runtime is not initialized'),
    );
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = await adapter.openStore('settings.json');
    await store.set('settings', 1);
    expect(data.get('settings')).toBe(1);
    expect(error).not.toHaveBeenCalled();
  });
});
