// Guest module for the shell's opener plug-in (default handlers for URLs and paths).
import { invoke } from '../core';

export function openUrl(url: string, openWith?: string): Promise<void> {
  return invoke('plugin:opener|open_url', { url, with: openWith ?? null });
}

export function openPath(path: string, openWith?: string): Promise<void> {
  return invoke('plugin:opener|open_path', { path, with: openWith ?? null });
}

export function revealItemInDir(path: string): Promise<void> {
  return invoke('plugin:opener|reveal_item_in_dir', { path });
}
