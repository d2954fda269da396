// @ts-check
// The hosted REST service's table endpoints as the page's client library calls them, run on a
// real PostgreSQL: each request is one transaction under the caller's role with the caller's
// claims in `request.jwt.claims`, so the database's grants and row security decide what it
// may read and change, and its errors come back in the REST service's shape.
//
//   const rest = createRest({ pool, schema });
//   const { status, body, headers } = await rest.handle({ claims, method, table, query, headers, body })
import pg from 'pg';

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;
const API_ROLES = new Set(['anon', 'authenticated', 'service_role']);
const RESERVED = new Set(['select', 'order', 'on_conflict', 'columns', 'limit', 'offset']);

export class RestError extends Error {
  constructor(status, code, message, details = null, hint = null) {
    super(message);
    this.status = status;
    this.body = { code, details, hint, message };
  }
}

const quote = (name) => `"${name.replaceAll('"', '""')}"`;

function identifier(name) {
  if (!IDENTIFIER.test(name))
    throw new RestError(400, 'PGRST100', `"failed to parse select parameter (${name})"`);
  return quote(name);
}

/** The REST service's HTTP status for a database error. */
export function statusOfDatabaseError(code, role) {
  if (code === '42501') return role === 'anon' ? 401 : 403;
  if (code === '23503' || code === '23505') return 409;
  if (code === '42P01' || code === '42883') return 404;
  if (code === '25006') return 405;
  if (code === 'P0001') return 400;
  if (/^(08|53)/.test(code)) return 503;
  if (/^(09|25|2D|38|39|3B|40|54|55|57|58|F0|HV|P0|XX)/.test(code)) return 500;
  if (/^(0L|0P|28)/.test(code)) return 403;
  return 400;
}

function parsePrefer(header) {
  const text = String(header ?? '');
  return {
    representation: text.includes('return=representation'),
    merge: text.includes('resolution=merge-duplicates'),
    ignore: text.includes('resolution=ignore-duplicates'),
  };
}

/**
 * @param {{ pool: pg.Pool, schema: () => Promise<Map<string, { columns: string[], key: string[] }>> }} options
 *   `schema` answers the tables of "public" (the REST service's schema cache).
 */
