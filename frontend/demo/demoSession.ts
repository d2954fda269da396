// One walkthrough at a time. While one runs, remote sync stays suppressed; a walkthrough that
// changes tasks or notes runs on a backup of the user's own, put back when it ends.
import { showToast } from '$shell/toast';
import { backUpUserData, restoreUserData } from './demoBackup';
import { pageBackupDeps } from './pageBackup';
import { suppressRemoteSync } from './suppressRemoteSync';

export const DEMO_ALREADY_RUNNING = 'Demo already running.';

let running = false;

export function isDemoRunning(): boolean {
  return running;
}

/**
 * Runs `body` as the one demo session; refused with a toast while another runs. With
 * `keepsUserData`, the user's tasks and notes are backed up first and restored at the end.
 */
export async function withDemoSession(
  keepsUserData: boolean,
  body: () => Promise<void>,
): Promise<boolean> {
  if (running) {
    showToast(DEMO_ALREADY_RUNNING);
    return false;
  }
  running = true;
  const release = suppressRemoteSync();
  let backedUp = false;
  try {
    if (keepsUserData) {
      await backUpUserData(pageBackupDeps);
      backedUp = true;
    }
    await body();
  } catch (error) {
    console.error('[demo] The demo could not start:', error);
  } finally {
    if (backedUp) {
      try {
        await restoreUserData(pageBackupDeps);
      } catch (error) {
        // The backup stays in its file; the next start puts it back.
        console.error('[demo] Failed to restore your tasks and notes after the demo:', error);
      }
    }
    release();
    running = false;
  }
  return true;
}
