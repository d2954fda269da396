// @ts-check
// The shipped "delete-account" function's request handling under Node, against the stand-in's
// auth service and its REST service on a real PostgreSQL with the shipped migrations.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, beforeEach, test } from 'node:test';
import { createDeleteAccountHandler } from '../../service/functions/delete-account/handler.js';
import { signJwt } from '../support/jwt.mjs';
import { STAND_IN_ANON_KEY, STAND_IN_SECRET, STAND_IN_SERVICE_KEY } from '../support/keys.mjs';
import { startStandIn } from '../support/standIn.mjs';

let standIn;
before(async () => {
  standIn = await startStandIn();
});
after(() => standIn?.close());
beforeEach(() => standIn.hooks.reset());

const log = [];
const seen = [];
function handler(env = {}) {
  const values = {
    SUPABASE_URL: standIn.url,
    SUPABASE_SERVICE_ROLE_KEY: STAND_IN_SERVICE_KEY,
    ...env,
  };
  return createDeleteAccountHandler({
    env: (name) => values[name],
    log: (line) => log.push(line),
    fetch: (url, init) => {
      seen.push({ url: String(url), headers: new Headers(init?.headers) });
      return fetch(url, init);
    },
  });
}

/**
 * @param {Record<string, string>} [headers]
 * @param {{ method?: string, env?: Record<string, string | undefined> }} [options]
 */
function call(headers = {}, { method = 'POST', env } = {}) {
  return handler(env)(
    new Request(`${standIn.url}/functions/v1/delete-account`, {
      method,
      headers: { apikey: STAND_IN_ANON_KEY, 'Content-Type': 'application/json', ...headers },
      body: method === 'POST' ? '{}' : undefined,
    }),
  );
}

/** A user with one row in each table. */
async function userWithRows(email) {
  const { id } = await standIn.hooks.createUser(email, 'secret-1');
  const { access_token: token } = standIn.hooks.sessionFor(email);
  await standIn.hooks.writeRow('tasks', {
    id: randomUUID(),
    title: `task of ${email}`,
    user_id: id,
  });
  await standIn.hooks.writeRow('scribbles', { user_id: id, content: `notes of ${email}` });
  await standIn.hooks.writeRow('user_settings', { user_id: id, payload: { theme: 'paper' } });
  return { id, email, token };
}

async function rowOwners() {
  const owners = [];
  for (const table of ['tasks', 'scribbles', 'user_settings'])
    for (const row of await standIn.hooks.rows(table)) owners.push(`${table}:${row.user_id}`);
  return owners.sort();
}

test("the caller's token removes exactly the caller's rows and user", async () => {
  const ana = await userWithRows('ana@example.com');
  const bo = await userWithRows('bo@example.com');
  seen.length = 0;

  const reply = await call({ Authorization: `Bearer ${ana.token}` });
  assert.equal(reply.status, 200);
  assert.deepEqual(await reply.json(), { success: true });
  assert.equal(reply.headers.get('access-control-allow-origin'), '*');
  assert.deepEqual(await rowOwners(), [
    `scribbles:${bo.id}`,
    `tasks:${bo.id}`,
    `user_settings:${bo.id}`,
  ]);
  assert.deepEqual(
    standIn.hooks.users().map((user) => user.email),
    ['bo@example.com'],
  );
  // The service key it used came from its environment; the caller's token only asked who.
  const withServiceKey = seen.filter(
    (entry) => entry.headers.get('authorization') === `Bearer ${STAND_IN_SERVICE_KEY}`,
  );
  assert.equal(withServiceKey.length, seen.length - 1);
  assert.match(seen[0].url, /\/auth\/v1\/user$/);

  // The same token again: its user is gone.
  const again = await call({ Authorization: `Bearer ${ana.token}` });
  assert.equal(again.status, 401);
});

