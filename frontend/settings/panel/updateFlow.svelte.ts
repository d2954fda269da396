// The update check, download and install, and the restart that finishes it. Its state lives as
// long as the panel, so a found or installed update is still shown when the panel reopens.
import { describeUpdateError } from './updateErrors';

export type UpdateEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data?: { chunkLength?: number | null } }
  | { event: 'Finished'; data?: unknown };

export interface FoundUpdate {
  rid?: number;
  version: string;
  downloadAndInstall(onEvent?: (event: UpdateEvent) => void): Promise<void>;
}

export interface UpdaterOperations {
  check(): Promise<FoundUpdate | null>;
}

export interface UpdateFlowDeps {
  isShellRuntime(): boolean;
  loadUpdater(): Promise<UpdaterOperations>;
  /** Releases the update handle ("plugin:resources|close"). */
  release(update: FoundUpdate): Promise<void>;
  requestRestart(): Promise<void>;
  notify(message: string): void;
}

const DESKTOP_ONLY = 'Updates are only available in the desktop app.';

export class UpdateFlow {
  busy = $state(false);
  status: string | null = $state(null);
  update: FoundUpdate | null = $state(null);
  downloaded = $state(0);
  total: number | null = $state(null);
  installed = $state(false);

  private readonly deps: UpdateFlowDeps;

  constructor(deps: UpdateFlowDeps) {
    this.deps = deps;
  }

  get buttonLabel(): string {
    if (this.busy) return 'Working…';
    if (this.installed) return 'Update ready';
    if (this.update) return 'Install update';
    return 'Check for updates';
  }

  get buttonDisabled(): boolean {
    return this.busy || this.installed;
  }

  press(): Promise<void> {
    return this.update ? this.installUpdate() : this.checkForUpdates();
  }

  private fail(log: string, error: unknown): void {
    console.error(`[SettingsPanel] ${log}`, error);
    const { status, toast } = describeUpdateError(error);
    this.status = status;
    this.deps.notify(toast);
  }

  async checkForUpdates(): Promise<void> {
    if (!this.deps.isShellRuntime()) {
      this.deps.notify(DESKTOP_ONLY);
      return;
    }
    if (this.busy) return;
    this.busy = true;
    this.status = null;
    this.update = null;
    this.downloaded = 0;
    this.total = null;
    this.installed = false;
    try {
      const updater = await this.deps.loadUpdater();
      const found = await updater.check();
      if (!found) {
        this.status = 'You are on the latest version.';
        this.deps.notify('Quorvel is up to date.');
      } else {
        this.update = found;
        this.status = `Update ${found.version} available.`;
        this.deps.notify(this.status);
      }
    } catch (error) {
      this.fail('update check failed', error);
    } finally {
      this.busy = false;
    }
  }

  private onEvent(event: UpdateEvent): void {
    switch (event?.event) {
      case 'Started': {
        const length = event.data?.contentLength;
        this.total = typeof length === 'number' && Number.isFinite(length) ? length : null;
        this.status = 'Downloading update…';
        return;
      }
      case 'Progress': {
        const chunk = event.data?.chunkLength;
        this.downloaded += typeof chunk === 'number' && Number.isFinite(chunk) ? chunk : 0;
        if (this.total !== null && this.total > 0) {
          const percent = Math.min(100, Math.round((this.downloaded * 100) / this.total));
          this.status = `Downloading update… ${percent}%`;
        } else {
          this.status = 'Downloading update…';
        }
        return;
      }
      case 'Finished':
        this.status = 'Installing update…';
        return;
    }
  }

  async installUpdate(): Promise<void> {
    if (!this.deps.isShellRuntime()) {
      this.deps.notify(DESKTOP_ONLY);
      return;
    }
    const update = this.update;
    if (!update || this.busy) return;
    this.busy = true;
    this.downloaded = 0;
    this.total = null;
    this.installed = false;
    this.status = `Installing update ${update.version}…`;
    try {
      await update.downloadAndInstall((event) => this.onEvent(event));
      // The package is in place; a handle that will not close changes nothing for the user.
      await this.deps.release(update).catch((error: unknown) => {
        console.warn('[SettingsPanel] failed to release the update handle', error);
      });
      this.installed = true;
      this.status = 'Update installed. Restart Quorvel to finish.';
      this.deps.notify(this.status);
    } catch (error) {
      this.fail('update install failed', error);
    } finally {
      this.busy = false;
    }
  }

  async restartToFinishUpdate(): Promise<void> {
    if (!this.deps.isShellRuntime()) return;
    try {
      await this.deps.requestRestart();
    } catch (error) {
      console.error('[SettingsPanel] restart request failed', error);
      this.deps.notify('Please restart Quorvel manually to finish updating.');
    }
  }
}
