// Guest module for native events, through the shell's event plug-in.
import { invoke, transformCallback, unregisterCallback } from './core';
import type { EventTarget } from '../nativeCommands';

export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type { EventTarget } from '../nativeCommands';
export type EventCallback<T> = (event: ShellEvent<T>) => void;
export type UnlistenFn = () => void;

/** Subscribes to an event; the answered function ends the subscription. */
export async function listen<T = unknown>(
  event: string,
  handler: EventCallback<T>,
  target: EventTarget = { kind: 'Any' },
): Promise<UnlistenFn> {
  const handlerId = transformCallback<ShellEvent<T>>(handler);
  let eventId: number;
  try {
    eventId = await invoke('plugin:event|listen', { event, target, handler: handlerId });
  } catch (error) {
    unregisterCallback(handlerId);
    throw error;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    unregisterCallback(handlerId);
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => {
      // The page no longer hears it either way.
    });
  };
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke('plugin:event|emit', { event, payload: payload ?? null });
}
