// Guest module for the shell's notification plug-in.
import { invoke } from '../core';

import type { NotificationOptions } from '../../nativeCommands';

export type { NotificationOptions, NotificationPermission } from '../../nativeCommands';

export async function isPermissionGranted(): Promise<boolean> {
  return (await invoke('plugin:notification|is_permission_granted')) === true;
}

export function requestPermission(): Promise<NotificationPermission> {
  return invoke('plugin:notification|request_permission');
}

export function sendNotification(options: NotificationOptions | string): Promise<void> {
  const value = typeof options === 'string' ? { title: options } : options;
  return invoke('plugin:notification|notify', { options: value });
}
