// "Export all data (JSON)": the snapshot of tasks, scribble pages and settings, written by the
// native side as the dated export file.
import type { InvokeCommand } from '$shell/nativeCommands';
import type { ClientTask } from '$tasks/types';
import type { ScribbleWorkspace } from '$scribble/workspace';
import type { AppSettings } from '../settingsStore';

export interface UserDataSnapshot {
  exportedAt: string;
  tasks: ClientTask[];
  scribbles: ScribbleWorkspace;
  settings: AppSettings;
}

export interface UserDataSources {
  isShellRuntime(): boolean;
  tasks(): ClientTask[];
  scribbles(): ScribbleWorkspace;
  settings(): AppSettings;
  now(): Date;
  invokeCommand: InvokeCommand;
}

export function buildUserDataSnapshot(sources: UserDataSources): UserDataSnapshot {
  return {
    exportedAt: sources.now().toISOString(),
    tasks: sources.tasks(),
    scribbles: sources.scribbles(),
    settings: sources.settings(),
  };
}

export async function exportUserData(sources: UserDataSources): Promise<void> {
  if (!sources.isShellRuntime()) {
    throw new Error('Data export is only available in the desktop app.');
  }
  await sources.invokeCommand('export_user_data_command', {
    snapshot: buildUserDataSnapshot(sources),
  });
}
