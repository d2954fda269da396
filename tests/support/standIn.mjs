// A local stand-in of the hosted backend for tests: the parts of its auth, REST and realtime
// (websocket, protocol vsn 2.0.0) services that the real supabase-js client calls for the
// tables `tasks`, `scribbles` and `user_settings` and the function "delete-account", with
// per-user row security from the bearer token and hooks that make calls fail.
//
//   const standIn = await startStandIn({ port });
//   standIn.url, standIn.anonKey, standIn.hooks, await standIn.close()
import { createHash, randomBytes, randomUUID } from 'node:crypto';
import { createServer } from 'node:http';
import { WebSocketServer } from 'ws';
import { signJwt, verifyJwt } from './jwt.mjs';
import { STAND_IN_ANON_KEY, STAND_IN_SECRET } from './keys.mjs';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

const TABLES = {
  tasks: {
    key: 'id',
    columns: {
      id: 'uuid',
      title: 'text',
      due_date: 'timestamptz',
      is_completed: 'bool',
      completed_at: 'timestamptz',
      created_at: 'timestamptz',
      sort_order: 'int4',
      user_id: 'uuid',
      recurrence: 'text',
      ink: 'text',
    },
    notNull: ['id', 'title', 'is_completed', 'created_at', 'user_id'],
    defaults: () => ({
      due_date: null,
      is_completed: false,
      completed_at: null,
      created_at: new Date().toISOString(),
      sort_order: 0,
      recurrence: 'none',
      ink: null,
    }),
  },
  scribbles: {
    key: 'user_id',
    columns: { user_id: 'uuid', content: 'text', updated_at: 'timestamptz' },
    notNull: ['user_id', 'content'],
    defaults: () => ({ content: '', updated_at: new Date().toISOString() }),
  },
  user_settings: {
    key: 'user_id',
    columns: { user_id: 'uuid', payload: 'jsonb', updated_at: 'timestamptz' },
    notNull: ['user_id'],
    defaults: () => ({ payload: {}, updated_at: new Date().toISOString() }),
  },
};

const PG_TYPES = {
  uuid: 'uuid',
  text: 'text',
  timestamptz: 'timestamptz',
  bool: 'bool',
  int4: 'int4',
  jsonb: 'jsonb',
};

class ServiceError extends Error {
  constructor(status, code, message, details = null, hint = null) {
    super(message);
    this.status = status;
    this.body = { code, details, hint, message };
  }
}

class AuthError extends Error {
  constructor(status, errorCode, message) {
    super(message);
    this.status = status;
    this.body = { code: status, error_code: errorCode, msg: message };
  }
}

function now() {
  return new Date().toISOString();
}

function initialState() {
  return {
    users: new Map(),
    refreshTokens: new Map(),
    authCodes: new Map(),
    /** Every token handed out, by user id (tests look for them where they must not be). */
    issued: [],
    tables: { tasks: new Map(), scribbles: new Map(), user_settings: new Map() },
  };
}

function initialFaults() {
  return {
    confirmations: true,
    offline: false,
    serverError: null, // { status, match }
    rowFailures: new Map(), // row key -> code
    missingColumns: false,
    missingSettingsTable: false,
    delays: [], // { match, ms }
    failJoins: false,
    tokenLifetimeSeconds: 3600,
    tokensValidAfter: 0,
  };
}

function matches(match, method, path) {
  if (!match) return true;
  if (typeof match === 'function') return match(method, path);
  if (match instanceof RegExp) return match.test(`${method} ${path}`);
  return `${method} ${path}`.includes(match);
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', reject);
  });
}

function cors(request, response) {
  response.setHeader('Access-Control-Allow-Origin', request.headers.origin ?? '*');
  response.setHeader('Vary', 'Origin');
  response.setHeader('Access-Control-Allow-Methods', 'GET,POST,PATCH,PUT,DELETE,OPTIONS');
  response.setHeader(
    'Access-Control-Allow-Headers',
    request.headers['access-control-request-headers'] ??
      'authorization,apikey,content-type,prefer,x-client-info,accept,accept-profile,content-profile,range,x-supabase-api-version',
  );
  response.setHeader('Access-Control-Expose-Headers', 'Content-Range,Content-Location,Location');
  response.setHeader('Access-Control-Max-Age', '600');
}