const forged = (claims) => signJwt(claims, 'not-the-platform-secret');
/** @type {[string, (user: { id: string, token: string }) => Record<string, string>][]} */
const REFUSED = [
  ['no Authorization header', () => ({})],
  ['an empty bearer', () => ({ Authorization: 'Bearer ' })],
  ['a header that is not a bearer', (user) => ({ Authorization: `Basic ${user.token}` })],
  [
    'a forged token',
    (user) => ({
      Authorization: `Bearer ${forged({ sub: user.id, role: 'authenticated', exp: 4102444800 })}`,
    }),
  ],
  [
    'an expired token',
    (user) => ({
      Authorization: `Bearer ${signJwt({ sub: user.id, role: 'authenticated', aud: 'authenticated', exp: 1 }, STAND_IN_SECRET)}`,
    }),
  ],
  ['the public key as the bearer', () => ({ Authorization: `Bearer ${STAND_IN_ANON_KEY}` })],
  ['the service key as the bearer', () => ({ Authorization: `Bearer ${STAND_IN_SERVICE_KEY}` })],
];

for (const [name, headersOf] of REFUSED) {
  test(`refused with 401 and nothing deleted: ${name}`, async () => {
    const ana = await userWithRows('ana@example.com');
    const reply = await call(headersOf(ana));
    assert.equal(reply.status, 401);
    const body = await reply.json();
    assert.equal(typeof body.error, 'string');
    assert.notEqual(body.success, true);
    assert.deepEqual(await rowOwners(), [
      `scribbles:${ana.id}`,
      `tasks:${ana.id}`,
      `user_settings:${ana.id}`,
    ]);
    assert.equal(standIn.hooks.users().length, 1);
  });
}

test('a token that expired at the auth service is refused', async () => {
  const ana = await userWithRows('ana@example.com');
  standIn.hooks.expireTokens();
  const reply = await call({ Authorization: `Bearer ${ana.token}` });
  assert.equal(reply.status, 401);
  assert.equal(standIn.hooks.users().length, 1);
});

test('the preflight answers CORS; other methods and a missing configuration are refused', async () => {
  const preflight = await call({}, { method: 'OPTIONS' });
  assert.equal(preflight.status, 200);
  assert.equal(preflight.headers.get('access-control-allow-origin'), '*');
  assert.match(preflight.headers.get('access-control-allow-headers'), /authorization/);
  assert.match(preflight.headers.get('access-control-allow-methods'), /POST/);
  assert.equal((await call({}, { method: 'GET' })).status, 405);

  const ana = await userWithRows('ana@example.com');
  const unconfigured = await call(
    { Authorization: `Bearer ${ana.token}` },
    { env: { SUPABASE_SERVICE_ROLE_KEY: undefined } },
  );
  assert.equal(unconfigured.status, 500);
  assert.equal(typeof (await unconfigured.json()).error, 'string');
  assert.equal(standIn.hooks.users().length, 1);
});

test('a failing deletion answers an error and keeps the user', async () => {
  const ana = await userWithRows('ana@example.com');
  standIn.hooks.failRequests(503, 'DELETE /rest/v1/scribbles');
  const reply = await call({ Authorization: `Bearer ${ana.token}` });
  assert.equal(reply.status, 500);
  assert.equal(typeof (await reply.json()).error, 'string');
  assert.deepEqual(
    standIn.hooks.users().map((user) => user.email),
    ['ana@example.com'],
  );
  assert.ok(log.some((line) => line.includes('scribbles') && line.includes('503')));
});

test('through the stand-in as the page calls it', async () => {
  const ana = await userWithRows('ana@example.com');
  const reply = await fetch(`${standIn.url}/functions/v1/delete-account`, {
    method: 'POST',
    headers: { apikey: STAND_IN_ANON_KEY, Authorization: `Bearer ${ana.token}` },
  });
  assert.deepEqual(await reply.json(), { success: true });
  assert.deepEqual(await rowOwners(), []);
});

// Runs last: the lines logged by every case above.
test('nothing it logged carries a token or an e-mail address', () => {
  assert.ok(log.length > 0);
  const text = log.join('\n');
  assert.doesNotMatch(text, /@example\.com/);
  assert.doesNotMatch(text, /eyJ[\w-]+\.[\w-]+/);
});
