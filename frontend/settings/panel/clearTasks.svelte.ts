// "Clear All Tasks" and its confirmation. Clearing reaches the hosted backend too, so it asks
// first unless the list is loaded, empty and nobody is signed in (clearTasksPolicy).
import { mustConfirmClear, type ClearTasksContext } from './clearTasksPolicy';

export interface ClearTasksDeps {
  context(): ClearTasksContext;
  clearAllTasks(): Promise<{ remoteCleared: boolean }>;
  refreshTasks(): Promise<void>;
  refreshSyncStatus(): Promise<void>;
  notify(message: string): void;
}

export class ClearTasksFlow {
  armed = $state(false);
  confirming = $state(false);

  private readonly deps: ClearTasksDeps;

  constructor(deps: ClearTasksDeps) {
    this.deps = deps;
  }

  async confirmClearTasks(): Promise<void> {
    const context = this.deps.context();
    console.info('[SettingsPanel] clearAllTasks clicked', context.taskCount);
    if (!this.armed && mustConfirmClear(context)) {
      this.armed = true;
      this.confirming = true;
      return;
    }
    this.armed = false;
    this.confirming = false;
    try {
      console.info('[SettingsPanel] invoking clearAllTasks');
      const result = await this.deps.clearAllTasks();
      console.info('[SettingsPanel] clearAllTasks resolved', result);
      await this.deps.refreshTasks();
      await this.deps.refreshSyncStatus();
      this.deps.notify(
        result.remoteCleared
          ? 'All tasks cleared everywhere.'
          : 'Local tasks cleared. Remote sync will retry when your account is available.',
      );
    } catch (error) {
      console.error('[SettingsPanel] clearAllTasks failed', error);
      await this.deps.refreshSyncStatus().catch(() => {});
      this.deps.notify('Failed to clear tasks.');
    }
  }

  cancel(): void {
    console.info('[SettingsPanel] clearAllTasks cancelled by user');
    this.armed = false;
    this.confirming = false;
  }
}
