// @ts-check
// The page's sync modules in chromium against the hosted-backend stand-in: two devices of one
// user, another user, offline work and the service refusing an entry.
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { launchTestBrowser } from './chromium.mjs';
import { startStaticServer } from './staticServer.mjs';
import { startStandIn } from '../../tests/support/standIn.mjs';
import { buildSyncPage } from '../../tests/support/syncPage/build.mjs';

const PASSWORD = 'correct horse';
let standIn;
let server;
let out;
const contexts = [];

before(async () => {
  standIn = await startStandIn();
  out = await buildSyncPage(standIn);
  server = await startStaticServer(out);
});
after(async () => {
  await server?.close();
  await standIn?.close();
  if (out) await rm(out, { recursive: true, force: true });
});
beforeEach(() => standIn.hooks.reset());
afterEach(async () => {
  for (const browser of contexts.splice(0)) await browser.close();
});

/** One device: its own profile, so its own queue and session. */
async function device(email) {
  const browser = await launchTestBrowser('quorvel-sync-modules');
  contexts.push(browser);
  const { context } = browser;
  /** @type {import('playwright-core').Page & { lines: string[] }} */
  const page = Object.assign(await context.newPage(), { lines: [] });
  page.on('console', (message) => page.lines.push(`${message.type()}: ${message.text()}`));
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => window.syncPage);
  if (!standIn.hooks.users().some((user) => user.email === email)) {
    await standIn.hooks.createUser(email, PASSWORD);
  }
  await page.evaluate(([e, p]) => window.syncPage.signIn(e, p), [email, PASSWORD]);
  const userId = standIn.hooks.users().find((user) => user.email === email).id;
  const call = (name, ...args) => page.evaluate(([n, a]) => window.syncPage[n](...a), [name, args]);
  return { context, page, userId, call };
}

async function until(condition, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 50));
  }
}

const titles = (rows) => rows.map((row) => row.title).sort();

describe('one user on two devices', () => {
  it('edits made offline are queued and sync once the service answers again', async () => {
    const ana = await device('ana@example.com');
    const first = await ana.call('task', 'Buy milk');
    standIn.hooks.setOffline(true);
    await ana.call('syncUpsert', first);
    await ana.call('syncUpsert', { ...first, title: 'Buy oat milk' });
    await ana.call('syncUpsert', await ana.call('task', 'Call Bo'));
    assert.equal((await ana.call('queue')).length, 2);
    assert.deepEqual(await standIn.hooks.rows('tasks'), []);

    standIn.hooks.setOffline(false);
    await ana.call('syncUpsert', await ana.call('task', 'Water plants'));
    assert.deepEqual(titles(await standIn.hooks.rows('tasks', ana.userId)), [
      'Buy oat milk',
      'Call Bo',
      'Water plants',
    ]);
    assert.deepEqual(await ana.call('queue'), []);
  });

  it('a change on one device makes the other re-read its list', async () => {
    const one = await device('ana@example.com');
    const two = await device('ana@example.com');
    await two.call('listen');
    const added = await one.call('task', 'Shared task');
    await one.call('syncUpsert', added);
    await one.call('broadcast', { type: 'UPSERT', task: added });
    await until(async () => (await two.call('heard')).length === 1);
    assert.deepEqual(await two.call('heard'), [{ type: 'REFRESH', reason: 'broadcast' }]);
    assert.deepEqual(
      (await two.call('fetchRemoteTasks')).map((task) => task.title),
      ['Shared task'],
    );
    // What went over the channel was a hint to re-read, with nothing of the task in it.
    const [sent] = standIn.hooks.broadcasts();
    assert.equal(sent.topic, `tasks:${one.userId}`);
    assert.deepEqual(sent.payload.change, { type: 'REFRESH', reason: 'changed' });
    assert.doesNotMatch(JSON.stringify(sent.payload), /Shared task/);
    assert.doesNotMatch(JSON.stringify(sent.payload), new RegExp(added.id));
  });

  it('offline scribble edits merge with newer notes from the other device', async () => {
    const one = await device('ana@example.com');
    const two = await device('ana@example.com');
    const workspace = (pageId, text, at) =>
      JSON.stringify({
        version: 1,
        activePageId: pageId,
        pages: [
          {
            id: 'inbox',
            title: 'Inbox',
            document: { version: 2, lines: [] },
            createdAt: at,
            updatedAt: at,
          },
          {
            id: pageId,
            title: pageId,
            document: { version: 2, lines: [{ id: `${pageId}-1`, text, ink: null }] },
            createdAt: at,
            updatedAt: at,
          },
        ],
      });
    standIn.hooks.setOffline(true);
    await one.call(
      'saveScribbleOffline',
      workspace('offline-page', 'written offline', '2026-01-01T10:00:00.000Z'),
      '2026-01-01T10:00:00.000Z',
    );
    standIn.hooks.setOffline(false);
    await two.call(
      'upsertRemoteScribble',
      workspace('other-page', 'written elsewhere', '2026-01-01T11:00:00.000Z'),
      '2026-01-01T11:00:00.000Z',
    );
    await one.call('flushScribble');
    const [row] = await standIn.hooks.rows('scribbles', one.userId);
    const pages = JSON.parse(row.content)
      .pages.map((page) => page.id)
      .sort();
    assert.deepEqual(pages, ['inbox', 'offline-page', 'other-page']);
    assert.deepEqual(await one.call('scribbleQueue'), []);
  });
});

