// @ts-check
// The stand-in against the real supabase-js client, as the page uses it.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';
import { startStandIn } from './standIn.mjs';
import { STAND_IN_ANON_KEY } from './keys.mjs';

let standIn;
before(async () => {
  standIn = await startStandIn();
});
after(() => standIn.close());
beforeEach(() => standIn.hooks.reset());

function memoryStorage() {
  const values = new Map();
  return {
    getItem: async (key) => values.get(key) ?? null,
    setItem: async (key, value) => void values.set(key, value),
    removeItem: async (key) => void values.delete(key),
    values,
  };
}

function client(storage = memoryStorage()) {
  return createClient(standIn.url, standIn.anonKey, {
    auth: {
      storage,
      persistSession: true,
      autoRefreshToken: false,
      detectSessionInUrl: false,
      flowType: 'pkce',
    },
    realtime: { transport: WebSocket },
  });
}

async function signedIn(email, password = 'secret-1') {
  await standIn.hooks.createUser(email, password);
  const supabase = client();
  const { data, error } = await supabase.auth.signInWithPassword({ email, password });
  assert.equal(error, null);
  return { supabase, userId: data.user.id };
}

const uuid = () => crypto.randomUUID();
const task = (userId, extra = {}) => ({
  id: uuid(),
  title: 'Task',
  due_date: null,
  is_completed: false,
  completed_at: null,
  created_at: new Date().toISOString(),
  sort_order: 0,
  user_id: userId,
  recurrence: 'none',
  ink: null,
  ...extra,
});

test('the test key is the one the build embeds', async () => {
  const { readFileSync } = await import('node:fs');
  assert.equal(
    readFileSync(new URL('./test-anon-key.txt', import.meta.url), 'utf8').trim(),
    STAND_IN_ANON_KEY,
  );
});

test('sign-up with confirmation: no session until the link is followed, then a PKCE exchange', async () => {
  const supabase = client();
  const { data, error } = await supabase.auth.signUp({
    email: 'Ana@Example.com',
    password: 'secret-1',
    options: { emailRedirectTo: 'http://127.0.0.1:9/auth/callback?state=abc' },
  });
  assert.equal(error, null);
  assert.equal(data.session, null);
  const refused = await supabase.auth.signInWithPassword({
    email: 'ana@example.com',
    password: 'secret-1',
  });
  assert.equal(refused.error?.message, 'Email not confirmed');

  const location = new URL(await standIn.hooks.followConfirmation('ana@example.com'));
  assert.equal(location.searchParams.get('state'), 'abc');
  const exchanged = await supabase.auth.exchangeCodeForSession(location.searchParams.get('code'));
  assert.equal(exchanged.error, null);
  assert.equal(exchanged.data.session.user.email, 'ana@example.com');
  // Another install has no verifier for the code.
  const again = await client().auth.exchangeCodeForSession(location.searchParams.get('code'));
  assert.ok(again.error);
});

test('sign-up without confirmation signs in at once; errors come as the service words them', async () => {
  standIn.hooks.setConfirmations(false);
  const supabase = client();
  const { data } = await supabase.auth.signUp({ email: 'bo@example.com', password: 'secret-1' });
  assert.ok(data.session?.access_token);
  const twice = await client().auth.signUp({ email: 'bo@example.com', password: 'secret-1' });
  assert.equal(twice.error?.message, 'User already registered');
  const short = await client().auth.signUp({ email: 'cy@example.com', password: '12345' });
  assert.equal(short.error?.message, 'Password should be at least 6 characters.');
  const wrong = await client().auth.signInWithPassword({
    email: 'bo@example.com',
    password: 'nope-nope',
  });
  assert.equal(wrong.error?.message, 'Invalid login credentials');
});

test('rows: select in order, single reads, upsert on conflict, patch, delete', async () => {
  const { supabase, userId } = await signedIn('ana@example.com');
  const a = task(userId, { title: 'A', sort_order: 2 });
  const b = task(userId, { title: 'B', sort_order: 1 });
  assert.equal((await supabase.from('tasks').upsert([a, b], { onConflict: 'id' })).error, null);
  assert.equal(
    (await supabase.from('tasks').upsert({ ...a, title: 'A2' }, { onConflict: 'id' })).error,
    null,
  );
  const { data } = await supabase
    .from('tasks')
    .select('id,title')
    .eq('user_id', userId)
    .order('sort_order');
  assert.deepEqual(
    data.map((row) => row.title),
    ['B', 'A2'],
  );
  await supabase.from('tasks').update({ sort_order: 9 }).eq('user_id', userId).eq('id', b.id);
  await supabase.from('tasks').delete().eq('user_id', userId).eq('id', a.id);
  assert.deepEqual(
    (await standIn.hooks.rows('tasks')).map((row) => [row.title, row.sort_order]),
    [['B', 9]],
  );

  const none = await supabase.from('scribbles').select('content').eq('user_id', userId).single();
  assert.equal(none.error?.code, 'PGRST116');
  assert.equal(
    (await supabase.from('scribbles').select('content').eq('user_id', userId).maybeSingle()).data,
    null,
  );
  const missing = await supabase
    .from('tasks')
    .upsert({ id: uuid(), user_id: userId }, { onConflict: 'id' });
  assert.equal(missing.error?.code, '23502');
  const badId = await supabase
    .from('tasks')
    .upsert(task(userId, { id: 'not-a-uuid' }), { onConflict: 'id' });
  assert.equal(badId.error?.code, '22P02');
  assert.deepEqual(Object.keys(badId.error).sort(), ['code', 'details', 'hint', 'message']);
});

