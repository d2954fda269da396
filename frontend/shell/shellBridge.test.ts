import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from './testing/fakeShell';
import type { CommandName } from './nativeCommands';

type Bridge = typeof import('./shellBridge');

/** Any name, for the bridge's own behaviour whatever the command map holds. */
const anyCommand = (name: string) => name as CommandName;

let bridge: Bridge;
let shell: FakeShell | null = null;

beforeEach(async () => {
  vi.resetModules();
  bridge = await import('./shellBridge');
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  const target = window as unknown as Record<string, unknown>;
  delete target.__QUORVEL__;
  delete target.__QUORVEL_IPC__;
  delete target.__QUORVEL_BRIDGE__;
  vi.restoreAllMocks();
});

describe('isShellRuntime', () => {
  it('is false in a plain browser', () => {
    expect(bridge.isShellRuntime()).toBe(false);
  });

  it.each(['__QUORVEL_INTERNALS__', '__QUORVEL__', '__QUORVEL_IPC__'])(
    'is true when %s is injected',
    (key) => {
      (window as unknown as Record<string, unknown>)[key] = {};
      expect(bridge.isShellRuntime()).toBe(true);
      delete (window as unknown as Record<string, unknown>)[key];
    },
  );
});

describe('in a plain browser', () => {
  it('rejects strict calls with the runtime text and resolves soft calls quietly', async () => {
    const warn = vi.spyOn(console, 'warn');
    await expect(bridge.invokeCommand('get_tasks')).rejects.toThrow(
      'Quorvel runtime unavailable for command "get_tasks"',
    );
    await expect(bridge.tryInvokeCommand('log_debug_command', { message: 'x' })).resolves.toBe(
      null,
    );
    expect(warn).not.toHaveBeenCalled();
  });

  it('answers null for events, the window, the data folder and plug-ins', async () => {
    await expect(bridge.listenToShellEvent('reminder-triggered', () => {})).resolves.toBeNull();
    await expect(bridge.getAppWindow()).resolves.toBeNull();
    await expect(bridge.getDataDir()).resolves.toBeNull();
    await expect(bridge.loadAutostartPlugin()).resolves.toBeNull();
    await expect(bridge.requestNotificationPermission()).resolves.toBeUndefined();
  });

  it('refuses to open local paths', async () => {
    await expect(bridge.openLocalPath('')).resolves.toBeUndefined();
    await expect(bridge.openLocalPath('/tmp')).rejects.toThrow(
      'Quorvel runtime unavailable to open paths.',
    );
  });
});

