// Injected before the page starts to stand in for the shell's internals object, following the
// contract of frontend/shell/runtime/internals.ts. Calls are recorded on window.__fakeShell;
// `answers` maps a command to a value, or to { error: text } for a rejection. Each store file
// is kept in local storage under "quorvel:" and its name, as the page keeps it in a browser.
// `__fakeShell.emit(event, payload)` delivers a native event to the page's listeners.
window.__installFakeShell = function (answers) {
  const callbacks = new Map();
  const listeners = new Map();
  const files = new Map();
  let nextId = 1;
  const fileOf = (rid) => files.get(rid) ?? { path: '', data: {} };
  const readFile = (path) => {
    try {
      const parsed = JSON.parse(localStorage.getItem('quorvel:' + path) ?? '{}');
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
    } catch {
      return {};
    }
  };
  const calls = [];
  const internals = {
    metadata: { currentWindow: { label: 'main' } },
    transformCallback(fn, once) {
      const id = nextId++;
      callbacks.set(id, { fn, once: Boolean(once) });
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
    invoke(cmd, args) {
      args = JSON.parse(JSON.stringify(args ?? {}));
      calls.push({ cmd, args });
      if (cmd === 'plugin:event|listen') {
        const id = nextId++;
        listeners.set(id, args);
        return Promise.resolve(id);
      }
      if (cmd === 'plugin:event|unlisten') {
        listeners.delete(args.eventId);
        return Promise.resolve(null);
      }
      if (cmd === 'plugin:store|load') {
        for (const [rid, file] of files) if (file.path === args.path) return Promise.resolve(rid);
        const rid = nextId++;
        files.set(rid, { path: args.path, data: readFile(args.path) });
        return Promise.resolve(rid);
      }
      if (cmd === 'plugin:store|get') {
        const { data } = fileOf(args.rid);
        return Promise.resolve({ exists: args.key in data, value: data[args.key] ?? null });
      }
      if (cmd === 'plugin:store|set') {
        fileOf(args.rid).data[args.key] = args.value;
        return Promise.resolve(null);
      }
      if (cmd === 'plugin:store|delete') {
        const { data } = fileOf(args.rid);
        const existed = args.key in data;
        delete data[args.key];
        return Promise.resolve(existed);
      }
      if (cmd === 'plugin:store|save') {
        const file = fileOf(args.rid);
        localStorage.setItem('quorvel:' + file.path, JSON.stringify(file.data));
        return Promise.resolve(null);
      }
      if (Object.prototype.hasOwnProperty.call(answers, cmd)) {
        const answer = answers[cmd];
        return answer && typeof answer === 'object' && 'error' in answer
          ? Promise.reject(answer.error)
          : Promise.resolve(answer);
      }
      return Promise.reject('Command ' + cmd + ' not found');
    },
  };
  window.__QUORVEL_INTERNALS__ = internals;
  const emit = (event, payload) => {
    for (const [id, listener] of listeners) {
      if (listener.event === event) {
        internals.runCallback(listener.handler, { event, id, payload: payload ?? null });
      }
    }
  };
  window.__fakeShell = { calls, files, listeners, emit };
};
