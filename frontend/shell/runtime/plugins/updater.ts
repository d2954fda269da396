// Guest module for the shell's updater plug-in.
import { Channel, invoke } from '../core';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

interface UpdateRecord {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
}

export class Update {
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;

  constructor(record: UpdateRecord) {
    this.rid = record.rid;
    this.currentVersion = record.currentVersion;
    this.version = record.version;
    this.date = record.date;
    this.body = record.body;
  }

  private async withProgress(
    command: string,
    onEvent?: (event: DownloadEvent) => void,
  ): Promise<void> {
    const channel = new Channel<DownloadEvent>(onEvent);
    try {
      await invoke(`plugin:updater|${command}`, { rid: this.rid, onEvent: channel });
    } finally {
      channel.close();
    }
  }

  download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return this.withProgress('download', onEvent);
  }
  install(): Promise<void> {
    return invoke<void>('plugin:updater|install', { rid: this.rid });
  }
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return this.withProgress('download_and_install', onEvent);
  }
}

/** Reads the update feed; null when the running version is current. */
export async function check(options: { timeout?: number } = {}): Promise<Update | null> {
  const record = await invoke<UpdateRecord | null>('plugin:updater|check', { ...options });
  return record ? new Update(record) : null;
}
