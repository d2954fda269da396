// Guest module for the shell's notification plug-in.
import { invoke } from '../core';

export type NotificationPermission = 'granted' | 'denied' | 'default';

export interface NotificationOptions {
  title: string;
  body?: string;
}

export async function isPermissionGranted(): Promise<boolean> {
  return (await invoke<boolean | null>('plugin:notification|is_permission_granted')) === true;
}

export function requestPermission(): Promise<NotificationPermission> {
  return invoke<NotificationPermission>('plugin:notification|request_permission');
}

export function sendNotification(options: NotificationOptions | string): Promise<void> {
  const value = typeof options === 'string' ? { title: options } : options;
  return invoke<void>('plugin:notification|notify', { options: value });
}