test('row security: another user reads, changes and deletes nothing; the anon key sees nothing', async () => {
  const ana = await signedIn('ana@example.com');
  const bo = await signedIn('bo@example.com');
  const row = task(ana.userId, { title: 'mine' });
  await ana.supabase.from('tasks').upsert(row, { onConflict: 'id' });

  assert.deepEqual((await bo.supabase.from('tasks').select('*')).data, []);
  const overwrite = await bo.supabase
    .from('tasks')
    .upsert({ ...row, user_id: bo.userId }, { onConflict: 'id' });
  assert.equal(overwrite.status, 403);
  assert.equal(overwrite.error?.code, '42501');
  const inject = await bo.supabase.from('tasks').upsert(task(ana.userId), { onConflict: 'id' });
  assert.equal(inject.error?.code, '42501');
  await bo.supabase.from('tasks').delete().eq('id', row.id);
  await bo.supabase.from('tasks').update({ title: 'theirs' }).eq('id', row.id);
  assert.deepEqual(
    (await standIn.hooks.rows('tasks')).map((r) => r.title),
    ['mine'],
  );

  const anon = client();
  const anonRead = await anon.from('tasks').select('*');
  assert.equal(anonRead.data, null);
  assert.equal(anonRead.error?.code, '42501');
  assert.equal((await anon.from('tasks').upsert(task(ana.userId))).error?.code, '42501');
});

test('faults: missing columns and settings table, 5xx, per-row codes, offline, token expiry', async () => {
  const { supabase, userId } = await signedIn('ana@example.com');
  await standIn.hooks.setMissingTaskColumns(true);
  const select = await supabase.from('tasks').select('id,ink').eq('user_id', userId);
  assert.equal(select.error?.code, '42703');
  const write = await supabase.from('tasks').upsert(task(userId), { onConflict: 'id' });
  assert.equal(write.error?.code, 'PGRST204');
  await standIn.hooks.setMissingTaskColumns(false);

  await standIn.hooks.setMissingSettingsTable(true);
  const settings = await supabase
    .from('user_settings')
    .select('payload')
    .eq('user_id', userId)
    .maybeSingle();
  assert.match(settings.error?.message ?? '', /schema cache/);
  await standIn.hooks.setMissingSettingsTable(false);

  const row = task(userId);
  await standIn.hooks.failRow(row.id, '23502');
  assert.equal(
    (await supabase.from('tasks').upsert(row, { onConflict: 'id' })).error?.code,
    '23502',
  );
  await standIn.hooks.failRow(row.id, null);

  standIn.hooks.failRequests(503, '/rest/v1/tasks');
  assert.equal((await supabase.from('tasks').select('*')).status, 503);
  standIn.hooks.failRequests(null);

  standIn.hooks.setOffline(true);
  const offline = await supabase.from('tasks').select('*');
  assert.equal(offline.status, 0);
  standIn.hooks.setOffline(false);

  standIn.hooks.expireTokens();
  const expired = await supabase.from('tasks').select('*');
  assert.equal(expired.error?.code, 'PGRST303');
  assert.ok(standIn.hooks.requestCount('GET /rest/v1/tasks') >= 3);
});

