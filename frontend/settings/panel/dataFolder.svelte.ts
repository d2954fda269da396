// "Open data folder" shows the data directory in the file manager and keeps its path for the
// row and "Copy path".

export interface DataFolderDeps {
  isShellRuntime(): boolean;
  getDataDir(): Promise<string | null>;
  reveal(path: string): Promise<void>;
  copyText(text: string): Promise<void>;
  notify(message: string): void;
}

export class DataFolder {
  path: string | null = $state(null);
  opening = $state(false);

  private readonly deps: DataFolderDeps;

  constructor(deps: DataFolderDeps) {
    this.deps = deps;
  }

  async openDataFolder(): Promise<void> {
    if (!this.deps.isShellRuntime()) {
      this.deps.notify('Data folder is available in the desktop app.');
      return;
    }
    if (this.opening) return;
    this.opening = true;
    try {
      const path = await this.deps.getDataDir();
      if (!path) {
        this.deps.notify('Could not locate the data folder.');
        return;
      }
      this.path = path;
      await this.deps.reveal(path);
    } catch (error) {
      console.error('[SettingsPanel] failed to open data folder', error);
      this.deps.notify('Could not open data folder.');
    } finally {
      this.opening = false;
    }
  }

  async copyDataFolderPath(): Promise<void> {
    if (!this.path) {
      this.deps.notify('Open the data folder first to reveal its path.');
      return;
    }
    try {
      await this.deps.copyText(this.path);
      this.deps.notify('Data folder path copied.');
    } catch (error) {
      console.error('[SettingsPanel] failed to copy data folder path', error);
      this.deps.notify('Could not copy path.');
    }
  }
}