describe('inside the shell', () => {
  it('passes name and arguments unchanged and publishes the resolved function', async () => {
    shell = installFakeShell({ create_task_command: (args) => ({ id: 'a', ...args }) });
    const args = { title: 'Buy milk', dueDate: null, recurrence: 'none', ink: null };
    await expect(bridge.invokeCommand('create_task_command', args)).resolves.toEqual({
      id: 'a',
      ...args,
    });
    expect(shell.callsOf('create_task_command')).toEqual([args]);
    const published = (window as unknown as { __QUORVEL_BRIDGE__: Record<string, unknown> })
      .__QUORVEL_BRIDGE__;
    expect(typeof published.invoke).toBe('function');
  });

  it('rejects a strict call with the native error text unchanged', async () => {
    shell = installFakeShell({
      delete_task_command: () => {
        throw 'failed to delete task: database is locked';
      },
    });
    await expect(bridge.invokeCommand('delete_task_command', { id: 'x' })).rejects.toBe(
      'failed to delete task: database is locked',
    );
  });

  it('turns a failed soft call into null with a warning naming the command', async () => {
    shell = installFakeShell();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(bridge.tryInvokeCommand(anyCommand('nope_command'))).resolves.toBeNull();
    expect(warn).toHaveBeenCalledWith(
      '[shellBridge] Failed invoke "nope_command"',
      'Command nope_command not found',
    );
  });

  it('defers a soft call quietly when the runtime is not ready, without sending it again', async () => {
    shell = installFakeShell();
    const invoke = vi
      .spyOn(shell.internals, 'invoke')
      .mockRejectedValue(new ReferenceError('Cannot access Uninitialized binding'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(
      bridge.tryInvokeCommand(anyCommand('log_metric_event_command')),
    ).resolves.toBeNull();
    expect(warn.mock.calls[0][0]).toMatch(
      /^\[shellBridge\] Deferred invoke "log_metric_event_command"/,
    );
    await Promise.resolve();
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('delivers event payloads until the subscription ends', async () => {
    shell = installFakeShell();
    const seen: unknown[] = [];
    const unlisten = await bridge.listenToShellEvent<{ taskId: string }>(
      'reminder-triggered',
      (event) => seen.push(event.payload),
    );
    shell.emit('reminder-triggered', { taskId: 't1' });
    unlisten?.();
    shell.emit('reminder-triggered', { taskId: 't2' });
    expect(seen).toEqual([{ taskId: 't1' }]);
    expect(shell.listenerCount('reminder-triggered')).toBe(0);
  });

  it('hands out the current window by its label', async () => {
    shell = installFakeShell({ 'plugin:window|is_maximized': () => true }, 'main');
    const appWindow = await bridge.getAppWindow();
    expect(appWindow?.label).toBe('main');
    await expect(appWindow?.isMaximized()).resolves.toBe(true);
    expect(shell.callsOf('plugin:window|is_maximized')).toEqual([{ label: 'main' }]);
  });

  it('reads the data folder through the soft call', async () => {
    shell = installFakeShell({ get_data_dir_command: () => '/home/u/.local/share/app' });
    await expect(bridge.getDataDir()).resolves.toBe('/home/u/.local/share/app');
  });
});

describe('guest module loading', () => {
  it('rejects with the load error and loads again on the next call', async () => {
    (window as unknown as Record<string, unknown>).__QUORVEL_IPC__ = {};
    const load = vi
      .spyOn(bridge.guestModuleLoaders, 'core')
      .mockRejectedValueOnce(new Error('module load failed'))
      .mockResolvedValueOnce({ invoke: async () => 'loaded' } as never);
    await expect(bridge.invokeCommand('get_tasks')).rejects.toThrow('module load failed');
    await expect(bridge.invokeCommand('get_tasks')).resolves.toBe('loaded');
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('shares one pending load between concurrent first calls', async () => {
    (window as unknown as Record<string, unknown>).__QUORVEL_IPC__ = {};
    const invoke = vi.fn(async (cmd: string) => cmd);
    const load = vi.spyOn(bridge.guestModuleLoaders, 'core').mockResolvedValue({ invoke } as never);
    await Promise.all([
      bridge.invokeCommand(anyCommand('a')),
      bridge.invokeCommand(anyCommand('b')),
    ]);
    expect(load).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it('uses a function injected after a failed load', async () => {
    (window as unknown as Record<string, unknown>).__QUORVEL_IPC__ = {};
    vi.spyOn(bridge.guestModuleLoaders, 'core').mockImplementation(async () => {
      (window as unknown as Record<string, unknown>).__QUORVEL__ = {
        core: { invoke: async () => 'late' },
      };
      throw new Error('module load failed');
    });
    await expect(bridge.invokeCommand('get_tasks')).resolves.toBe('late');
  });

  it('tries a plug-in module once and keeps the outcome', async () => {
    shell = installFakeShell();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const load = vi
      .spyOn(bridge.guestModuleLoaders, 'autostart')
      .mockRejectedValue(new Error('no module'));
    await expect(bridge.loadAutostartPlugin()).resolves.toBeNull();
    await expect(bridge.loadAutostartPlugin()).resolves.toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith(
      '[shellBridge] Failed to load autostart plugin:',
      expect.any(Error),
    );
  });

  it('does not log a plug-in load failure that only means the runtime is not ready', async () => {
    shell = installFakeShell();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(bridge.guestModuleLoaders, 'notification').mockRejectedValue(
      new Error('Quorvel runtime is not initialized'),
    );
    await expect(bridge.loadNotificationPlugin()).resolves.toBeNull();
    expect(error).not.toHaveBeenCalled();
  });
});

describe('isRuntimeNotReadyError', () => {
  it('holds for the typed error of a missing internals object, whatever its text', async () => {
    const { RuntimeNotReadyError, requireInternals } = await import('./runtime/internals');
    expect(() => requireInternals()).toThrow(RuntimeNotReadyError);
    let thrown: unknown;
    try {
      requireInternals();
    } catch (error) {
      thrown = error;
    }
    expect(bridge.isRuntimeNotReadyError(thrown)).toBe(true);
    expect(bridge.isRuntimeNotReadyError(new RuntimeNotReadyError('not there yet'))).toBe(true);
  });

  it.each([
    [new ReferenceError('Cannot access UNINITIALIZED variable'), true],
    [new ReferenceError('x is not defined'), false],
    [new Error('Quorvel runtime is not initialized'), true],
    [new Error('QUORVEL has not finished to initialise'), true],
    [new Error('runtime is not initialized'), false],
    [new Error('Quorvel crashed'), false],
    ['Quorvel runtime is not initialized', false],
    [null, false],
  ])('%s -> %s', (error, expected) => {
    expect(bridge.isRuntimeNotReadyError(error)).toBe(expected);
  });
});

describe('resetBridgeForTests', () => {
  it('lets the next call find a newly installed shell', async () => {
    const first = installFakeShell({ ping: () => 'first' });
    await expect(bridge.invokeCommand(anyCommand('ping'))).resolves.toBe('first');
    first.uninstall();
    shell = installFakeShell({ ping: () => 'second' });
    await expect(bridge.invokeCommand(anyCommand('ping'))).resolves.toBe('first');
    bridge.resetBridgeForTests();
    await expect(bridge.invokeCommand(anyCommand('ping'))).resolves.toBe('second');
    expect(first.callsOf('ping')).toHaveLength(2);
    expect(shell.callsOf('ping')).toHaveLength(1);
  });
});

describe('requestNotificationPermission', () => {
  function notificationShell(granted: boolean, answer: string) {
    return installFakeShell({
      'plugin:notification|is_permission_granted': () => granted,
      'plugin:notification|request_permission': () => answer,
    });
  }

  it('asks nothing more when permission is granted', async () => {
    shell = notificationShell(true, 'granted');
    await bridge.requestNotificationPermission();
    expect(shell.callsOf('plugin:notification|request_permission')).toHaveLength(0);
  });

  it('warns when the answer is not granted', async () => {
    shell = notificationShell(false, 'denied');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await bridge.requestNotificationPermission();
    expect(warn).toHaveBeenCalledWith(
      'Notification permission not granted, reminders will be disabled.',
    );
  });

  it('absorbs a failing plug-in', async () => {
    shell = installFakeShell();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(bridge.requestNotificationPermission()).resolves.toBeUndefined();
    expect(warn.mock.calls[0][0]).toBe('Failed to request notification permission:');
  });
});

describe('openExternalUrl', () => {
  it.each(['ftp://example.com/file', 'not a url', 'javascript:alert(1)', 'file:///etc/passwd'])(
    'blocks %s',
    async (url) => {
      await expect(bridge.openExternalUrl(url)).rejects.toThrow('Blocked external URL scheme.');
    },
  );

  it('does nothing for an empty text', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await bridge.openExternalUrl('');
    expect(open).not.toHaveBeenCalled();
  });

  it('opens a new browsing context in a plain browser', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await bridge.openExternalUrl('https://example.com/');
    expect(open).toHaveBeenCalledWith('https://example.com/', '_blank', 'noopener,noreferrer');
  });

  it('rejects when no route can open the link', async () => {
    const original = window.open;
    (window as { open?: unknown }).open = undefined;
    try {
      await expect(bridge.openExternalUrl('https://example.com/')).rejects.toThrow(
        'No runtime is available to open external links.',
      );
    } finally {
      window.open = original;
    }
  });

  function linkShell() {
    return installFakeShell({
      open_external_shell: (args) => {
        if (String(args.url).startsWith('http:')) throw 'blocked external url scheme';
        return null;
      },
      'plugin:opener|open_url': () => null,
    });
  }

  it.each([
    ['https://example.com/a', ['open_external_shell']],
    ['mailto:me@example.com', ['open_external_shell']],
    ['http://example.com/a', ['open_external_shell', 'plugin:opener|open_url']],
  ])('routes %s inside the shell', async (url, commands) => {
    shell = linkShell();
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await bridge.openExternalUrl(url);
    expect(shell.calls.map((call) => call.cmd)).toEqual(commands);
    expect(shell.calls[0].args).toEqual({ url });
    expect(open).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledTimes(commands.length - 1);
  });

  it('falls back to the browser when the native command and the opener both fail', async () => {
    shell = installFakeShell();
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await bridge.openExternalUrl('https://example.com/');
    expect(open).toHaveBeenCalledOnce();
    expect(warn.mock.calls.map((call) => call[0])).toEqual([
      '[shellBridge] Failed to open external URL via custom command:',
      '[shellBridge] Failed to open external URL via the Quorvel opener:',
    ]);
  });
});

describe('openLocalPath inside the shell', () => {
  it('hands the path to the opener and passes its refusal on', async () => {
    shell = installFakeShell({
      'plugin:opener|open_path': () => {
        throw 'Command plugin:opener|open_path not allowed by ACL';
      },
    });
    await expect(bridge.openLocalPath('/home/u/export.json')).rejects.toBe(
      'Command plugin:opener|open_path not allowed by ACL',
    );
    expect(shell.callsOf('plugin:opener|open_path')).toEqual([
      { path: '/home/u/export.json', with: null },
    ]);
  });

  it('rejects when the opener cannot be loaded', async () => {
    shell = installFakeShell();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(bridge.guestModuleLoaders, 'opener').mockRejectedValue(new Error('gone'));
    await expect(bridge.openLocalPath('/tmp')).rejects.toThrow(
      'Quorvel opener plugin not available.',
    );
  });
});
