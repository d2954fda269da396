// Injected before the page starts to stand in for the shell's internals object, following the
// contract of frontend/shell/runtime/internals.ts. Calls are recorded on window.__fakeShell;
// `answers` maps a command to a value, or to { error: text } for a rejection.
window.__installFakeShell = function (answers) {
  const callbacks = new Map();
  const listeners = new Map();
  const store = {};
  let nextId = 1;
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
      if (cmd === 'plugin:store|load') return Promise.resolve(1);
      if (cmd === 'plugin:store|get') {
        return Promise.resolve({ exists: args.key in store, value: store[args.key] ?? null });
      }
      if (cmd === 'plugin:store|set') {
        store[args.key] = args.value;
        return Promise.resolve(null);
      }
      if (cmd === 'plugin:store|save') return Promise.resolve(null);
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
  window.__fakeShell = { calls, store, listeners };
};