function send(response, status, body, headers = {}) {
  const text = body === undefined ? '' : JSON.stringify(body);
  response.writeHead(status, {
    ...(body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' }),
    ...headers,
  });
  response.end(text);
}

function userJson(user) {
  return {
    id: user.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: user.email,
    email_confirmed_at: user.confirmedAt,
    phone: '',
    confirmation_sent_at: user.confirmationSentAt,
    confirmed_at: user.confirmedAt,
    last_sign_in_at: user.lastSignInAt,
    app_metadata: { provider: 'email', providers: ['email'] },
    user_metadata: {},
    identities: [],
    created_at: user.createdAt,
    updated_at: user.updatedAt,
    is_anonymous: false,
  };
}

function challengeOf(verifier, method) {
  if (method === 'plain') return verifier;
  return createHash('sha256').update(verifier).digest('base64url');
}

export async function startStandIn({ port = 0, host = '127.0.0.1' } = {}) {
  let state = initialState();
  let faults = initialFaults();
  const requests = [];
  const sockets = new Set();
  let nextBindingId = 1;
  let url = '';

  // ---- tokens ----------------------------------------------------------------------------

  function issueSession(user, sessionId = randomUUID()) {
    const iat = Math.floor(Date.now() / 1000);
    const exp = iat + faults.tokenLifetimeSeconds;
    const accessToken = signJwt(
      {
        aud: 'authenticated',
        exp,
        iat,
        iss: `${url}/auth/v1`,
        sub: user.id,
        email: user.email,
        phone: '',
        app_metadata: { provider: 'email', providers: ['email'] },
        user_metadata: {},
        role: 'authenticated',
        aal: 'aal1',
        session_id: sessionId,
        jti: randomUUID(),
        issued_ms: Date.now(),
      },
      STAND_IN_SECRET,
    );
    const refreshToken = randomBytes(16).toString('hex');
    state.refreshTokens.set(refreshToken, { userId: user.id, sessionId, revoked: false });
    state.issued.push({ userId: user.id, accessToken, refreshToken });
    user.lastSignInAt = now();
    return {
      access_token: accessToken,
      token_type: 'bearer',
      expires_in: faults.tokenLifetimeSeconds,
      expires_at: exp,
      refresh_token: refreshToken,
      user: userJson(user),
    };
  }

  /** The claims of a token: null for none or a bad one; throws for an expired one. */
  function claimsOf(token) {
    const claims = verifyJwt(token, STAND_IN_SECRET);
    if (!claims) return null;
    const nowSeconds = Date.now() / 1000;
    if (
      claims.role !== 'anon' &&
      (claims.exp <= nowSeconds || (claims.issued_ms ?? 0) <= faults.tokensValidAfter)
    ) {
      return { expired: true };
    }
    return claims;
  }

  function requestClaims(request) {
    const apikey = request.headers.apikey;
    if (apikey !== STAND_IN_ANON_KEY) {
      throw new ServiceError(
        401,
        'PGRST301',
        'Invalid API key',
        null,
        'Double check your Supabase `anon` or `service_role` API key.',
      );
    }
    const header = request.headers.authorization ?? '';
    const token = header.startsWith('Bearer ') ? header.slice(7) : apikey;
    const claims = claimsOf(token);
    if (!claims) throw new ServiceError(401, 'PGRST301', 'JWT could not be decoded');
    if (claims.expired) throw new ServiceError(401, 'PGRST303', 'JWT expired');
    return claims;
  }

  function userOfClaims(claims) {
    return claims.role === 'authenticated' ? claims.sub : null;
  }

  // ---- realtime --------------------------------------------------------------------------

  function wsSend(socket, message) {
    if (socket.readyState === 1) socket.send(JSON.stringify(message));
  }

  function encodeBroadcast(topic, event, payload) {
    const topicBytes = Buffer.from(topic);
    const eventBytes = Buffer.from(event);
    const body = Buffer.from(JSON.stringify(payload ?? {}));
    const header = Buffer.from([4, topicBytes.length, eventBytes.length, 0, 1]);
    return Buffer.concat([header, topicBytes, eventBytes, body]);
  }

  function deliverBroadcast(fromSocket, topic, event, payload) {
    for (const socket of sockets) {
      const channel = socket.channels.get(topic);
      if (!channel) continue;
      if (socket === fromSocket && !channel.config?.broadcast?.self) continue;
      if (socket.readyState === 1) socket.send(encodeBroadcast(topic, event, payload));
    }
  }

  function columnsOf(table) {
    return Object.entries(availableColumns(table)).map(([name, type]) => ({
      name,
      type: PG_TYPES[type],
    }));
  }

  function filterAccepts(filter, row) {
    if (!filter) return true;
    const match = /^([a-z_]+)=eq\.(.*)$/.exec(filter);
    if (!match) return false;
    return row && String(row[match[1]]) === match[2];
  }

  /** Row changes reach only channels of sockets whose token is the row owner's. */
  function emitChange(table, type, record, oldRecord) {
    const owner = (record ?? oldRecord)?.user_id;
    for (const socket of sockets) {
      for (const [topic, channel] of socket.channels) {
        const claims = claimsOf(channel.token);
        if (!claims || claims.expired || userOfClaims(claims) !== owner) continue;
        const ids = channel.bindings
          .filter(
            (binding) =>
              binding.schema === 'public' &&
              binding.table === table &&
              (binding.event === '*' || binding.event === type) &&
              filterAccepts(binding.filter, record ?? oldRecord),
          )
          .map((binding) => binding.id);
        if (ids.length === 0) continue;
        wsSend(socket, [
          null,
          null,
          topic,
          'postgres_changes',
          {
            ids,
            data: {
              type,
              schema: 'public',
              table,
              commit_timestamp: now(),
              columns: columnsOf(table),
              record: record ?? {},
              old_record: oldRecord ?? {},
              errors: null,
            },
          },
        ]);
      }
    }
  }

  function decodeBinaryPush(buffer) {
    const view = new Uint8Array(buffer);
    if (view[0] !== 3) return null;
    const [joinLen, refLen, topicLen, eventLen, metaLen, encoding] = view.slice(1, 7);
    let offset = 7;
    const take = (length) => {
      const text = Buffer.from(view.slice(offset, offset + length)).toString('utf8');
      offset += length;
      return text;
    };
    const joinRef = take(joinLen);
    const ref = take(refLen);
    const topic = take(topicLen);
    const event = take(eventLen);
    take(metaLen);
    const rest = Buffer.from(view.slice(offset));
    const payload = encoding === 1 ? JSON.parse(rest.toString('utf8') || '{}') : rest;
    return { joinRef, ref, topic, event, payload };
  }

  function handleJoin(socket, joinRef, ref, topic, payload) {
    const reply = (status, response) =>
      wsSend(socket, [joinRef, ref, topic, 'phx_reply', { status, response }]);
    const token = payload?.access_token ?? socket.apikey;
    const claims = claimsOf(token);
    if (!claims || claims.expired) {
      reply('error', { reason: claims?.expired ? 'Token has expired' : 'Invalid JWT' });
      return;
    }
    if (faults.failJoins) {
      reply('error', { reason: 'Realtime is unavailable (stand-in fault)' });
      return;
    }
    const wanted = payload?.config?.postgres_changes ?? [];
    const bindings = [];
    for (const filter of wanted) {
      if (filter.table === 'user_settings' && faults.missingSettingsTable) {
        reply('error', {
          reason: `Unable to subscribe to changes with given parameters. [schema: public, table: user_settings, filters: [${filter.filter ?? ''}]]`,
        });
        return;
      }
      bindings.push({
        id: nextBindingId++,
        event: filter.event,
        schema: filter.schema,
        table: filter.table,
        filter: filter.filter,
      });
    }
    socket.channels.set(topic, { joinRef, token, config: payload?.config ?? {}, bindings });
    reply('ok', {
      postgres_changes: bindings.map(({ id, event, schema, table, filter }) => ({
        id,
        event,
        schema,
        table,
        filter,
      })),
    });
  }

  function handleSocketMessage(socket, data, isBinary) {
    if (isBinary) {
      const push = decodeBinaryPush(data);
      if (!push || !socket.channels.has(push.topic)) return;
      deliverBroadcast(socket, push.topic, push.event, push.payload);
      if (push.ref)
        wsSend(socket, [
          push.joinRef,
          push.ref,
          push.topic,
          'phx_reply',
          { status: 'ok', response: {} },
        ]);
      return;
    }
    let message;
    try {
      message = JSON.parse(data.toString('utf8'));
    } catch {
      return;
    }
    const [joinRef, ref, topic, event, payload] = message;
    requests.push({ method: 'WS', path: `/realtime/${event}`, topic, at: Date.now() });
    switch (event) {
      case 'heartbeat':
        wsSend(socket, [null, ref, 'phoenix', 'phx_reply', { status: 'ok', response: {} }]);
        break;
      case 'phx_join':
        handleJoin(socket, joinRef, ref, topic, payload);
        break;
      case 'access_token': {
        const channel = socket.channels.get(topic);
        if (channel && payload?.access_token) channel.token = payload.access_token;
        break;
      }
      case 'phx_leave':
        // A leave of an earlier join of the same topic does not end the current one.
        if (socket.channels.get(topic)?.joinRef === joinRef) socket.channels.delete(topic);
        wsSend(socket, [joinRef, ref, topic, 'phx_reply', { status: 'ok', response: {} }]);
        wsSend(socket, [joinRef, joinRef, topic, 'phx_close', {}]);
        break;
      case 'broadcast':
        if (socket.channels.has(topic)) {
          deliverBroadcast(socket, topic, payload?.event, payload?.payload);
          wsSend(socket, [joinRef, ref, topic, 'phx_reply', { status: 'ok', response: {} }]);
        }
        break;
      default:
        wsSend(socket, [joinRef, ref, topic, 'phx_reply', { status: 'ok', response: {} }]);
    }
  }

  // ---- tables ----------------------------------------------------------------------------

  function tableDefinition(name) {
    const table = TABLES[name];
    if (!table || (name === 'user_settings' && faults.missingSettingsTable)) {
      throw new ServiceError(
        404,
        'PGRST205',
        `Could not find the table 'public.${name}' in the schema cache`,
      );
    }
    return table;
  }

  function availableColumns(name) {
    const { columns } = TABLES[name];
    if (name !== 'tasks' || !faults.missingColumns) return columns;
    const { recurrence: _r, ink: _i, ...base } = columns;
    return base;
  }

  function checkValue(table, column, type, value) {
    if (value === null || value === undefined) return;
    const bad = (what) => {
      throw new ServiceError(
        400,
        '22P02',
        `invalid input syntax for type ${what}: "${typeof value === 'object' ? JSON.stringify(value) : value}"`,
      );
    };
    if (type === 'uuid' && (typeof value !== 'string' || !UUID.test(value))) bad('uuid');
    if (type === 'bool' && typeof value !== 'boolean') bad('boolean');
    if (type === 'int4' && (!Number.isInteger(value) || value < -2147483648 || value > 2147483647))
      bad('integer');
    if (type === 'timestamptz' && (typeof value !== 'string' || Number.isNaN(Date.parse(value)))) {
      bad('timestamp with time zone');
    }
    if (type === 'text' && typeof value !== 'string') bad('text');
  }

  function checkRow(name, row) {
    const table = TABLES[name];
    const columns = availableColumns(name);
    for (const [column, value] of Object.entries(row)) {
      checkValue(name, column, columns[column], value);
    }
    for (const column of table.notNull) {
      if (row[column] === null || row[column] === undefined) {
        throw new ServiceError(
          400,
          '23502',
          `null value in column "${column}" of relation "${name}" violates not-null constraint`,
        );
      }
    }
  }

  function checkColumnsKnown(name, row) {
    const columns = availableColumns(name);
    for (const column of Object.keys(row)) {
      if (!(column in columns)) {
        throw new ServiceError(
          400,
          'PGRST204',
          `Could not find the '${column}' column of '${name}' in the schema cache`,
        );
      }
    }
  }

  function rowSecurity(name) {
    return new ServiceError(
      403,
      '42501',
      `new row violates row-level security policy for table "${name}"`,
    );
  }

  function injectedRowFailure(key) {
    const code = faults.rowFailures.get(key);
    if (!code) return;
    const messages = {
      23502: 'null value in column "title" of relation "tasks" violates not-null constraint',
      42501: 'new row violates row-level security policy for table "tasks"',
      '22P02': `invalid input syntax for type uuid: "${key}"`,
    };
    throw new ServiceError(
      code === '42501' ? 403 : 400,
      code,
      messages[code] ?? `stand-in failure ${code}`,
    );
  }

  function parseFilters(name, query) {
    const filters = [];
    for (const [column, expression] of query) {
      if (['select', 'order', 'on_conflict', 'columns', 'limit', 'offset'].includes(column))
        continue;
      if (!(column in availableColumns(name))) {
        throw new ServiceError(400, '42703', `column ${name}.${column} does not exist`);
      }
      const match = /^eq\.(.*)$/s.exec(expression);
      if (!match)
        throw new ServiceError(
          400,
          'PGRST100',
          `"failed to parse filter (${expression})" (line 1, column 1)`,
        );
      filters.push([column, match[1]]);
    }
    return filters;
  }

  function visibleRows(name, userId, filters) {
    if (!userId) return [];
    return [...state.tables[name].values()].filter(
      (row) =>
        row.user_id === userId && filters.every(([column, value]) => String(row[column]) === value),
    );
  }

  function project(name, rows, select) {
    const wanted =
      !select || select === '*'
        ? Object.keys(availableColumns(name))
        : select.split(',').map((c) => c.trim());
    for (const column of wanted) {
      if (!(column in availableColumns(name))) {
        throw new ServiceError(400, '42703', `column ${name}.${column} does not exist`);
      }
    }
    return rows.map((row) =>
      Object.fromEntries(wanted.map((column) => [column, row[column] ?? null])),
    );
  }

  function sortRows(rows, order) {
    if (!order) return rows;
    const keys = order.split(',').map((part) => {
      const [column, direction = 'asc'] = part.split('.');
      return { column, sign: direction === 'desc' ? -1 : 1 };
    });
    const compare = (a, b) => {
      if (a === b) return 0;
      if (a === null || a === undefined) return 1;
      if (b === null || b === undefined) return -1;
      return a < b ? -1 : 1;
    };
    return rows.slice().sort((left, right) => {
      for (const { column, sign } of keys) {
        const result = compare(left[column], right[column]);
        if (result !== 0) return result * sign;
      }
      return 0;
    });
  }

  function requireWriter(name, claims) {
    const userId = userOfClaims(claims);
    if (!userId) throw new ServiceError(401, '42501', `permission denied for table ${name}`);
    return userId;
  }

  function upsertRows(name, userId, body, onConflict, merge) {
    const table = tableDefinition(name);
    const rows = Array.isArray(body) ? body : [body];
    const planned = [];
    for (const given of rows) {
      if (!given || typeof given !== 'object')
        throw new ServiceError(400, 'PGRST102', 'Empty or invalid json');
      checkColumnsKnown(name, given);
      const key = given[table.key];
      injectedRowFailure(key);
      const existing = key === undefined ? undefined : state.tables[name].get(key);
      if (existing && !(merge && onConflict === table.key)) {
        throw new ServiceError(
          409,
          '23505',
          `duplicate key value violates unique constraint "${name}_pkey"`,
        );
      }
      if (existing && existing.user_id !== userId) throw rowSecurity(name);
      const next = existing ? { ...existing, ...given } : { ...table.defaults(), ...given };
      for (const column of Object.keys(next))
        if (!(column in availableColumns(name))) delete next[column];
      checkRow(name, next);
      if (next.user_id !== userId) throw rowSecurity(name);
      planned.push({ key: next[table.key], next, existing });
    }
    for (const { key, next, existing } of planned) {
      state.tables[name].set(key, next);
      emitChange(name, existing ? 'UPDATE' : 'INSERT', next, existing ?? null);
    }
    return planned.map(({ next }) => next);
  }

  function updateRows(name, userId, filters, body) {
    const table = tableDefinition(name);
    if (!body || typeof body !== 'object' || Array.isArray(body))
      throw new ServiceError(400, 'PGRST102', 'Empty or invalid json');
    checkColumnsKnown(name, body);
    const targets = visibleRows(name, userId, filters);
    const planned = targets.map((row) => {
      injectedRowFailure(row[table.key]);
      const next = { ...row, ...body };
      checkRow(name, next);
      if (next.user_id !== userId || next[table.key] !== row[table.key]) throw rowSecurity(name);
      return { row, next };
    });
    for (const { row, next } of planned) {
      state.tables[name].set(next[table.key], next);
      emitChange(name, 'UPDATE', next, row);
    }
    return planned.map(({ next }) => next);
  }

  function deleteRows(name, userId, filters) {
    const table = tableDefinition(name);
    const targets = visibleRows(name, userId, filters);
    for (const row of targets) injectedRowFailure(row[table.key]);
    for (const row of targets) {
      state.tables[name].delete(row[table.key]);
      emitChange(name, 'DELETE', null, row);
    }
    return targets;
  }

  async function handleRest(request, response, name, query) {
    const claims = requestClaims(request);
    tableDefinition(name);
    const userId = userOfClaims(claims);
    const prefer = String(request.headers.prefer ?? '');
    const representation = prefer.includes('return=representation');
    const filters = parseFilters(name, query);
    const method = request.method;
    if (method === 'GET' || method === 'HEAD') {
      const rows = project(
        name,
        sortRows(visibleRows(name, userId, filters), query.get('order')),
        query.get('select'),
      );
      if (String(request.headers.accept ?? '').includes('application/vnd.pgrst.object+json')) {
        if (rows.length !== 1) {
          throw new ServiceError(
            406,
            'PGRST116',
            'JSON object requested, multiple (or no) rows returned',
            `The result contains ${rows.length} rows`,
          );
        }
        return send(response, 200, rows[0]);
      }
      return send(response, 200, rows, { 'Content-Range': `0-${Math.max(rows.length - 1, 0)}/*` });
    }
    const body = JSON.parse((await readBody(request)) || 'null');
    if (method === 'POST') {
      const written = upsertRows(
        name,
        requireWriter(name, claims),
        body,
        query.get('on_conflict'),
        prefer.includes('resolution=merge-duplicates'),
      );
      return representation
        ? send(response, 201, project(name, written, query.get('select')))
        : send(response, 201);
    }
    if (method === 'PATCH') {
      const written = updateRows(name, requireWriter(name, claims), filters, body);
      return representation
        ? send(response, 200, project(name, written, query.get('select')))
        : send(response, 204);
    }
    if (method === 'DELETE') {
      const removed = deleteRows(name, requireWriter(name, claims), filters);
      return representation
        ? send(response, 200, project(name, removed, query.get('select')))
        : send(response, 204);
    }
    throw new ServiceError(405, 'PGRST117', `Unsupported HTTP method: ${method}`);
  }

  // ---- auth ------------------------------------------------------------------------------

  function userByEmail(email) {
    const wanted = String(email ?? '')
      .trim()
      .toLowerCase();
    return [...state.users.values()].find((user) => user.email === wanted);
  }

  function requireApiKey(request) {
    if (request.headers.apikey !== STAND_IN_ANON_KEY)
      throw new AuthError(401, 'no_api_key', 'Invalid API key');
  }

  function bearerUser(request) {
    const header = request.headers.authorization ?? '';
    const claims = claimsOf(header.startsWith('Bearer ') ? header.slice(7) : '');
    if (!claims || claims.role !== 'authenticated')
      throw new AuthError(403, 'bad_jwt', 'invalid JWT: unable to parse or verify signature');
    if (claims.expired) throw new AuthError(403, 'bad_jwt', 'invalid JWT: token is expired');
    const user = state.users.get(claims.sub);
    if (!user)
      throw new AuthError(403, 'user_not_found', 'User from sub claim in JWT does not exist');
    return { user, claims };
  }

  function confirmationLink(user) {
    const query = new URLSearchParams({ token: user.confirmationToken, type: 'signup' });
    if (user.redirectTo) query.set('redirect_to', user.redirectTo);
    return `${url}/auth/v1/verify?${query}`;
  }

  async function handleAuth(request, response, path, query) {
    requireApiKey(request);
    const body = request.method === 'GET' ? {} : JSON.parse((await readBody(request)) || '{}');
    if (path === '/auth/v1/signup' && request.method === 'POST') {
      const email = String(body.email ?? '')
        .trim()
        .toLowerCase();
      if (!email.includes('@'))
        throw new AuthError(
          400,
          'validation_failed',
          'Unable to validate email address: invalid format',
        );
      if (typeof body.password !== 'string' || body.password.length < 6) {
        throw new AuthError(422, 'weak_password', 'Password should be at least 6 characters.');
      }
      if (userByEmail(email))
        throw new AuthError(422, 'user_already_exists', 'User already registered');
      const at = now();
      const user = {
        id: randomUUID(),
        email,
        password: body.password,
        createdAt: at,
        updatedAt: at,
        confirmationSentAt: faults.confirmations ? at : null,
        confirmedAt: faults.confirmations ? null : at,
        lastSignInAt: null,
        confirmationToken: faults.confirmations ? randomBytes(20).toString('hex') : null,
        codeChallenge: body.code_challenge ?? null,
        codeMethod: body.code_challenge_method ?? null,
        redirectTo: query.get('redirect_to'),
      };
      state.users.set(user.id, user);
      if (!faults.confirmations) return send(response, 200, issueSession(user));
      return send(response, 200, userJson(user));
    }
    if (path === '/auth/v1/token' && request.method === 'POST') {
      const grant = query.get('grant_type');
      if (grant === 'password') {
        const user = userByEmail(body.email);
        if (!user || user.password !== body.password)
          throw new AuthError(400, 'invalid_credentials', 'Invalid login credentials');
        if (!user.confirmedAt)
          throw new AuthError(400, 'email_not_confirmed', 'Email not confirmed');
        return send(response, 200, issueSession(user));
      }
      if (grant === 'refresh_token') {
        const entry = state.refreshTokens.get(body.refresh_token);
        const user = entry && state.users.get(entry.userId);
        if (!entry || entry.revoked || !user) {
          throw new AuthError(
            400,
            'refresh_token_not_found',
            'Invalid Refresh Token: Refresh Token Not Found',
          );
        }
        entry.revoked = true;
        return send(response, 200, issueSession(user, entry.sessionId));
      }
      if (grant === 'pkce') {
        const entry = state.authCodes.get(body.auth_code);
        if (!entry || entry.expires < Date.now())
          throw new AuthError(
            404,
            'flow_state_not_found',
            'invalid flow state, no valid flow state found',
          );
        if (challengeOf(String(body.code_verifier ?? ''), entry.method) !== entry.challenge) {
          throw new AuthError(
            400,
            'bad_code_verifier',
            'code challenge does not match previously saved code verifier',
          );
        }
        state.authCodes.delete(body.auth_code);
        const user = state.users.get(entry.userId);
        if (!user) throw new AuthError(404, 'user_not_found', 'User not found');
        return send(response, 200, issueSession(user));
      }
      throw new AuthError(400, 'validation_failed', 'unsupported_grant_type');
    }
    if (path === '/auth/v1/verify' && request.method === 'GET') {
      const redirectTo = query.get('redirect_to');
      const user = [...state.users.values()].find(
        (candidate) =>
          candidate.confirmationToken && candidate.confirmationToken === query.get('token'),
      );
      if (!user) {
        if (!redirectTo)
          throw new AuthError(403, 'otp_expired', 'Email link is invalid or has expired');
        return send(response, 303, undefined, {
          Location: `${redirectTo}#error=access_denied&error_code=otp_expired&error_description=Email+link+is+invalid+or+has+expired`,
        });
      }
      user.confirmedAt = now();
      user.confirmationToken = null;
      if (!redirectTo) return send(response, 200, userJson(user));
      const target = new URL(redirectTo);
      if (user.codeChallenge) {
        const code = randomUUID();
        state.authCodes.set(code, {
          userId: user.id,
          challenge: user.codeChallenge,
          method: user.codeMethod,
          expires: Date.now() + 300000,
        });
        target.searchParams.set('code', code);
        return send(response, 303, undefined, { Location: target.toString() });
      }
      const session = issueSession(user);
      const fragment = new URLSearchParams({
        access_token: session.access_token,
        expires_at: String(session.expires_at),
        expires_in: String(session.expires_in),
        refresh_token: session.refresh_token,
        token_type: 'bearer',
        type: 'signup',
      });
      return send(response, 303, undefined, {
        Location: `${target.toString().replace(/#.*$/, '')}#${fragment}`,
      });
    }
    if (path === '/auth/v1/verify' && request.method === 'POST') {
      const token = body.token_hash ?? body.token;
      const user = [...state.users.values()].find(
        (candidate) => candidate.confirmationToken && candidate.confirmationToken === token,
      );
      if (!user) throw new AuthError(403, 'otp_expired', 'Token has expired or is invalid');
      user.confirmedAt = now();
      user.confirmationToken = null;
      return send(response, 200, issueSession(user));
    }
    if (path === '/auth/v1/user' && request.method === 'GET') {
      return send(response, 200, userJson(bearerUser(request).user));
    }
    if (path === '/auth/v1/logout' && request.method === 'POST') {
      const { claims } = bearerUser(request);
      const scope = query.get('scope') ?? 'global';
      for (const entry of state.refreshTokens.values()) {
        if (
          entry.userId === claims.sub &&
          (scope !== 'local' || entry.sessionId === claims.session_id)
        )
          entry.revoked = true;
      }
      return send(response, 204);
    }
    throw new AuthError(404, 'not_found', 'Not found');
  }

  function deleteAccountOf(userId) {
    for (const name of Object.keys(state.tables)) {
      for (const [key, row] of [...state.tables[name]]) {
        if (row.user_id === userId) {
          state.tables[name].delete(key);
          emitChange(name, 'DELETE', null, row);
        }
      }
    }
    state.users.delete(userId);
    for (const entry of state.refreshTokens.values())
      if (entry.userId === userId) entry.revoked = true;
  }

  async function handleFunction(request, response, name) {
    await readBody(request);
    if (name !== 'delete-account') return send(response, 404, { error: 'Function not found' });
    requireApiKey(request);
    let user;
    try {
      ({ user } = bearerUser(request));
    } catch {
      return send(response, 401, { success: false, error: 'Not authenticated' });
    }
    deleteAccountOf(user.id);
    return send(response, 200, { success: true });
  }

  async function handleBroadcastEndpoint(request, response) {
    const claims = requestClaims(request);
    const body = JSON.parse((await readBody(request)) || '{}');
    if (!claims || claims.expired) return send(response, 401, { message: 'Invalid JWT' });
    for (const message of body.messages ?? []) {
      deliverBroadcast(null, `realtime:${message.topic}`, message.event, message.payload);
    }
    return send(response, 202, {});
  }

  // ---- server ----------------------------------------------------------------------------

  async function handle(request, response) {
    const parsed = new URL(request.url, 'http://stand-in');
    const path = parsed.pathname;
    const method = request.method;
    if (faults.offline) {
      request.socket.destroy();
      return;
    }
    cors(request, response);
    if (method === 'OPTIONS') return send(response, 204);
    requests.push({ method, path, query: parsed.search, at: Date.now() });
    for (const delay of faults.delays) {
      if (matches(delay.match, method, path))
        await new Promise((resolve) => setTimeout(resolve, delay.ms));
    }
    if (faults.offline) {
      request.socket.destroy();
      return;
    }
    if (faults.serverError && matches(faults.serverError.match, method, path)) {
      return send(response, faults.serverError.status, {
        code: '',
        details: null,
        hint: null,
        message: 'Service unavailable (stand-in fault)',
      });
    }
    try {
      if (path.startsWith('/auth/v1/'))
        return await handleAuth(request, response, path, parsed.searchParams);
      const rest = /^\/rest\/v1\/([a-z_]+)$/.exec(path);
      if (rest) return await handleRest(request, response, rest[1], parsed.searchParams);
      const fn = /^\/functions\/v1\/([a-z-]+)$/.exec(path);
      if (fn) return await handleFunction(request, response, fn[1]);
      if (path === '/realtime/v1/api/broadcast')
        return await handleBroadcastEndpoint(request, response);
      return send(response, 404, { message: 'Not found' });
    } catch (error) {
      if (error instanceof ServiceError || error instanceof AuthError)
        return send(response, error.status, error.body);
      if (error instanceof SyntaxError)
        return send(response, 400, {
          code: 'PGRST102',
          details: null,
          hint: null,
          message: 'Empty or invalid json',
        });
      return send(response, 500, {
        code: '',
        details: String(error?.stack ?? error),
        hint: null,
        message: 'stand-in error',
      });
    }
  }

  const server = createServer((request, response) => {
    handle(request, response).catch((error) => {
      if (!response.headersSent) send(response, 500, { message: String(error) });
    });
  });
  const wss = new WebSocketServer({ noServer: true });
  server.on('upgrade', (request, socket, head) => {
    const parsed = new URL(request.url, 'http://stand-in');
    if (
      faults.offline ||
      parsed.pathname !== '/realtime/v1/websocket' ||
      parsed.searchParams.get('apikey') !== STAND_IN_ANON_KEY
    ) {
      socket.destroy();
      return;
    }
    wss.handleUpgrade(request, socket, head, (ws) => {
      ws.apikey = parsed.searchParams.get('apikey');
      ws.channels = new Map();
      sockets.add(ws);
      requests.push({ method: 'WS', path: '/realtime/v1/websocket', at: Date.now() });
      ws.on('message', (data, isBinary) => handleSocketMessage(ws, data, isBinary));
      ws.on('close', () => sockets.delete(ws));
      ws.on('error', () => sockets.delete(ws));
    });
  });
  const connections = new Set();
  server.on('connection', (connection) => {
    connections.add(connection);
    connection.on('close', () => connections.delete(connection));
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  url = `http://${host}:${server.address().port}`;

  function dropConnections() {
    for (const socket of sockets) socket.terminate();
    sockets.clear();
    for (const connection of connections) connection.destroy();
  }

  const hooks = {
    /** Forgets every user, row, token and fault. */
    reset() {
      for (const socket of sockets) socket.terminate();
      sockets.clear();
      state = initialState();
      faults = initialFaults();
      requests.length = 0;
    },
    /** Whether a sign-up needs its e-mail confirmed (on by default). */
    setConfirmations(on) {
      faults.confirmations = on;
    },
    users() {
      return [...state.users.values()].map((user) => ({
        id: user.id,
        email: user.email,
        confirmed: user.confirmedAt !== null,
      }));
    },
    /** The confirmation link the service would have mailed to this address. */
    confirmationLink(email) {
      const user = userByEmail(email);
      return user?.confirmationToken ? confirmationLink(user) : null;
    },
    /** Follows a confirmation link as a mail client would, answering where it redirects. */
    async followConfirmation(email) {
      const link = hooks.confirmationLink(email);
      if (!link) throw new Error(`no pending confirmation for ${email}`);
      const reply = await fetch(link, {
        redirect: 'manual',
        headers: { apikey: STAND_IN_ANON_KEY },
      });
      return reply.headers.get('location');
    },
    rows(table, userId) {
      return [...state.tables[table].values()]
        .filter((row) => userId === undefined || row.user_id === userId)
        .map((row) => ({ ...row }));
    },
    /** Writes a row as another device of its owner would, with its change event. */
    writeRow(table, row) {
      const definition = TABLES[table];
      const existing = state.tables[table].get(row[definition.key]);
      const next = existing ? { ...existing, ...row } : { ...definition.defaults(), ...row };
      state.tables[table].set(next[definition.key], next);
      emitChange(table, existing ? 'UPDATE' : 'INSERT', next, existing ?? null);
      return next;
    },
    deleteRow(table, key) {
      const existing = state.tables[table].get(key);
      if (!existing) return;
      state.tables[table].delete(key);
      emitChange(table, 'DELETE', null, existing);
    },
    /** A broadcast on a topic ("tasks:<user id>") as another page would send it. */
    broadcast(topic, event, payload) {
      deliverBroadcast(null, `realtime:${topic}`, event, payload);
    },
    /** The access and refresh tokens handed out to this address so far. */
    issuedTokens(email) {
      const user = userByEmail(email);
      if (!user) return [];
      return state.issued
        .filter((entry) => entry.userId === user.id)
        .flatMap((entry) => [entry.accessToken, entry.refreshToken]);
    },
    /** A session for a user, as a sign-in elsewhere would give. */
    sessionFor(email) {
      const user = userByEmail(email);
      if (!user) throw new Error(`no user ${email}`);
      return issueSession(user);
    },
    /** Creates a confirmed user directly. */
    createUser(email, password) {
      const at = now();
      const user = {
        id: randomUUID(),
        email: email.toLowerCase(),
        password,
        createdAt: at,
        updatedAt: at,
        confirmationSentAt: null,
        confirmedAt: at,
        lastSignInAt: null,
        confirmationToken: null,
        codeChallenge: null,
        codeMethod: null,
        redirectTo: null,
      };
      state.users.set(user.id, user);
      return { id: user.id, email: user.email };
    },
    setOffline(on) {
      faults.offline = on;
      if (on) dropConnections();
    },
    /** Answers `status` to requests that `match` (text in "METHOD /path", a RegExp or a function). */
    failRequests(status, match) {
      faults.serverError = status ? { status, match } : null;
    },
    /** Makes every write that touches this row key fail with a database code. */
    failRow(key, code) {
      if (code) faults.rowFailures.set(key, code);
      else faults.rowFailures.delete(key);
    },
    setMissingTaskColumns(on) {
      faults.missingColumns = on;
    },
    setMissingSettingsTable(on) {
      faults.missingSettingsTable = on;
    },
    delay(match, ms) {
      faults.delays.push({ match, ms });
    },
    clearDelays() {
      faults.delays = [];
    },
    setFailingJoins(on) {
      faults.failJoins = on;
    },
    /** Access tokens issued from now on live this long. */
    setTokenLifetime(seconds) {
      faults.tokenLifetimeSeconds = seconds;
    },
    /** Every access token issued so far counts as expired. */
    expireTokens() {
      faults.tokensValidAfter = Date.now();
    },
    requests(match) {
      return requests.filter((entry) => matches(match, entry.method, entry.path));
    },
    requestCount(match) {
      return hooks.requests(match).length;
    },
    clearRequests() {
      requests.length = 0;
    },
    socketCount() {
      return sockets.size;
    },
  };

  return {
    url,
    anonKey: STAND_IN_ANON_KEY,
    hooks,
    async close() {
      dropConnections();
      wss.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// `node tests/support/standIn.mjs [port]` runs it until stopped.
if (import.meta.url === `file://${process.argv[1]}`) {
  const standIn = await startStandIn({ port: Number(process.argv[2] ?? 0) });
  console.log(`stand-in listening on ${standIn.url}`);
}
