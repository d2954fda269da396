// A stand-in for the shell's injected internals object, for tests: it keeps callbacks and
// event listeners the way the contract in runtime/internals.ts says and answers commands from
// a table of handlers. A handler that throws rejects the call with the thrown text.
import type { ShellInternals } from '../runtime/internals';
import { INTERNALS_KEY } from '../runtime/internals';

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

interface Listener {
  event: string;
  handler: number;
  target: { kind: string; label?: string };
}

export function installFakeShell(
  handlers: Record<string, CommandHandler> = {},
  label = 'main',
): FakeShell {
  const callbacks = new Map<number, { fn: (data: unknown) => void; once: boolean }>();
  const listeners = new Map<number, Listener>();
  let nextId = 1;
  const calls: FakeShell['calls'] = [];

  const internals: ShellInternals = {
    metadata: { currentWindow: { label } },
    transformCallback(fn, once = false) {
      const id = nextId++;
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, data) {
      const entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.fn(data);
    },
    async invoke(cmd, rawArgs) {
      const args = JSON.parse(JSON.stringify(rawArgs ?? {})) as Record<string, unknown>;
      calls.push({ cmd, args });
      const handler = fake.handlers[cmd];
      if (handler) {
        try {
          return await handler(args);
        } catch (error) {
          throw error instanceof Error ? error.message : String(error);
        }
      }
      if (cmd === 'plugin:event|listen') {
        const id = nextId++;
        listeners.set(id, {
          event: String(args.event),
          handler: Number(args.handler),
          target: args.target as Listener['target'],
        });
        return id;
      }
      if (cmd === 'plugin:event|unlisten') {
        listeners.delete(Number(args.eventId));
        return null;
      }
      throw `Command ${cmd} not found`;
    },
  };

  const fake: FakeShell = {
    internals,
    calls,
    handlers,
    emit(event, payload, windowLabel = label) {
      for (const [id, listener] of [...listeners]) {
        if (listener.event !== event) continue;
        if (listener.target?.kind === 'Window' && listener.target.label !== windowLabel) continue;
        internals.runCallback(listener.handler, { event, id, payload });
      }
    },
    listenerCount(event) {
      return [...listeners.values()].filter((listener) => listener.event === event).length;
    },
    callsOf(cmd) {
      return calls.filter((call) => call.cmd === cmd).map((call) => call.args);
    },
    uninstall() {
      delete (window as unknown as Record<string, unknown>)[INTERNALS_KEY];
    },
  };
  (window as unknown as Record<string, unknown>)[INTERNALS_KEY] = internals;
  return fake;
}

/** A store plug-in over a plain object per file, with a switch to make it fail. */
export function fakeStorePlugin(files: Record<string, Record<string, unknown>> = {}) {
  const rids = new Map<number, string>();
  let nextRid = 1;
  const state = { failing: false };
  const file = (args: Record<string, unknown>) => {
    if (state.failing) throw new Error('store write failed');
    const name = rids.get(Number(args.rid));
    if (!name) throw new Error('unknown resource');
    files[name] ??= {};
    return files[name];
  };
  const handlers: Record<string, CommandHandler> = {
    'plugin:store|load': (args) => {
      const rid = nextRid++;
      rids.set(rid, String(args.path));
      return rid;
    },
    'plugin:store|get': (args) => {
      const data = file(args);
      const key = String(args.key);
      return { exists: Object.hasOwn(data, key), value: data[key] ?? null };
    },
    'plugin:store|set': (args) => {
      file(args)[String(args.key)] = args.value;
      return null;
    },
    'plugin:store|delete': (args) => {
      const data = file(args);
      const had = Object.hasOwn(data, String(args.key));
      delete data[String(args.key)];
      return had;
    },
    'plugin:store|save': (args) => {
      file(args);
      return null;
    },
  };
  return { files, handlers, state };
}
