// The demo backup over the page's own stores, and its restore at start after a crash.
import { get } from 'svelte/store';
import { openStore } from '$shell/storeAdapter';
import { replaceAllTasks, taskLoadState, tasks } from '$tasks/taskStore';
import { scribble } from '$scribble/scribbleStore';
import { restoreUserData, type DemoBackupDeps } from './demoBackup';

export const pageBackupDeps: DemoBackupDeps = {
  openStore,
  currentTasks: () => get(tasks),
  currentScribble: () => scribble.current(),
  replaceAllTasks,
  restoreScribble: (workspace) => scribble.restoreWorkspace(workspace),
  scribbleSaved: () => scribble.whenSaved(),
  now: () => new Date(),
};

async function taskListSettled(): Promise<void> {
  while (get(taskLoadState).status === 'loading') {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** A walkthrough that did not end (the page closed or crashed) left the user's data backed up. */
export async function restoreDemoBackupAtStart(): Promise<void> {
  try {
    await taskListSettled();
    await scribble.loaded;
    if (await restoreUserData(pageBackupDeps)) {
      console.info('[demo] Restored the tasks and notes kept before an unfinished demo.');
    }
  } catch (error) {
    console.error('[demo] Failed to restore the data kept before a demo:', error);
  }
}
