import { describe, expect, it, vi } from 'vitest';
import { UpdateFlow, type FoundUpdate, type UpdateEvent } from './updateFlow.svelte';
import { DataFolder } from './dataFolder.svelte';
import { ClearTasksFlow } from './clearTasks.svelte';
import { DeleteAccountFlow } from './deleteAccount.svelte';
import { MetricsTable, metricCount, metricKind } from './metricsTable.svelte';

vi.spyOn(console, 'error').mockImplementation(() => {});
vi.spyOn(console, 'info').mockImplementation(() => {});
vi.spyOn(console, 'warn').mockImplementation(() => {});

function updateFlow(options: {
  shell?: boolean;
  check?: () => Promise<FoundUpdate | null>;
  release?: () => Promise<void>;
  restart?: () => Promise<void>;
}) {
  const toasts: string[] = [];
  const flow = new UpdateFlow({
    isShellRuntime: () => options.shell ?? true,
    loadUpdater: async () => ({ check: options.check ?? (async () => null) }),
    release: options.release ?? (async () => {}),
    requestRestart: options.restart ?? (async () => {}),
    notify: (message) => toasts.push(message),
  });
  return { flow, toasts };
}

function found(events: UpdateEvent[], failure?: unknown): FoundUpdate {
  return {
    rid: 7,
    version: '1.2.0',
    async downloadAndInstall(onEvent) {
      for (const event of events) onEvent?.(event);
      if (failure !== undefined) throw failure;
    },
  };
}

describe('update flow', () => {
  it('outside the desktop app only says so', async () => {
    const check = vi.fn(async () => null);
    const { flow, toasts } = updateFlow({ shell: false, check });
    await flow.press();
    expect(check).not.toHaveBeenCalled();
    expect(toasts).toEqual(['Updates are only available in the desktop app.']);
    expect(flow.status).toBeNull();
  });

  it('reports the latest version', async () => {
    const { flow, toasts } = updateFlow({});
    await flow.press();
    expect(flow.status).toBe('You are on the latest version.');
    expect(toasts).toEqual(['Quorvel is up to date.']);
    expect(flow.buttonLabel).toBe('Check for updates');
  });

  it.each([
    [new Error('fetch failed: 404'), 'No updates published yet.'],
    ['Command plugin:updater|check not allowed by ACL', 'Updates are disabled for this build.'],
    [{ weird: true }, 'Unable to check for updates right now.'],
  ])('a failed check (%o) ends in its own row: %s', async (failure, toast) => {
    const { flow, toasts } = updateFlow({ check: () => Promise.reject(failure) });
    await flow.press();
    expect(toasts).toEqual([toast]);
    expect(flow.busy).toBe(false);
    expect(flow.status).not.toBeNull();
  });

  it.each([
    [
      'with a total',
      [
        { event: 'Started', data: { contentLength: 200 } },
        { event: 'Progress', data: { chunkLength: 50 } },
      ],
      'Downloading update… 25%',
    ],
    ['without Started', [{ event: 'Progress', data: { chunkLength: 50 } }], 'Downloading update…'],
    [
      'past the total',
      [
        { event: 'Started', data: { contentLength: 10 } },
        { event: 'Progress', data: { chunkLength: 30 } },
      ],
      'Downloading update… 100%',
    ],
    [
      'a chunk without length',
      [
        { event: 'Started', data: { contentLength: 100 } },
        { event: 'Progress', data: {} },
      ],
      'Downloading update… 0%',
    ],
    ['finished', [{ event: 'Finished' }], 'Installing update…'],
  ] as [string, UpdateEvent[], string][])(
    'progress %s reads %s before a failure',
    async (_name, events, status) => {
      let seen: string | null = null;
      const update = found(events);
      const wrapped: FoundUpdate = {
        ...update,
        async downloadAndInstall(onEvent) {
          await update.downloadAndInstall(onEvent);
          seen = flow.status;
          throw new Error('disk full');
        },
      };
      const { flow, toasts } = updateFlow({ check: async () => wrapped });
      await flow.press();
      expect(flow.buttonLabel).toBe('Install update');
      await flow.press();
      expect(seen).toBe(status);
      expect(toasts.at(-1)).toBe('Unable to check for updates right now.');
      expect(flow.installed).toBe(false);
      expect(flow.buttonLabel).toBe('Install update');
    },
  );

  it('installs, releases the handle and offers the restart', async () => {
    const release = vi.fn(async () => {});
    const restart = vi.fn(async () => {});
    const { flow, toasts } = updateFlow({
      check: async () => found([{ event: 'Finished' }]),
      release,
      restart,
    });
    await flow.press();
    expect(toasts).toEqual(['Update 1.2.0 available.']);
    await flow.press();
    expect(release).toHaveBeenCalledTimes(1);
    expect(flow.installed).toBe(true);
    expect(flow.buttonLabel).toBe('Update ready');
    expect(flow.buttonDisabled).toBe(true);
    expect(toasts.at(-1)).toBe('Update installed. Restart Quorvel to finish.');
    await flow.restartToFinishUpdate();
    expect(restart).toHaveBeenCalledTimes(1);
  });

  it('a refused restart asks the user to restart', async () => {
    const { flow, toasts } = updateFlow({ restart: () => Promise.reject(new Error('no')) });
    await flow.restartToFinishUpdate();
    expect(toasts).toEqual(['Please restart Quorvel manually to finish updating.']);
  });

  it('ignores a second check while one runs', async () => {
    let finish: (value: null) => void = () => {};
    const check = vi.fn(() => new Promise<null>((resolve) => (finish = resolve)));
    const { flow } = updateFlow({ check });
    const first = flow.press();
    await Promise.resolve();
    expect(flow.buttonLabel).toBe('Working…');
    await flow.press();
    finish(null);
    await first;
    expect(check).toHaveBeenCalledTimes(1);
  });
});

