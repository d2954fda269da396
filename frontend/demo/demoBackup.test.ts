import { describe, expect, it, vi } from 'vitest';
import type { KeyValueStore } from '$shell/storeAdapter';
import type { ClientTask } from '$tasks/types';
import {
  createDefaultWorkspace,
  documentFromText,
  type ScribbleWorkspace,
} from '$scribble/workspace';
import { backUpUserData, restoreUserData, type DemoBackupDeps } from './demoBackup';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const NOW = new Date('2025-01-15T10:00:00.000Z');

function memoryStore(initial: Record<string, unknown> = {}) {
  const data: Record<string, unknown> = { ...initial };
  const saved: Record<string, unknown>[] = [];
  const store = {
    get: async (key: string) => data[key],
    set: async (key: string, value: unknown) => void (data[key] = value),
    delete: async (key: string) => void delete data[key],
    save: async () => void saved.push(JSON.parse(JSON.stringify(data))),
  } as unknown as KeyValueStore;
  return { store, data, saved };
}

function task(id: string, title: string): ClientTask {
  return {
    id,
    title,
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: NOW.toISOString(),
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
  };
}

function workspaceWith(text: string): ScribbleWorkspace {
  const base = createDefaultWorkspace(NOW);
  return {
    ...base,
    pages: base.pages.map((page) => ({ ...page, document: documentFromText(text) })),
  };
}

function harness(file = memoryStore()) {
  let list = [task('a', 'Mine')];
  let workspace = workspaceWith('my inbox line');
  const flags: unknown[] = [];
  const deps: DemoBackupDeps = {
    openStore: async () => file.store,
    currentTasks: () => list,
    currentScribble: () => workspace,
    replaceAllTasks: async (next) => {
      flags.push((globalThis as Record<string, unknown>).__QUORVEL_SUPPRESS_REMOTE_SYNC__);
      list = next;
    },
    restoreScribble: (next) => void (workspace = next),
    scribbleSaved: async () => {},
    now: () => NOW,
  };
  return {
    deps,
    file,
    flags,
    demo: () => {
      list = [task('d', 'Demo')];
      workspace = workspaceWith('demo line');
    },
    tasks: () => list.map((entry) => entry.title),
    inbox: () => workspace.pages[0].document.lines.map((line) => line.text),
  };
}

describe('the demo backup', () => {
  it('puts the user tasks and notes back, sync suppressed, and forgets the backup', async () => {
    const run = harness();
    await backUpUserData(run.deps);
    expect(run.file.saved).toHaveLength(1);
    run.demo();
    expect(run.tasks()).toEqual(['Demo']);
    expect(await restoreUserData(run.deps)).toBe(true);
    expect(run.tasks()).toEqual(['Mine']);
    expect(run.inbox()).toEqual(['my inbox line']);
    expect(run.flags).toEqual([true]);
    expect((globalThis as Record<string, unknown>).__QUORVEL_SUPPRESS_REMOTE_SYNC__).toBe(
      undefined,
    );
    expect(run.file.data).toEqual({});
    expect(await restoreUserData(run.deps)).toBe(false);
  });

  it('keeps a backup that was never restored instead of saving demo data over it', async () => {
    const run = harness();
    await backUpUserData(run.deps);
    run.demo();
    await backUpUserData(run.deps);
    await restoreUserData(run.deps);
    expect(run.tasks()).toEqual(['Mine']);
  });

  it('at the next start restores a backup left by a crash', async () => {
    const first = harness();
    await backUpUserData(first.deps);
    const afterCrash = harness(first.file);
    afterCrash.demo();
    expect(await restoreUserData(afterCrash.deps)).toBe(true);
    expect(afterCrash.tasks()).toEqual(['Mine']);
    expect(afterCrash.inbox()).toEqual(['my inbox line']);
  });

  it.each([
    [{ tasks: 'x', scribble: '' }],
    [{ tasks: [{ title: 'no id' }], scribble: '' }],
    ['junk'],
  ])('leaves an unreadable backup (%o) in place and changes nothing', async (stored) => {
    const run = harness(memoryStore({ backup: stored }));
    run.demo();
    expect(await restoreUserData(run.deps)).toBe(false);
    expect(run.tasks()).toEqual(['Demo']);
    expect(run.file.data.backup).toEqual(stored);
  });
});
