// The one stand-in for the shell's injected internals object, following the contract of
// runtime/internals.ts. Unit tests use it through fakeShell.ts; the browser tests inject the
// source text of these functions (browser-tests/fakeInternals.mjs builds the script), so each
// function here must be self-contained: it may reach nothing outside its own body.

/** @typedef {(args: Record<string, unknown>) => unknown} CommandHandler */
/** @typedef {{ event: string, handler: number, target?: { kind: string, label?: string } }} Listener */

/**
 * Internals that keep callbacks and event listeners and answer commands from a table of
 * handlers (looked up on `fake.handlers` at each call, so a test may swap the table). A handler
 * that throws rejects the call with the thrown text; an unknown command rejects with
 * "Command <name> not found".
 * @param {Record<string, CommandHandler>} [handlers]
 * @param {string} [label]
 */
export function createFakeInternals(handlers = {}, label = 'main') {
  /** @type {Map<number, { fn: (data: unknown) => void, once: boolean }>} */
  const callbacks = new Map();
  /** @type {Map<number, Listener>} */
  const listeners = new Map();
  /** @type {{ cmd: string, args: Record<string, unknown> }[]} */
  const calls = [];
  let nextId = 1;

  const internals = {
    metadata: { currentWindow: { label } },
    /** @param {(data: unknown) => void} fn @param {boolean} [once] */
    transformCallback(fn, once = false) {
      const id = nextId++;
      callbacks.set(id, { fn, once: Boolean(once) });
      return id;
    },
    /** @param {number} id */
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    /** @param {number} id @param {unknown} data */
    runCallback(id, data) {
      const entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.fn(data);
    },
    /** @param {string} cmd @param {unknown} [rawArgs] @returns {Promise<unknown>} */
    async invoke(cmd, rawArgs) {
      /** @type {Record<string, unknown>} */
      const args = JSON.parse(JSON.stringify(rawArgs ?? {}));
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
          target: /** @type {Listener['target']} */ (args.target),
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

  const fake = {
    internals,
    calls,
    listeners,
    handlers,
    /**
     * Delivers an event to every matching listener, as the native side would.
     * @param {string} event @param {unknown} payload @param {string} [windowLabel]
     */
    emit(event, payload, windowLabel = label) {
      for (const [id, listener] of [...listeners]) {
        if (listener.event !== event) continue;
        if (listener.target?.kind === 'Window' && listener.target.label !== windowLabel) continue;
        internals.runCallback(listener.handler, { event, id, payload: payload ?? null });
      }
    },
    /** @param {string} event */
    listenerCount(event) {
      return [...listeners.values()].filter((listener) => listener.event === event).length;
    },
    /** @param {string} cmd */
    callsOf(cmd) {
      return calls.filter((call) => call.cmd === cmd).map((call) => call.args);
    },
  };
  return fake;
}

/**
 * Store plug-in handlers over a plain object per file, with a switch to make them fail. A file
 * loaded twice keeps its resource id. Given a `Storage`, each file is read from it on first load
 * and written to it on save, under "quorvel:" and its name, as the page keeps it in a browser.
 * @param {Record<string, Record<string, unknown>>} [files]
 * @param {Storage} [storage]
 */
export function createFakeStore(files = {}, storage) {
  /** @type {Map<number, string>} */
  const rids = new Map();
  let nextRid = 1;
  const state = { failing: false };
  /** @param {string} path @returns {Record<string, unknown>} */
  const stored = (path) => {
    try {
      const parsed = JSON.parse(storage?.getItem('quorvel:' + path) ?? '{}');
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
    } catch {
      return {};
    }
  };
  /** @param {Record<string, unknown>} args */
  const nameOf = (args) => {
    if (state.failing) throw new Error('store write failed');
    const name = rids.get(Number(args.rid));
    if (name === undefined) throw new Error('unknown resource');
    return name;
  };
  /** @param {Record<string, unknown>} args */
  const file = (args) => {
    const name = nameOf(args);
    files[name] ??= {};
    return files[name];
  };
  /** @type {Record<string, CommandHandler>} */
  const handlers = {
    'plugin:store|load': (args) => {
      const path = String(args.path);
      for (const [rid, name] of rids) if (name === path) return rid;
      const rid = nextRid++;
      rids.set(rid, path);
      if (storage && !Object.hasOwn(files, path)) files[path] = stored(path);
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
      const name = nameOf(args);
      files[name] ??= {};
      storage?.setItem('quorvel:' + name, JSON.stringify(files[name]));
      return null;
    },
  };
  return { files, handlers, state };
}
