// Guest module for command calls: the typed front of the internals object.
import { requireInternals } from './internals';
import type { CommandAnswer, CommandArgList, CommandName } from '../nativeCommands';

/** Calls a native or plug-in command; rejects with the command's error text. */
export function invoke<C extends CommandName>(
  cmd: C,
  ...[args]: CommandArgList<C>
): Promise<CommandAnswer<C>> {
  try {
    return requireInternals().invoke(cmd, args ?? {}) as Promise<CommandAnswer<C>>;
  } catch (error) {
    return Promise.reject(error);
  }
}

export function transformCallback<T>(fn: (data: T) => void, once = false): number {
  return requireInternals().transformCallback(fn as (data: unknown) => void, once);
}

export function unregisterCallback(id: number): void {
  requireInternals().unregisterCallback(id);
}

/** A stream of messages from one command call (for example download progress). */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.onmessage = onmessage;
    this.id = transformCallback<T>((message) => this.onmessage(message));
  }

  /** Stops delivery; the native side may still send, the page just no longer listens. */
  close(): void {
    unregisterCallback(this.id);
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}
