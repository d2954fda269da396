// Guest module for the shell's updater plug-in.
import { Channel, invoke } from '../core';
import type { UpdateRecord } from '../../nativeCommands';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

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
    command: 'plugin:updater|download' | 'plugin:updater|download_and_install',
    onEvent?: (event: DownloadEvent) => void,
  ): Promise<void> {
    const channel = new Channel<DownloadEvent>(onEvent);
    try {
      await invoke(command, { rid: this.rid, onEvent: channel });
    } finally {
      channel.close();
    }
  }

  download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return this.withProgress('plugin:updater|download', onEvent);
  }
  install(): Promise<void> {
    return invoke('plugin:updater|install', { rid: this.rid });
  }
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return this.withProgress('plugin:updater|download_and_install', onEvent);
  }
}

/** Reads the update feed; null when the running version is current. */
export async function check(options: { timeout?: number } = {}): Promise<Update | null> {
  const record = await invoke('plugin:updater|check', { ...options });
  return record ? new Update(record) : null;
}
