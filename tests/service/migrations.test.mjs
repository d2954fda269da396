// @ts-check
// The shipped migrations of service/ on a real PostgreSQL with the platform bootstrap, applied
// with psql as a user applies them: what each signed-in user, the public key and the service
// key may do with the rows of the sync tables and the update feed's bucket, a second apply,
// and a file that fails half-way.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import pg from 'pg';
import { postgresBin, startPostgres } from '../support/postgres.mjs';
import { BOOTSTRAP, migrationFiles } from '../support/standInDatabase.mjs';

const run = promisify(execFile);
let server;
let scratch;
let databases = 0;

before(async () => {
  server = await startPostgres();
  scratch = await mkdtemp(join(tmpdir(), 'quorvel-migrations-'));
});
after(async () => {
  await server?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

/** A new database of the server with the platform bootstrap, and a pool of it. */
async function freshDatabase() {
  const name = `project_${++databases}`;
  const admin = server.client();
  await admin.connect();
  await admin.query(`create database ${name}`);
  await admin.end();
  await server.psql(BOOTSTRAP, { database: name });
  const pool = server.pool({ database: name, max: 4 });
  return { name, pool };
}

async function applyMigrations(database) {
  for (const file of await migrationFiles()) await server.psql(file, { database });
}

/**
 * Runs `sql` in one transaction as the REST service would for these claims (and, as the
 * realtime service does when it authorizes a channel, with the channel's `topic`).
 */
async function asCaller(pool, claims, sql, params = [], topic = null) {
  const client = await pool.connect();
  try {
    await client.query(
      `begin; set local role ${claims.role}; select set_config('request.jwt.claims', ${pg.escapeLiteral(JSON.stringify(claims))}, true); select set_config('realtime.topic', ${pg.escapeLiteral(topic ?? '')}, true)`,
    );
    const result = await client.query(sql, params);
    await client.query('commit');
    return result;
  } catch (error) {
    await client.query('rollback');
    throw error;
  } finally {
    client.release();
  }
}

const user = (id) => ({ role: 'authenticated', sub: id, aud: 'authenticated' });
const ANON = { role: 'anon' };
const SERVICE = { role: 'service_role' };

/** Rejects with the database's SQLSTATE `code`. */
async function refused(promise, code) {
  await assert.rejects(promise, (/** @type {any} */ error) => {
    assert.equal(error.code, code, error.message);
    return true;
  });
}

describe('on a project with the migrations applied', () => {
  let pool;
  const A = randomUUID();
  const B = randomUUID();
  const taskOf = { [A]: randomUUID(), [B]: randomUUID() };

  before(async () => {
    const db = await freshDatabase();
    pool = db.pool;
    await applyMigrations(db.name);
    await pool.query(
      "insert into auth.users (id, email) values ($1, 'a@example.com'), ($2, 'b@example.com')",
      [A, B],
    );
    for (const owner of [A, B]) {
      const as = (sql, params) => asCaller(pool, user(owner), sql, params);
      await as(
        "insert into public.tasks (id, title, user_id) values ($1, 'task of ' || $2::text, $2::uuid)",
        [taskOf[owner], owner],
      );
      await as(
        "insert into public.scribbles (user_id, content) values ($1::uuid, 'notes of ' || $1::text)",
        [owner],
      );
      await as(
        `insert into public.user_settings (user_id, payload) values ($1, '{"theme":"paper"}')`,
        [owner],
      );
    }
  });
  after(() => pool?.end());

  async function snapshot() {
    const { rows } = await pool.query(
      `select 'tasks' as t, id::text as key, user_id::text as owner, title as value from public.tasks
       union all select 'scribbles', user_id::text, user_id::text, content from public.scribbles
       union all select 'user_settings', user_id::text, user_id::text, payload::text from public.user_settings
       order by 1, 2`,
    );
    return rows;
  }

  // Each table with its key for a user's row, a changed value and a new row of a user.
  const TABLES = [
    {
      table: 'tasks',
      keyOf: (owner) => taskOf[owner],
      keyColumn: 'id',
      change: "title = 'changed'",
      newRow: (owner, key = randomUUID()) => ({
        sql: "insert into public.tasks (id, title, user_id) values ($1, 'new', $2)",
        params: [key, owner],
      }),
      upsert: (key, owner) => ({
        sql: `insert into public.tasks (id, title, user_id) values ($1, 'taken', $2)
              on conflict (id) do update set title = excluded.title, user_id = excluded.user_id`,
        params: [key, owner],
      }),
    },
    {
      table: 'scribbles',
      keyOf: (owner) => owner,
      keyColumn: 'user_id',
      change: "content = 'changed'",
      newRow: (owner) => ({
        sql: "insert into public.scribbles (user_id, content) values ($1, 'new')",
        params: [owner],
      }),
      upsert: (key) => ({
        sql: `insert into public.scribbles (user_id, content) values ($1, 'taken')
              on conflict (user_id) do update set content = excluded.content`,
        params: [key],
      }),
    },
    {
      table: 'user_settings',
      keyOf: (owner) => owner,
      keyColumn: 'user_id',
      change: `payload = '{"theme":"changed"}'`,
      newRow: (owner) => ({
        sql: `insert into public.user_settings (user_id, payload) values ($1, '{}')`,
        params: [owner],
      }),
      upsert: (key) => ({
        sql: `insert into public.user_settings (user_id, payload) values ($1, '{"theme":"taken"}')
              on conflict (user_id) do update set payload = excluded.payload`,
        params: [key],
      }),
    },
  ];

  for (const spec of TABLES) {
    const { table, keyOf, keyColumn, change } = spec;

    test(`${table}: user A reads, updates and deletes none of B's rows`, async () => {
      const before = await snapshot();
      const all = await asCaller(pool, user(A), `select user_id from public.${table}`);
      assert.deepEqual(
        all.rows.map((row) => row.user_id),
        [A],
      );
      const byKey = await asCaller(
        pool,
        user(A),
        `select * from public.${table} where ${keyColumn} = $1`,
        [keyOf(B)],
      );
      assert.equal(byKey.rowCount, 0);
      const updated = await asCaller(
        pool,
        user(A),
        `update public.${table} set ${change} where ${keyColumn} = $1`,
        [keyOf(B)],
      );
      assert.equal(updated.rowCount, 0);
      const deleted = await asCaller(
        pool,
        user(A),
        `delete from public.${table} where user_id = $1`,
        [B],
      );
      assert.equal(deleted.rowCount, 0);
      assert.deepEqual(await snapshot(), before);
    });

    test(`${table}: user A writes no row under B's id, takes none of B's and gives none away`, async () => {
      const before = await snapshot();
      const asB = spec.newRow(B);
      await refused(asCaller(pool, user(A), asB.sql, asB.params), '42501');
      // An upsert onto B's row: B's key, written by A.
      const onto = spec.upsert(keyOf(B), A);
      await refused(asCaller(pool, user(A), onto.sql, onto.params), '42501');
      // Re-owning A's own row to B.
      await refused(
        asCaller(pool, user(A), `update public.${table} set user_id = $1 where user_id = $2`, [
          B,
          A,
        ]),
        '42501',
      );
      assert.deepEqual(await snapshot(), before);
    });
  }

  test('a row written without user_id belongs to the caller', async () => {
    const key = randomUUID();
    await asCaller(pool, user(A), "insert into public.tasks (id, title) values ($1, 'mine')", [
      key,
    ]);
    const { rows } = await pool.query('select user_id from public.tasks where id = $1', [key]);
    assert.deepEqual(rows, [{ user_id: A }]);
    await pool.query('delete from public.tasks where id = $1', [key]);
  });

  test('the public key reaches no table, and no signed-in user empties one', async () => {
    const before = await snapshot();
    for (const table of ['tasks', 'scribbles', 'user_settings']) {
      for (const sql of [
        `select * from public.${table}`,
        `insert into public.${table} (user_id) values ('${A}')`,
        `update public.${table} set user_id = user_id`,
        `delete from public.${table}`,
      ]) {
        await refused(asCaller(pool, ANON, sql), '42501');
      }
      await refused(asCaller(pool, user(A), `truncate public.${table}`), '42501');
    }
    assert.deepEqual(await snapshot(), before);
  });

  test('the service key reaches every row', async () => {
    const { rows } = await asCaller(
      pool,
      SERVICE,
      'select user_id from public.tasks order by user_id',
    );
    assert.deepEqual(
      rows.map((row) => row.user_id),
      [A, B].sort(),
    );
  });

  test('deleting a user takes their rows with them', async () => {
    const C = randomUUID();
    await pool.query("insert into auth.users (id, email) values ($1, 'c@example.com')", [C]);
    await asCaller(pool, user(C), "insert into public.tasks (id, title) values ($1, 'c')", [
      randomUUID(),
    ]);
    await asCaller(pool, user(C), "insert into public.scribbles (content) values ('c')");
    await asCaller(pool, user(C), `insert into public.user_settings (payload) values ('{}')`);
    await pool.query('delete from auth.users where id = $1', [C]);
    const { rows } = await pool.query(
      `select (select count(*) from public.tasks where user_id = $1)
            + (select count(*) from public.scribbles where user_id = $1)
            + (select count(*) from public.user_settings where user_id = $1) as left`,
      [C],
    );
    assert.equal(Number(rows[0].left), 0);
  });

  test("a user's channels: only that user hears and sends; another user and the public key do not", async () => {
    const topics = (id) => [`tasks:${id}`, `scribbles:${id}`, `user_settings:${id}`];
    for (const topic of [...topics(B), 'tasks:anything']) {
      await asCaller(
        pool,
        SERVICE,
        "insert into realtime.messages (topic, extension, event, payload, private) values ($1, 'broadcast', 'task-refresh', '{}', true)",
        [topic],
      );
    }
    const hears = async (claims, topic) =>
      (
        await asCaller(
          pool,
          claims,
          'select topic from realtime.messages where topic = $1',
          [topic],
          topic,
        )
      ).rowCount;
    const send = (claims, topic) =>
      asCaller(
        pool,
        claims,
        "insert into realtime.messages (topic, extension, event, payload, private) values ($1, 'broadcast', 'task-refresh', '{}', true)",
        [topic],
        topic,
      );
    for (const topic of topics(B)) {
      assert.equal(await hears(user(B), topic), 1, topic);
      await send(user(B), topic);
      for (const claims of [user(A), ANON]) {
        assert.equal(await hears(claims, topic), 0, `${claims.role} ${topic}`);
        await refused(send(claims, topic), '42501');
      }
    }
    // A topic that names no user is nobody's private channel.
    assert.equal(await hears(user(B), 'tasks:anything'), 0);
    await refused(send(user(B), 'tasks:anything'), '42501');
  });

  test('the update feed bucket is public; clients read its objects and write none', async () => {
    const { rows } = await pool.query(
      "select public from storage.buckets where id = 'quorvel-updates'",
    );
    assert.deepEqual(rows, [{ public: true }]);
    await asCaller(
      pool,
      SERVICE,
      "insert into storage.objects (bucket_id, name) values ('quorvel-updates', 'latest.json')",
    );
    for (const claims of [ANON, user(A)]) {
      const read = await asCaller(
        pool,
        claims,
        "select name from storage.objects where bucket_id = 'quorvel-updates'",
      );
      assert.deepEqual(read.rows, [{ name: 'latest.json' }]);
      await refused(
        asCaller(
          pool,
          claims,
          "insert into storage.objects (bucket_id, name) values ('quorvel-updates', 'evil.json')",
        ),
        '42501',
      );
      const changed = await asCaller(
        pool,
        claims,
        "update storage.objects set name = 'evil.json' where bucket_id = 'quorvel-updates'",
      );
      const removed = await asCaller(
        pool,
        claims,
        "delete from storage.objects where bucket_id = 'quorvel-updates'",
      );
      assert.deepEqual([changed.rowCount, removed.rowCount], [0, 0]);
    }
  });
});

async function schemaDump(database) {
  const { stdout } = await run(
    join(postgresBin(), 'pg_dump'),
    // A fixed restrict key: pg_dump otherwise writes a random one into every dump.
    [
      '--schema-only',
      '--no-owner',
      '--restrict-key=quorvel',
      '-h',
      server.socketDir,
      '-U',
      'postgres',
      database,
    ],
    { maxBuffer: 1 << 26 },
  );
  return stdout;
}

test('a second apply of the migrations changes nothing', async () => {
  const { name, pool } = await freshDatabase();
  try {
    await applyMigrations(name);
    const rowsOf = async () =>
      (await pool.query('select xmin::text, * from storage.buckets order by id')).rows;
    const first = { schema: await schemaDump(name), buckets: await rowsOf() };
    await applyMigrations(name);
    assert.equal(await schemaDump(name), first.schema);
    assert.deepEqual(await rowsOf(), first.buckets);
  } finally {
    await pool.end();
  }
});

test('a migration that fails half-way leaves the database as it was', async () => {
  for (const file of await migrationFiles()) {
    const { name, pool } = await freshDatabase();
    try {
      // The files before it, as a user would have applied them.
      for (const earlier of (await migrationFiles()).filter((f) => f < file))
        await server.psql(earlier, { database: name });
      const before = await schemaDump(name);
      const bucketsBefore = (await pool.query('select * from storage.buckets')).rows;
      const text = await readFile(file, 'utf8');
      const at = text.lastIndexOf('commit;');
      assert.ok(at > 0, `${basename(file)} ends its one transaction`);
      const broken = join(scratch, basename(file));
      await writeFile(broken, `${text.slice(0, at)}select 1 / 0;\n${text.slice(at)}`);
      await assert.rejects(server.psql(broken, { database: name }), /division by zero/);
      assert.equal(await schemaDump(name), before, basename(file));
      assert.deepEqual((await pool.query('select * from storage.buckets')).rows, bucketsBefore);
    } finally {
      await pool.end();
    }
  }
});
