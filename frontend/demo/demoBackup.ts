// The user's tasks and scribble workspace, kept whole in a store file while a walkthrough
// replaces them with demo data, and put back when it ends or, after a crash, at the next
// start. Putting them back happens with remote sync suppressed, so the demo's changes never
// reach the hosted backend and the user's own data is not sent again.
import type { ClientTask } from '$tasks/types';
import type { ScribbleWorkspace } from '$scribble/workspace';
import { parseScribbleWorkspace, serializeScribbleWorkspace } from '$scribble/workspace';
import type { KeyValueStore } from '$shell/storeAdapter';
import { suppressRemoteSync } from './suppressRemoteSync';

export const DEMO_BACKUP_FILE = 'demo-backup.json';
const BACKUP_KEY = 'backup';

export interface DemoBackup {
  savedAt: string;
  tasks: ClientTask[];
  scribble: string;
}

export interface DemoBackupDeps {
  openStore(name: string): Promise<KeyValueStore>;
  currentTasks(): ClientTask[];
  currentScribble(): ScribbleWorkspace;
  replaceAllTasks(tasks: ClientTask[]): Promise<void>;
  restoreScribble(workspace: ScribbleWorkspace): void;
  /** Settles when the scribble store has written everything it started. */
  scribbleSaved(): Promise<void>;
  now(): Date;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function readBackup(value: unknown): DemoBackup | null {
  if (!isRecord(value)) return null;
  const { savedAt, tasks, scribble } = value;
  if (typeof scribble !== 'string' || !Array.isArray(tasks)) return null;
  if (!tasks.every((task) => isRecord(task) && typeof task.id === 'string')) return null;
  return {
    savedAt: typeof savedAt === 'string' ? savedAt : '',
    tasks: tasks as ClientTask[],
    scribble,
  };
}

/** Writes the backup; an earlier one (a restore that has not happened yet) is kept instead. */
export async function backUpUserData(deps: DemoBackupDeps): Promise<void> {
  const file = await deps.openStore(DEMO_BACKUP_FILE);
  if (readBackup(await file.get(BACKUP_KEY))) return;
  const backup: DemoBackup = {
    savedAt: deps.now().toISOString(),
    tasks: deps.currentTasks().map((task) => ({ ...task })),
    scribble: serializeScribbleWorkspace(deps.currentScribble()),
  };
  await file.set(BACKUP_KEY, backup);
  await file.save();
}

/** Puts the backup back and then forgets it; false when there was none. */
export async function restoreUserData(deps: DemoBackupDeps): Promise<boolean> {
  const file = await deps.openStore(DEMO_BACKUP_FILE);
  const stored = await file.get(BACKUP_KEY);
  const backup = readBackup(stored);
  if (!backup) {
    if (stored !== undefined && stored !== null) {
      console.warn('[demo] Ignoring a demo backup that cannot be read; it is left in place.');
    }
    return false;
  }
  const release = suppressRemoteSync();
  try {
    await deps.replaceAllTasks(backup.tasks);
    deps.restoreScribble(parseScribbleWorkspace(backup.scribble, deps.now()).workspace);
    await deps.scribbleSaved();
  } finally {
    release();
  }
  await file.delete(BACKUP_KEY);
  await file.save();
  return true;
}