describe('data folder', () => {
  function folder(options: { dir?: string | null; reveal?: () => Promise<void> }) {
    const toasts: string[] = [];
    const copied: string[] = [];
    const model = new DataFolder({
      isShellRuntime: () => true,
      getDataDir: async () => (options.dir === undefined ? '/home/ana/data' : options.dir),
      reveal: options.reveal ?? (async () => {}),
      copyText: async (text) => void copied.push(text),
      notify: (message) => toasts.push(message),
    });
    return { model, toasts, copied };
  }

  it('asks to reveal first before copying', async () => {
    const { model, toasts } = folder({});
    await model.copyDataFolderPath();
    expect(toasts).toEqual(['Open the data folder first to reveal its path.']);
  });

  it('keeps the path when revealing fails, so it can still be copied', async () => {
    const { model, toasts, copied } = folder({ reveal: () => Promise.reject(new Error('dbus')) });
    await model.openDataFolder();
    expect(model.path).toBe('/home/ana/data');
    expect(model.opening).toBe(false);
    expect(toasts).toEqual(['Could not open data folder.']);
    await model.copyDataFolderPath();
    expect(copied).toEqual(['/home/ana/data']);
    expect(toasts.at(-1)).toBe('Data folder path copied.');
  });

  it('says so when there is no data folder', async () => {
    const { model, toasts } = folder({ dir: null });
    await model.openDataFolder();
    expect(model.path).toBeNull();
    expect(toasts).toEqual(['Could not locate the data folder.']);
  });
});