describe('another user', () => {
  it('can neither read, change, delete nor inject anything of the first', async () => {
    const ana = await device('ana@example.com');
    const bo = await device('bo@example.com');
    const mine = await ana.call('task', 'Ana only');
    const other = await ana.call('task', 'Ana too');
    await ana.call('syncUpsert', mine);
    await ana.call('syncUpsert', other);
    await ana.call('upsertRemoteScribble', 'ana notes', new Date().toISOString());
    await ana.call('upsertRemoteSettings', { theme: 'paper' });
    await ana.call('listen');

    assert.deepEqual(await bo.call('fetchRemoteTasks'), []);
    assert.equal(await bo.call('fetchRemoteScribble'), null);
    assert.equal(await bo.call('fetchRemoteSettings'), null);
    // Bo's queue may hold Ana's ids; the service refuses them for good and they are parked.
    await bo.call('enqueue', { type: 'upsert', task: { ...mine, title: 'hijacked' } });
    await bo.call('enqueue', { type: 'delete', id: other.id });
    for (let attempt = 0; attempt < 3; attempt++) await bo.call('flush').catch(() => {});
    await bo.call('syncSort', [mine.id]);
    // A broadcast on Ana's topic only makes her re-read her own list.
    standIn.hooks.broadcast(`tasks:${ana.userId}`, 'task-refresh', {
      change: { type: 'UPSERT', task: { ...mine, title: 'injected' } },
      source: 'someone-else',
    });
    await until(async () => (await ana.call('heard')).length >= 1);
    assert.deepEqual(await ana.call('heard'), [{ type: 'REFRESH', reason: 'broadcast' }]);

    assert.equal((await standIn.hooks.rows('scribbles', ana.userId))[0].content, 'ana notes');
    assert.deepEqual((await standIn.hooks.rows('user_settings', ana.userId))[0].payload, {
      theme: 'paper',
    });
    const parked = await bo.call('queue');
    assert.equal(parked.length, 1);
    assert.equal(parked[0].parked, true);
  });
});

describe('the queue under faults', () => {
  it('parks an entry the service keeps refusing and lets the rest sync; Sync now retries it', async () => {
    const ana = await device('ana@example.com');
    const stuck = await ana.call('task', 'Refused');
    const fine = await ana.call('task', 'Fine');
    await standIn.hooks.failRow(stuck.id, '23502');
    await ana.call('enqueue', { type: 'upsert', task: stuck });
    await ana.call('enqueue', { type: 'upsert', task: fine });
    for (let attempt = 0; attempt < 3; attempt++) await ana.call('flush').catch(() => {});
    assert.deepEqual(titles(await standIn.hooks.rows('tasks')), ['Fine']);
    await ana.call('syncNow');
    const status = await ana.call('syncStatus');
    assert.equal(status.pendingTasks, 1);
    assert.match(status.lastError, /23502/);

    await standIn.hooks.failRow(stuck.id, null);
    await ana.call('syncNow');
    assert.deepEqual(titles(await standIn.hooks.rows('tasks')), ['Fine', 'Refused']);
    assert.deepEqual(await ana.call('syncStatus').then((s) => [s.pendingTasks, s.lastError]), [
      0,
      null,
    ]);
  });

  it('a change made during a slow flush never overtakes it', async () => {
    const ana = await device('ana@example.com');
    const task = await ana.call('task', 'Version 1');
    await ana.call('enqueue', { type: 'upsert', task });
    standIn.hooks.delay('POST /rest/v1/tasks', 1500);
    const flushing = ana.call('flush');
    await new Promise((r) => setTimeout(r, 300));
    standIn.hooks.clearDelays();
    await ana.call('syncUpsert', { ...task, title: 'Version 2' });
    await flushing;
    assert.deepEqual(titles(await standIn.hooks.rows('tasks')), ['Version 2']);
    const posts = standIn.hooks.requests('POST /rest/v1/tasks');
    assert.equal(posts.length, 2);
  });

  it('a sort naming an unknown id adds no row', async () => {
    const ana = await device('ana@example.com');
    const a = await ana.call('task', 'A');
    const b = await ana.call('task', 'B');
    await ana.call('syncUpsert', a);
    await ana.call('syncUpsert', b);
    await ana.call('syncSort', [b.id, crypto.randomUUID(), a.id]);
    assert.deepEqual(
      (await standIn.hooks.rows('tasks')).map((row) => [row.title, row.sort_order]).sort(),
      [
        ['A', 2],
        ['B', 0],
      ],
    );
  });

  it('deleting the account empties its rows and the stored session', async () => {
    const ana = await device('ana@example.com');
    await ana.call('syncUpsert', await ana.call('task', 'Gone soon'));
    await ana.call('upsertRemoteSettings', { theme: 'fog' });
    const before = await ana.page.evaluate(() => localStorage.getItem('quorvel:auth.json'));
    assert.match(before, /access_token/);
    await ana.call('deleteAccount');
    assert.equal((await ana.call('authState')).status, 'signed-out');
    assert.deepEqual(
      [
        await standIn.hooks.rows('tasks'),
        await standIn.hooks.rows('user_settings'),
        standIn.hooks.users(),
      ],
      [[], [], []],
    );
    const stored = await ana.page.evaluate(() => localStorage.getItem('quorvel:auth.json'));
    assert.doesNotMatch(stored ?? '', /access_token|refresh_token/);
  });
});
