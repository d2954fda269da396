// The injected page runtime over a fake transport that answers like the shell.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const source = readFileSync(new URL('../../src/shell/page_runtime.js', import.meta.url), 'utf8');

function load(answer) {
  const sent = [];
  const window = {};
  const context = vm.createContext({
    window,
    btoa,
    JSON,
    Map,
    Promise,
    Uint8Array,
    ArrayBuffer,
    Object,
    String,
  });
  const script = source
    .replaceAll('__QUORVEL_POST__', '(m) => window.__post(m)')
    .replaceAll('__QUORVEL_WINDOW_LABEL__', '"main"');
  window.__post = (message) => {
    sent.push(message);
    return answer(message);
  };
  vm.runInContext(script, context);
  return { internals: window.__QUORVEL_INTERNALS__, sent };
}

// Objects made inside the vm realm carry its prototypes; compare their plain form.
const plain = (v) => JSON.parse(JSON.stringify(v));

const reply = (m, ok, payload) =>
  Promise.resolve({ type: 'reply', callback: ok ? m.callback : m.error, payload });

test('invoke resolves with the value and rejects with the error text', async () => {
  const { internals, sent } = load((m) =>
    reply(m, m.cmd === 'get_tasks', m.cmd === 'get_tasks' ? [1] : `Command ${m.cmd} not found`),
  );
  assert.deepEqual(plain(await internals.invoke('get_tasks')), [1]);
  await assert.rejects(internals.invoke('nope', { a: 1 }), (e) => e === 'Command nope not found');
  assert.deepEqual(plain(sent[0].args), {});
  assert.deepEqual(plain(sent[1].args), { a: 1 });
  assert.notEqual(sent[0].callback, sent[0].error);
});

test('a transport failure rejects the call', async () => {
  const { internals } = load(() => Promise.reject(new Error('gone')));
  await assert.rejects(internals.invoke('x'), (e) => e === 'gone');
});

test('listen hands events to the handler until unlistened', async () => {
  let listener = 0;
  const { internals, sent } = load((m) =>
    reply(m, true, m.cmd === 'plugin:event|listen' ? ++listener : null),
  );
  const seen = [];
  const unlisten = await internals.listen('reminder-triggered', (e) => seen.push(e));
  const handler = sent[0].args.handler;
  internals.dispatch({
    type: 'event',
    event: 'reminder-triggered',
    id: 1,
    handler,
    payload: { taskId: 't' },
  });
  assert.deepEqual(plain(seen), [{ event: 'reminder-triggered', id: 1, payload: { taskId: 't' } }]);
  await unlisten();
  assert.deepEqual(plain(sent[1].args), { event: 'reminder-triggered', eventId: 1 });
  internals.dispatch(
    JSON.stringify({ type: 'event', event: 'reminder-triggered', id: 1, handler, payload: 2 }),
  );
  assert.equal(seen.length, 1);
});

test('channel messages are delivered in index order', async () => {
  const { internals, sent } = load((m) => reply(m, true, null));
  const got = [];
  const channel = new internals.Channel((m) => got.push(m));
  await internals.invoke('plugin:updater|download', { onEvent: channel });
  assert.deepEqual(plain(sent[0].args.onEvent), { __channel__: channel.id });
  for (const index of [1, 0, 3, 2])
    internals.dispatch({ type: 'channel', id: channel.id, index, message: index });
  assert.deepEqual(got, [0, 1, 2, 3]);
});

test('bytes travel as base64 and the window handle names its label', async () => {
  const { internals, sent } = load((m) => reply(m, true, null));
  await internals.invoke('upload', new Uint8Array([0, 1, 2]));
  assert.deepEqual(plain(sent[0].args), { __bytes__: 'AAEC' });
  await internals.getCurrentWindow().setSize({ width: 500, height: 400 });
  assert.equal(sent[1].cmd, 'plugin:window|set_size');
  assert.deepEqual(plain(sent[1].args), { label: 'main', width: 500, height: 400 });
  assert.equal(internals.metadata.currentWindow.label, 'main');
});