describe('clearing all tasks', () => {
  function flow(
    context: { taskCount: number; loadState: string; authStatus: string },
    remote = true,
  ) {
    const toasts: string[] = [];
    const clearAllTasks = vi.fn(async () => ({ remoteCleared: remote }));
    const model = new ClearTasksFlow({
      context: () => context as never,
      clearAllTasks,
      refreshTasks: async () => {},
      refreshSyncStatus: async () => {},
      notify: (message) => toasts.push(message),
    });
    return { model, toasts, clearAllTasks };
  }

  it('clears at once a loaded empty list with nobody signed in', async () => {
    const { model, toasts, clearAllTasks } = flow({
      taskCount: 0,
      loadState: 'ready',
      authStatus: 'signed-out',
    });
    await model.confirmClearTasks();
    expect(model.confirming).toBe(false);
    expect(clearAllTasks).toHaveBeenCalledTimes(1);
    expect(toasts).toEqual(['All tasks cleared everywhere.']);
  });

  it('asks while signed in even with an empty list, then clears on the second press', async () => {
    const { model, toasts, clearAllTasks } = flow(
      { taskCount: 0, loadState: 'ready', authStatus: 'authenticated' },
      false,
    );
    await model.confirmClearTasks();
    expect(model.confirming).toBe(true);
    expect(clearAllTasks).not.toHaveBeenCalled();
    await model.confirmClearTasks();
    expect(model.confirming).toBe(false);
    expect(clearAllTasks).toHaveBeenCalledTimes(1);
    expect(toasts).toEqual([
      'Local tasks cleared. Remote sync will retry when your account is available.',
    ]);
  });

  it('cancelling disarms', async () => {
    const { model, clearAllTasks } = flow({
      taskCount: 2,
      loadState: 'ready',
      authStatus: 'signed-out',
    });
    await model.confirmClearTasks();
    model.cancel();
    await model.confirmClearTasks();
    expect(model.confirming).toBe(true);
    expect(clearAllTasks).not.toHaveBeenCalled();
  });
});

describe('account deletion', () => {
  it('keeps the dialog open after a failure and closes it after success', async () => {
    const toasts: string[] = [];
    let fail = true;
    const model = new DeleteAccountFlow({
      deleteAccount: async () => {
        if (fail) throw new Error('offline');
      },
      notify: (message) => toasts.push(message),
    });
    model.show();
    model.typed = ' delete ';
    expect(model.canConfirm).toBe(true);
    await model.confirmDeleteAccount();
    expect(model.open).toBe(true);
    expect(model.deleting).toBe(false);
    expect(toasts).toEqual(['Failed to delete account. Please try again shortly.']);
    fail = false;
    await model.confirmDeleteAccount();
    expect(model.open).toBe(false);
    expect(model.typed).toBe('');
    expect(toasts.at(-1)).toBe("Account deleted. You're now working offline only.");
  });
});

describe('metrics table', () => {
  it.each([
    [3, '3'],
    [0, '0'],
    [undefined, ''],
    ['7', ''],
    [Number.NaN, ''],
    [{ n: 1 }, ''],
  ])('count %o shows %o', (value, shown) => {
    expect(metricCount(value)).toBe(shown);
  });

  it.each([
    ['task_planned', 'task_planned'],
    [null, ''],
    [{ html: '<b>x</b>' }, ''],
  ])('kind %o shows %o', (value, shown) => {
    expect(metricKind(value)).toBe(shown);
  });

  it('loads once when switched on and sorts by kind', async () => {
    const fetch = vi.fn(async () => [
      { kind: 'task_planned', total: 2, last_7d: 1 },
      { kind: 'ink_applied_to_task', total: 5, last_7d: 5 },
    ]);
    const table = new MetricsTable({ fetchMetricSummary: fetch });
    table.loadFirstTime(true);
    expect(fetch).not.toHaveBeenCalled();
    table.onDebugChange({ enabled: true });
    table.loadFirstTime(true);
    table.loadFirstTime(true);
    await vi.waitFor(() => expect(table.loading).toBe(false));
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(table.rows.map((row) => row.kind)).toEqual(['ink_applied_to_task', 'task_planned']);
  });

  it('shows its own error when the summary fails', async () => {
    const table = new MetricsTable({ fetchMetricSummary: () => Promise.reject(new Error('db')) });
    table.onDebugChange({ enabled: 1 });
    await table.loadMetricsSummary();
    expect(table.error).toBe('Unable to load metrics summary');
  });
});
