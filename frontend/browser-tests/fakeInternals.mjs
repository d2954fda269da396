// @ts-check
// The script injected before the page starts to stand in for the shell's internals object,
// built from the stand-in the unit tests use (shell/testing/fakeInternals.js). Calls are
// recorded on window.__fakeShell; `answers` maps a command to a value, or to { error: text }
// for a rejection. Store files live in local storage under "quorvel:" and their name.
// `__fakeShell.emit(event, payload)` delivers a native event to the page's listeners.
import { createFakeInternals, createFakeStore } from '../shell/testing/fakeInternals.js';

/** Runs in the page, next to the two functions above. */
function installFakeShell(answers) {
  const store = createFakeStore({}, localStorage);
  const handlers = {};
  for (const [cmd, answer] of Object.entries(answers)) {
    handlers[cmd] =
      answer && typeof answer === 'object' && 'error' in answer
        ? () => {
            throw answer.error;
          }
        : () => answer;
  }
  // The store's own commands win over an answer of the same name.
  const fake = createFakeInternals({ ...handlers, ...store.handlers });
  window.__QUORVEL_INTERNALS__ = fake.internals;
  window.__fakeShell = {
    calls: fake.calls,
    files: store.files,
    listeners: fake.listeners,
    emit: fake.emit,
  };
}

export const fakeShellScript = [
  `const createFakeInternals = ${createFakeInternals.toString()};`,
  `const createFakeStore = ${createFakeStore.toString()};`,
  `window.__installFakeShell = ${installFakeShell.toString()};`,
].join('\n');