test("realtime: broadcasts reach the topic's other sockets; row changes only their owner", async () => {
  const ana1 = await signedIn('ana@example.com');
  const ana2 = client();
  await ana2.auth.setSession((await ana1.supabase.auth.getSession()).data.session);
  const bo = await signedIn('bo@example.com');

  const heard = [];
  const joined = (channel) =>
    new Promise((resolve, reject) =>
      channel.subscribe((status, error) =>
        status === 'SUBSCRIBED'
          ? resolve()
          : status !== 'CLOSED' && reject(error ?? new Error(status)),
      ),
    );
  const listener = ana2
    .channel(`tasks:${ana1.userId}`, { config: { broadcast: { self: false } } })
    .on('broadcast', { event: 'task-refresh' }, (message) => heard.push(message.payload));
  await joined(listener);
  const changes = [];
  const rows = ana2
    .channel(`scribbles:${ana1.userId}`)
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table: 'scribbles', filter: `user_id=eq.${ana1.userId}` },
      (change) => changes.push(change),
    );
  await joined(rows);
  const spy = [];
  const boRows = bo.supabase
    .channel(`scribbles:${ana1.userId}`)
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table: 'scribbles', filter: `user_id=eq.${ana1.userId}` },
      (change) => spy.push(change),
    );
  // Another user's token does not join the channel at all.
  await assert.rejects(joined(boRows), /Unauthorized/);

  const sender = ana1.supabase.channel(`tasks:${ana1.userId}`, {
    config: { broadcast: { self: false } },
  });
  await joined(sender);
  assert.equal(
    await sender.send({ type: 'broadcast', event: 'task-refresh', payload: { source: 'x' } }),
    'ok',
  );
  await ana1.supabase
    .from('scribbles')
    .upsert(
      { user_id: ana1.userId, content: 'hi', updated_at: new Date().toISOString() },
      { onConflict: 'user_id' },
    );
  await standIn.hooks.deleteRow('scribbles', ana1.userId);

  const deadline = Date.now() + 3000;
  while ((heard.length < 1 || changes.length < 2) && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(heard, [{ source: 'x' }]);
  assert.deepEqual(
    changes.map((change) => [change.eventType, change.new.content]),
    [
      ['INSERT', 'hi'],
      ['DELETE', undefined],
    ],
  );
  assert.deepEqual(spy, []);

  standIn.hooks.setFailingJoins(true);
  await assert.rejects(joined(ana2.channel('tasks:other')));
  for (const supabase of [ana1.supabase, ana2, bo.supabase]) await supabase.removeAllChannels();
});

test('delete-account removes the user and every row; logout revokes the refresh token', async () => {
  const { supabase, userId } = await signedIn('ana@example.com');
  await supabase.from('tasks').upsert(task(userId), { onConflict: 'id' });
  await supabase
    .from('user_settings')
    .upsert({ user_id: userId, payload: { theme: 'paper' } }, { onConflict: 'user_id' });
  const { data } = await supabase.functions.invoke('delete-account');
  assert.deepEqual(data, { success: true });
  assert.deepEqual(
    [
      await standIn.hooks.rows('tasks'),
      await standIn.hooks.rows('user_settings'),
      standIn.hooks.users(),
    ],
    [[], [], []],
  );

  const other = await signedIn('bo@example.com');
  const { data: session } = await other.supabase.auth.getSession();
  await other.supabase.auth.signOut();
  const refreshed = await client().auth.refreshSession({
    refresh_token: session.session.refresh_token,
  });
  assert.ok(refreshed.error);
});

/** Resolves on SUBSCRIBED; rejects with the refusal otherwise. */
const joinedChannel = (channel) =>
  new Promise((resolve, reject) =>
    channel.subscribe((status, error) =>
      status === 'SUBSCRIBED'
        ? resolve()
        : status !== 'CLOSED' && reject(error ?? new Error(status)),
    ),
  );

test("a user's channels: only that user joins and sends; another user and the public key are refused", async () => {
  const ana = await signedIn('ana@example.com');
  const bo = await signedIn('bo@example.com');
  const topic = `tasks:${bo.userId}`;
  const heard = [];
  const listener = bo.supabase
    .channel(topic, { config: { private: true, broadcast: { self: true } } })
    .on('broadcast', { event: 'task-refresh' }, (message) => heard.push(message.payload));
  await joinedChannel(listener);

  // Joining Bo's topic, private or not: Ana's token and the public key alone are refused.
  const anonymous = client();
  /** @type {[string, typeof anonymous][]} */
  const joiners = [
    ['ana', ana.supabase],
    ['anonymous', anonymous],
  ];
  for (const [who, supabase] of joiners) {
    for (const isPrivate of [true, false]) {
      const channel = supabase.channel(topic, { config: { private: isPrivate } });
      await assert.rejects(joinedChannel(channel), /Unauthorized/, `${who} private=${isPrivate}`);
      await supabase.removeChannel(channel);
    }
    for (const table of ['scribbles', 'user_settings']) {
      const rows = supabase.channel(`${table}:${bo.userId}`, { config: { private: true } });
      await assert.rejects(joinedChannel(rows), /Unauthorized/, `${who} ${table}`);
      await supabase.removeChannel(rows);
    }
    // Sending without a join goes through the broadcast endpoint: refused too.
    const unjoined = supabase.channel(topic, { config: { private: true } });
    assert.equal(
      await unjoined.send({ type: 'broadcast', event: 'task-refresh', payload: { from: who } }),
      'error',
    );
    await supabase.removeChannel(unjoined);
  }

  // Bo's own page hears Bo's other page.
  const second = client();
  await second.auth.setSession((await bo.supabase.auth.getSession()).data.session);
  const sender = second.channel(topic, { config: { private: true } });
  await joinedChannel(sender);
  assert.equal(
    await sender.send({ type: 'broadcast', event: 'task-refresh', payload: { from: 'bo' } }),
    'ok',
  );
  const deadline = Date.now() + 3000;
  while (heard.length < 1 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(heard, [{ from: 'bo' }]);
  for (const supabase of [ana.supabase, bo.supabase, second, anonymous])
    await supabase.removeAllChannels();
});
