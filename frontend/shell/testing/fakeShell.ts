// The shell's internals stand-in (fakeInternals.js, shared with the browser tests), installed
// on the test window.
import type { ShellInternals } from '../runtime/internals';
import { INTERNALS_KEY } from '../runtime/internals';
import { createFakeInternals, createFakeStore } from './fakeInternals.js';

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  internals: ShellInternals;
  calls: { cmd: string; args: Record<string, unknown> }[];
  handlers: Record<string, CommandHandler>;
  /** Delivers an event to every matching listener, as the native side would. */
  emit(event: string, payload: unknown, windowLabel?: string): void;
  listenerCount(event: string): number;
  callsOf(cmd: string): Record<string, unknown>[];
  uninstall(): void;
}

export function installFakeShell(
  handlers: Record<string, CommandHandler> = {},
  label = 'main',
): FakeShell {
  const fake: FakeShell = Object.assign(createFakeInternals(handlers, label), {
    uninstall() {
      delete (window as unknown as Record<string, unknown>)[INTERNALS_KEY];
    },
  });
  (window as unknown as Record<string, unknown>)[INTERNALS_KEY] = fake.internals;
  return fake;
}

/** A store plug-in over a plain object per file, with a switch to make it fail. */
export function fakeStorePlugin(files: Record<string, Record<string, unknown>> = {}) {
  return createFakeStore(files);
}

/** A stand-in shell with a store plug-in over `files` (kept by the caller) and the given commands. */
export function installFakeShellWithStore(
  files: Record<string, Record<string, unknown>>,
  handlers: Record<string, CommandHandler>,
): FakeShell {
  return installFakeShell({ ...fakeStorePlugin(files).handlers, ...handlers });
}

/** The native commands called, without the plug-ins'. */
export function nativeCalls(fake: FakeShell): FakeShell['calls'] {
  return fake.calls.filter((call) => !call.cmd.startsWith('plugin:'));
}