export function createRest({ pool, schema }) {
  async function table(name) {
    const found = (await schema()).get(name);
    if (!found)
      throw new RestError(
        404,
        'PGRST205',
        `Could not find the table 'public.${name}' in the schema cache`,
      );
    return { name, ...found };
  }

  function knownColumn(definition, column) {
    if (!definition.columns.includes(column)) {
      throw new RestError(
        400,
        'PGRST204',
        `Could not find the '${column}' column of '${definition.name}' in the schema cache`,
      );
    }
    return quote(column);
  }

  function selectList(definition, select, from) {
    if (!select || select.trim() === '*') return `${from}.*`;
    return select
      .split(',')
      .map((part) => part.trim())
      .map((column) => (column === '*' ? `${from}.*` : `${from}.${identifier(column)}`))
      .join(', ');
  }

  function whereClause(query, from, params) {
    const conditions = [];
    for (const [column, expression] of query) {
      if (RESERVED.has(column)) continue;
      const match = /^eq\.(.*)$/s.exec(expression);
      if (!match)
        throw new RestError(
          400,
          'PGRST100',
          `"failed to parse filter (${expression})" (line 1, column 1)`,
        );
      params.push(match[1]);
      conditions.push(`${from}.${identifier(column)} = $${params.length}`);
    }
    return conditions.length ? ` where ${conditions.join(' and ')}` : '';
  }

  function orderClause(order, from) {
    if (!order) return '';
    const terms = order.split(',').map((part) => {
      const [column, ...modifiers] = part.trim().split('.');
      let term = `${from}.${identifier(column)}`;
      for (const modifier of modifiers) {
        if (modifier === 'asc' || modifier === 'desc') term += ` ${modifier}`;
        else if (modifier === 'nullsfirst') term += ' nulls first';
        else if (modifier === 'nullslast') term += ' nulls last';
        else
          throw new RestError(
            400,
            'PGRST100',
            `"failed to parse order (${order})" (line 1, column 1)`,
          );
      }
      return term;
    });
    return ` order by ${terms.join(', ')}`;
  }

  function pageClause(query) {
    let text = '';
    for (const name of ['limit', 'offset']) {
      const value = query.get(name);
      if (value === null) continue;
      if (!/^\d+$/.test(value))
        throw new RestError(400, 'PGRST100', `"failed to parse ${name} parameter (${value})"`);
      text += ` ${name} ${value}`;
    }
    return text;
  }

  /** Rows as JSON text, projected by `select`, from a query named `_w`. */
  const projected = (definition, select) =>
    `select coalesce(json_agg(_r), '[]')::text as rows, count(*)::int as n from (select ${selectList(definition, select, '_w')} from _w) _r`;

  function bodyRows(body) {
    if (Array.isArray(body)) return body;
    if (body && typeof body === 'object') return [body];
    throw new RestError(400, 'PGRST102', 'Empty or invalid json');
  }

  function insertColumns(definition, rows, query) {
    const given = query.get('columns');
    if (given) {
      return given
        .split(',')
        .map((name) => knownColumn(definition, name.trim().replace(/^"|"$/g, '')));
    }
    const keys = Object.keys(rows[0] ?? {});
    for (const row of rows) {
      if (!row || typeof row !== 'object' || Array.isArray(row))
        throw new RestError(400, 'PGRST102', 'Empty or invalid json');
      const own = Object.keys(row);
      if (own.length !== keys.length || own.some((key) => !keys.includes(key)))
        throw new RestError(400, 'PGRST102', 'All object keys must match');
    }
    return keys.map((key) => knownColumn(definition, key));
  }

  function buildStatement({ method, definition, query, body, prefer }) {
    const target = `public.${quote(definition.name)}`;
    const from = quote(definition.name);
    const params = [];
    const select = query.get('select');
    if (method === 'GET' || method === 'HEAD') {
      const where = whereClause(query, from, params);
      const sql =
        `with _w as (select ${from}.* from ${target}${where}${orderClause(query.get('order'), from)}${pageClause(query)}) ` +
        projected(definition, select);
      return { sql, params };
    }
    if (method === 'POST') {
      const rows = bodyRows(body);
      const columns = insertColumns(definition, rows, query);
      params.push(JSON.stringify(rows));
      let conflict = '';
      if (prefer.merge || prefer.ignore) {
        const onConflict = query.get('on_conflict');
        const keys = onConflict
          ? onConflict.split(',').map((name) => knownColumn(definition, name.trim()))
          : definition.key.map(quote);
        const updates = columns.filter((column) => !keys.includes(column));
        conflict =
          prefer.merge && updates.length
            ? ` on conflict (${keys.join(', ')}) do update set ${updates.map((c) => `${c} = excluded.${c}`).join(', ')}`
            : ` on conflict (${keys.join(', ')}) do nothing`;
      }
      const insert = columns.length
        ? `insert into ${target} (${columns.join(', ')}) select ${columns.join(', ')} from json_populate_recordset(null::${target}, $1::json)`
        : `insert into ${target} select * from json_populate_recordset(null::${target}, $1::json) where false`;
      const sql = `with _w as (${insert}${conflict} returning ${target}.*) ${projected(definition, select)}`;
      return { sql, params, empty: rows.length === 0 };
    }
    if (method === 'PATCH') {
      if (!body || typeof body !== 'object' || Array.isArray(body))
        throw new RestError(400, 'PGRST102', 'Empty or invalid json');
      const columns = Object.keys(body).map((key) => knownColumn(definition, key));
      params.push(JSON.stringify(body));
      const where = whereClause(query, from, params);
      if (columns.length === 0) {
        const sql = `with _w as (select ${from}.* from ${target} where false) ${projected(definition, select)}`;
        return { sql, params: [] };
      }
      const sets = columns.map((column) => `${column} = _b.${column}`).join(', ');
      const sql =
        `with _w as (update ${target} set ${sets} from json_populate_record(null::${target}, $1::json) _b${where} returning ${from}.*) ` +
        projected(definition, select);
      return { sql, params };
    }
    if (method === 'DELETE') {
      const where = whereClause(query, from, params);
      const sql = `with _w as (delete from ${target}${where} returning ${from}.*) ${projected(definition, select)}`;
      return { sql, params };
    }
    throw new RestError(405, 'PGRST117', `Unsupported HTTP method: ${method}`);
  }

  /** Runs `sql` in one transaction as the claims' role, as the REST service does. */
  async function asCaller(claims, sql, params) {
    const role = claims?.role;
    if (!API_ROLES.has(role)) throw new RestError(401, 'PGRST301', `role "${role}" is not allowed`);
    const client = await pool.connect();
    try {
      await client.query(
        `begin; set local role ${quote(role)}; select set_config('request.jwt.claims', ${pg.escapeLiteral(JSON.stringify(claims))}, true)`,
      );
      const result = await client.query(sql, params);
      await client.query('commit');
      return result.rows[0];
    } catch (error) {
      await client.query('rollback').catch(() => {});
      if (error instanceof pg.DatabaseError) {
        throw new RestError(
          statusOfDatabaseError(error.code, role),
          error.code,
          error.message,
          error.detail ?? null,
          error.hint ?? null,
        );
      }
      throw error;
    } finally {
      client.release();
    }
  }

  return {
    asCaller,
    /** One request; answers the status, the body (a value or undefined) and extra headers. */
    async handle({ claims, method, table: name, query, headers, body }) {
      const definition = await table(name);
      const prefer = parsePrefer(headers.prefer);
      const statement = buildStatement({ method, definition, query, body, prefer });
      const { rows, n } = statement.empty
        ? { rows: '[]', n: 0 }
        : await asCaller(claims, statement.sql, statement.params);
      const list = JSON.parse(rows);
      if (method === 'GET' || method === 'HEAD') {
        if (String(headers.accept ?? '').includes('application/vnd.pgrst.object+json')) {
          if (n !== 1) {
            throw new RestError(
              406,
              'PGRST116',
              'JSON object requested, multiple (or no) rows returned',
              `The result contains ${n} rows`,
            );
          }
          return { status: 200, body: list[0] };
        }
        return {
          status: 200,
          body: list,
          headers: { 'Content-Range': n ? `0-${n - 1}/*` : '*/*' },
        };
      }
      if (method === 'POST') return { status: 201, body: prefer.representation ? list : undefined };
      return prefer.representation ? { status: 200, body: list } : { status: 204, body: undefined };
    },
  };
}
