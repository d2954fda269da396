// @ts-check
// The stand-in's database: a private PostgreSQL with the platform bootstrap and the shipped
// migrations of service/ applied, plus what only tests need in a schema of their own
// ("stand_in"): row changes of the published tables captured for the change channels, and
// writes made to fail on chosen rows.
import { readFile, readdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { startPostgres } from './postgres.mjs';

const ROOT = new URL('../../', import.meta.url);
export const BOOTSTRAP = fileURLToPath(new URL('tests/support/platform-bootstrap.sql', ROOT));
export const MIGRATIONS = fileURLToPath(new URL('service/migrations/', ROOT));

/** The migration files of service/, in the order they are applied. */
export async function migrationFiles() {
  return (await readdir(MIGRATIONS))
    .filter((name) => /^\d{4}_[a-z0-9_]+\.sql$/.test(name))
    .sort()
    .map((name) => `${MIGRATIONS}${name}`);
}

const KEYS = { tasks: 'id', scribbles: 'user_id', user_settings: 'user_id' };
const HIDDEN = 'stand_in_hidden_';

const TEST_SUPPORT = `
create schema stand_in;

create table stand_in.changes (
  id bigserial primary key,
  tbl text not null,
  type text not null,
  record jsonb,
  old_record jsonb
);

create function stand_in.capture() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  change_id bigint;
begin
  insert into stand_in.changes (tbl, type, record, old_record)
  values (tg_table_name, tg_op,
          case when tg_op = 'DELETE' then null else to_jsonb(new) end,
          case when tg_op = 'INSERT' then null else to_jsonb(old) end)
  returning id into change_id;
  perform pg_notify('stand_in_changes', change_id::text);
  return null;
end
$$;

create table stand_in.row_failures (key text primary key, code text not null);

create function stand_in.fail_rows() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  row_key text;
  failure text;
begin
  row_key := (case when tg_op = 'DELETE' then to_jsonb(old) else to_jsonb(new) end) ->> tg_argv[0];
  select f.code into failure from stand_in.row_failures f where f.key = row_key;
  if failure is not null then
    raise exception using errcode = failure, message = case failure
      when '23502' then format('null value in column "title" of relation "%s" violates not-null constraint', tg_table_name)
      when '42501' then format('new row violates row-level security policy for table "%s"', tg_table_name)
      when '22P02' then format('invalid input syntax for type uuid: "%s"', row_key)
      else 'stand-in failure ' || failure end;
  end if;
  return case when tg_op = 'DELETE' then old else new end;
end
$$;

do $$
declare
  target record;
begin
  for target in select tablename from pg_publication_tables
                where pubname = 'supabase_realtime' and schemaname = 'public' loop
    execute format('create trigger stand_in_capture after insert or update or delete on public.%I
                    for each row execute function stand_in.capture()', target.tablename);
  end loop;
end
$$;
`;

function failTrigger(table, key) {
  return `create trigger stand_in_fail_rows before insert or update or delete on public.${table}
          for each row execute function stand_in.fail_rows('${key}');`;
}

/**
 * Starts the database; `onChange(table, type, record, oldRecord)` hears every committed row
 * change of the tables in the change channels' publication.
 */
export async function startStandInDatabase({ onChange }) {
  const server = await startPostgres();
  const admin = server.pool({ user: 'postgres', max: 4 });
  const api = server.pool({ user: 'authenticator', max: 16 });
  let listener = null;
  try {
    for (const file of [BOOTSTRAP, ...(await migrationFiles())])
      await admin.query(await readFile(file, 'utf8'));
    await admin.query(
      TEST_SUPPORT +
        Object.entries(KEYS)
          .map(([table, key]) => failTrigger(table, key))
          .join('\n'),
    );
    listener = server.client();
    await listener.connect();
    await listener.query('listen stand_in_changes');
  } catch (error) {
    await listener?.end().catch(() => {});
    await Promise.allSettled([admin.end(), api.end()]);
    await server.stop();
    throw error;
  }

  // Changes go out in commit order, each once.
  let draining = Promise.resolve();
  listener.on('notification', () => {
    draining = draining
      .then(async () => {
        const { rows } = await listener.query(
          'with taken as (delete from stand_in.changes returning *) select * from taken order by id',
        );
        for (const row of rows) await onChange(row.tbl, row.type, row.record, row.old_record);
      })
      .catch(() => {});
  });
  listener.on('error', () => {});

  let cache = null;
  /** The tables of "public" with their columns and keys, as the REST service caches them. */
  async function schema() {
    cache ??= admin
      .query(
        `select c.relname as name,
                array_agg(a.attname::text order by a.attnum) as columns,
                array_agg(t.typname::text order by a.attnum) as types,
                coalesce((select array_agg(k.attname::text order by k.attnum)
                            from pg_index i
                            join pg_attribute k on k.attrelid = i.indrelid and k.attnum = any(i.indkey)
                           where i.indrelid = c.oid and i.indisprimary), '{}') as key,
                exists (select 1 from pg_publication_tables p
                         where p.pubname = 'supabase_realtime' and p.schemaname = 'public'
                           and p.tablename = c.relname) as published
           from pg_class c
           join pg_namespace n on n.oid = c.relnamespace and n.nspname = 'public'
           join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
           join pg_type t on t.oid = a.atttypid
          where c.relkind in ('r', 'v', 'p')
          group by c.oid, c.relname`,
      )
      .then(({ rows }) => new Map(rows.map((row) => [row.name, row])))
      .catch((error) => {
        cache = null;
        throw error;
      });
    return cache;
  }

  async function ddl(sql) {
    await admin.query(sql);
    cache = null;
  }

  async function restoreHidden() {
    const { rows } = await admin.query(
      `select (select count(*) from pg_class where relname = '${HIDDEN}user_settings')::int as settings,
              (select count(*) from pg_attribute where attrelid = 'public.tasks'::regclass
                 and attname like '${HIDDEN}%')::int as columns`,
    );
    if (rows[0].settings)
      await ddl(`alter table public.${HIDDEN}user_settings rename to user_settings`);
    if (rows[0].columns) await setMissingTaskColumns(false);
  }

  async function setMissingTaskColumns(on) {
    const [from, to] = on ? ['', HIDDEN] : [HIDDEN, ''];
    const { rows } = await admin.query(
      `select attname from pg_attribute where attrelid = 'public.tasks'::regclass
        and attname in ('${from}recurrence', '${from}ink')`,
    );
    for (const { attname } of rows)
      await ddl(
        `alter table public.tasks rename column ${attname} to ${to}${attname.slice(from.length)}`,
      );
  }

  return {
    server,
    /** Connections as the REST service's login role. */
    api,
    admin,
    schema,
    /** Empties every table and undoes the schema faults. */
    async reset() {
      await restoreHidden();
      await admin.query(
        'truncate auth.users, public.tasks, public.scribbles, public.user_settings, stand_in.changes, stand_in.row_failures cascade',
      );
      cache = null;
    },
    async insertUser(id, email) {
      await admin.query('insert into auth.users (id, email) values ($1, $2)', [id, email]);
    },
    /** Deletes an auth user; their rows go with it (the tables' foreign keys cascade). */
    async deleteUser(id) {
      const { rowCount } = await admin.query('delete from auth.users where id = $1', [id]);
      return rowCount > 0;
    },
    async rows(table, userId) {
      const order = table === 'tasks' ? 'created_at, sort_order, id' : 'user_id';
      const { rows } = await admin.query(
        `select coalesce(json_agg(t order by ${order}), '[]')::text as rows from public.${table} t
          where $1::uuid is null or t.user_id = $1::uuid`,
        [userId ?? null],
      );
      return JSON.parse(rows[0].rows);
    },
    /** Upserts rows on the table's key, bypassing row security. */
    async writeRows(table, rows) {
      const list = Array.isArray(rows) ? rows : [rows];
      if (list.length === 0) return [];
      const columns = [...new Set(list.flatMap((row) => Object.keys(row)))];
      const quoted = columns.map((column) => `"${column}"`);
      const updates = quoted.filter((column) => column !== `"${KEYS[table]}"`);
      const { rows: written } = await admin.query(
        `insert into public.${table} (${quoted.join(', ')})
         select ${quoted.join(', ')} from json_populate_recordset(null::public.${table}, $1::json)
         on conflict ("${KEYS[table]}") do ${updates.length ? `update set ${updates.map((c) => `${c} = excluded.${c}`).join(', ')}` : 'nothing'}
         returning to_jsonb(${table}.*) as row`,
        [JSON.stringify(list)],
      );
      return written.map(({ row }) => row);
    },
    async deleteRow(table, key) {
      await admin.query(`delete from public.${table} where "${KEYS[table]}"::text = $1`, [key]);
    },
    async failRow(key, code) {
      if (code)
        await admin.query(
          'insert into stand_in.row_failures (key, code) values ($1, $2) on conflict (key) do update set code = excluded.code',
          [key, code],
        );
      else await admin.query('delete from stand_in.row_failures where key = $1', [key]);
    },
    setMissingTaskColumns,
    async setMissingSettingsTable(on) {
      const exists = await admin.query(
        `select to_regclass('public.user_settings') is not null as here`,
      );
      if (on && exists.rows[0].here)
        await ddl(`alter table public.user_settings rename to ${HIDDEN}user_settings`);
      if (!on && !exists.rows[0].here)
        await ddl(`alter table public.${HIDDEN}user_settings rename to user_settings`);
    },
    async close() {
      await listener.end().catch(() => {});
      await Promise.allSettled([admin.end(), api.end()]);
      await server.stop();
    },
  };
}
