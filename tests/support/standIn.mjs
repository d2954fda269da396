// @ts-check
// A local stand-in of the hosted backend for tests: the parts of its auth, REST and realtime
// (websocket, protocol vsn 2.0.0) services that the real supabase-js client calls for the
// tables `tasks`, `scribbles` and `user_settings` and the function "delete-account", with
// hooks that make calls fail. The REST part runs on a private PostgreSQL with the shipped
// migrations of service/ applied (tests/support/standInDatabase.mjs), under the caller's role
// and claims, so the database's row security decides what each caller reads and changes; the
// function is the shipped one (service/functions/delete-account).
//
//   const standIn = await startStandIn({ port });
//   standIn.url, standIn.anonKey, standIn.hooks, await standIn.close()
import { createHash, randomBytes, randomUUID } from 'node:crypto';
import { createServer } from 'node:http';
import { WebSocketServer } from 'ws';
import { createDeleteAccountHandler } from '../../service/functions/delete-account/handler.js';
import { signJwt, verifyJwt } from './jwt.mjs';
import { STAND_IN_ANON_KEY, STAND_IN_SECRET, STAND_IN_SERVICE_KEY } from './keys.mjs';
import { RestError, createRest } from './restOnPostgres.mjs';
import { startStandInDatabase } from './standInDatabase.mjs';

const API_KEYS = new Set([STAND_IN_ANON_KEY, STAND_IN_SERVICE_KEY]);

const ServiceError = RestError;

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
  };
}

function initialFaults() {
  return {
    confirmations: true,
    offline: false,
    serverError: null, // { status, match }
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
  const functionLog = [];
  const db = await startStandInDatabase({ onChange: (...change) => emitChange(...change) });
  const rest = createRest({ pool: db.api, schema: db.schema });
  let state = initialState();
  let faults = initialFaults();
  const requests = [];
  /** Every broadcast sent, as { topic, event, payload }. */
  const sent = [];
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
      claims.role === 'authenticated' &&
      (claims.exp <= nowSeconds || (claims.issued_ms ?? 0) <= faults.tokensValidAfter)
    ) {
      return { expired: true };
    }
    return claims;
  }

  function requestClaims(request) {
    const apikey = request.headers.apikey;
    if (!API_KEYS.has(apikey)) {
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

  /**
   * Whether a token may hear and send on a topic, as the platform's policies on its realtime
   * messages decide (service/migrations): a user's channel ("tasks:", "scribbles:" or
   * "user_settings:" and a user id) only for that signed-in user; a private channel of any
   * other topic for no one.
   */
  function mayUseTopic(token, topic, isPrivate) {
    const owner = /^realtime:(?:tasks|scribbles|user_settings):(.+)$/.exec(topic)?.[1];
    if (owner === undefined) return !isPrivate;
    const claims = claimsOf(token);
    return Boolean(claims && !claims.expired && userOfClaims(claims) === owner);
  }

  function deliverBroadcast(fromSocket, topic, event, payload) {
    sent.push({ topic: topic.replace(/^realtime:/, ''), event, payload });
    for (const socket of sockets) {
      const channel = socket.channels.get(topic);
      if (!channel) continue;
      if (socket === fromSocket && !channel.config?.broadcast?.self) continue;
      if (!mayUseTopic(channel.token, topic, channel.private)) continue;
      if (socket.readyState === 1) socket.send(encodeBroadcast(topic, event, payload));
    }
  }

  /** A send on a joined channel, refused when its token may no longer use the topic. */
  function sendFromChannel(socket, topic, event, payload) {
    const channel = socket.channels.get(topic);
    if (!channel || !mayUseTopic(channel.token, topic, channel.private)) return false;
    deliverBroadcast(socket, topic, event, payload);
    return true;
  }

  async function columnsOf(table) {
    const definition = (await db.schema()).get(table);
    return (definition?.columns ?? []).map((name, index) => ({
      name,
      type: definition.types[index],
    }));
  }

  function filterAccepts(filter, row) {
    if (!filter) return true;
    const match = /^([a-z_]+)=eq\.(.*)$/.exec(filter);
    if (!match) return false;
    return row && String(row[match[1]]) === match[2];
  }

  /** Row changes reach only channels of sockets whose token is the row owner's. */
  async function emitChange(table, type, record, oldRecord) {
    const owner = (record ?? oldRecord)?.user_id;
    const columns = await columnsOf(table);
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
              columns,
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

  async function handleJoin(socket, joinRef, ref, topic, payload) {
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
    const isPrivate = payload?.config?.private === true;
    if (!mayUseTopic(token, topic, isPrivate)) {
      reply('error', {
        reason: `Unauthorized: You do not have permissions to read from this Channel topic: ${topic.replace(/^realtime:/, '')}`,
      });
      return;
    }
    const wanted = payload?.config?.postgres_changes ?? [];
    const bindings = [];
    const tables = wanted.length ? await db.schema() : new Map();
    for (const filter of wanted) {
      // Row changes come only from the tables of the change channels' publication.
      if (filter.schema !== 'public' || !tables.get(filter.table)?.published) {
        reply('error', {
          reason: `Unable to subscribe to changes with given parameters. [schema: ${filter.schema}, table: ${filter.table}, filters: [${filter.filter ?? ''}]]`,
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
    socket.channels.set(topic, {
      joinRef,
      token,
      private: isPrivate,
      config: payload?.config ?? {},
      bindings,
    });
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

  async function handleSocketMessage(socket, data, isBinary) {
    if (isBinary) {
      const push = decodeBinaryPush(data);
      if (!push) return;
      const ok = sendFromChannel(socket, push.topic, push.event, push.payload);
      if (push.ref)
        wsSend(socket, [
          push.joinRef,
          push.ref,
          push.topic,
          'phx_reply',
          ok
            ? { status: 'ok', response: {} }
            : { status: 'error', response: { reason: 'Unauthorized' } },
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
        await handleJoin(socket, joinRef, ref, topic, payload);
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
        if (sendFromChannel(socket, topic, payload?.event, payload?.payload))
          wsSend(socket, [joinRef, ref, topic, 'phx_reply', { status: 'ok', response: {} }]);
        else
          wsSend(socket, [
            joinRef,
            ref,
            topic,
            'phx_reply',
            { status: 'error', response: { reason: 'Unauthorized' } },
          ]);
        break;
      default:
        wsSend(socket, [joinRef, ref, topic, 'phx_reply', { status: 'ok', response: {} }]);
    }
  }

  // ---- auth ------------------------------------------------------------------------------

  function userByEmail(email) {
    const wanted = String(email ?? '')
      .trim()
      .toLowerCase();
    return [...state.users.values()].find((user) => user.email === wanted);
  }

  function requireApiKey(request) {
    if (!API_KEYS.has(request.headers.apikey))
      throw new AuthError(401, 'no_api_key', 'Invalid API key');
  }

  function requireServiceRole(request) {
    const header = request.headers.authorization ?? '';
    const claims = claimsOf(header.startsWith('Bearer ') ? header.slice(7) : '');
    if (claims?.role !== 'service_role') throw new AuthError(403, 'not_admin', 'User not allowed');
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
      await addUser(user);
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
    const admin = /^\/auth\/v1\/admin\/users\/([0-9a-f-]+)$/.exec(path);
    if (admin && request.method === 'DELETE') {
      requireServiceRole(request);
      const user = state.users.get(admin[1]);
      if (!user) throw new AuthError(404, 'user_not_found', 'User not found');
      await removeUser(user.id);
      return send(response, 200, {});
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

  /** An auth user here and in the database, where the tables' rows refer to it. */
  async function addUser(user) {
    await db.insertUser(user.id, user.email);
    state.users.set(user.id, user);
  }

  async function removeUser(userId) {
    await db.deleteUser(userId);
    state.users.delete(userId);
    for (const entry of state.refreshTokens.values())
      if (entry.userId === userId) entry.revoked = true;
  }

  // The shipped function, with the environment the platform gives its functions.
  const deleteAccount = createDeleteAccountHandler({
    env: (name) =>
      ({
        SUPABASE_URL: url,
        SUPABASE_ANON_KEY: STAND_IN_ANON_KEY,
        SUPABASE_SERVICE_ROLE_KEY: STAND_IN_SERVICE_KEY,
      })[name],
    log: (line) => functionLog.push(line),
  });

  async function handleFunction(request, response, name) {
    const body = await readBody(request);
    if (name !== 'delete-account') return send(response, 404, { error: 'Function not found' });
    if (request.method !== 'OPTIONS') requireApiKey(request);
    const headers = new Headers();
    for (const [key, value] of Object.entries(request.headers))
      if (typeof value === 'string') headers.set(key, value);
    const reply = await deleteAccount(
      new Request(`${url}${request.url}`, {
        method: request.method,
        headers,
        body: ['GET', 'HEAD'].includes(request.method) ? undefined : body,
      }),
    );
    const replyHeaders = Object.fromEntries(reply.headers);
    delete replyHeaders['content-length'];
    response.writeHead(reply.status, replyHeaders);
    response.end(Buffer.from(await reply.arrayBuffer()));
  }

  async function handleRest(request, response, table, query) {
    const claims = requestClaims(request);
    const text = ['GET', 'HEAD'].includes(request.method) ? '' : await readBody(request);
    const { status, body, headers } = await rest.handle({
      claims,
      method: request.method,
      table,
      query,
      headers: request.headers,
      body: text ? JSON.parse(text) : null,
    });
    return send(response, status, body, headers);
  }

  async function handleBroadcastEndpoint(request, response) {
    requestClaims(request);
    const header = request.headers.authorization ?? '';
    const token = header.startsWith('Bearer ') ? header.slice(7) : request.headers.apikey;
    const body = JSON.parse((await readBody(request)) || '{}');
    const messages = body.messages ?? [];
    const topicOf = (message) => `realtime:${message.topic}`;
    if (messages.some((message) => !mayUseTopic(token, topicOf(message), message.private === true)))
      return send(response, 403, { message: 'Unauthorized' });
    for (const message of messages)
      deliverBroadcast(null, topicOf(message), message.event, message.payload);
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
    // A function answers its own preflight and CORS headers.
    const fn = /^\/functions\/v1\/([a-z-]+)$/.exec(path);
    if (!fn) {
      cors(request, response);
      if (method === 'OPTIONS') return send(response, 204);
    }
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
      const table = /^\/rest\/v1\/([a-z_]+)$/.exec(path);
      if (table) return await handleRest(request, response, table[1], parsed.searchParams);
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
      // One message at a time, in the order they came, though a join waits for the database.
      let queue = Promise.resolve();
      ws.on('message', (data, isBinary) => {
        queue = queue.then(() => handleSocketMessage(ws, data, isBinary)).catch(() => {});
      });
      ws.on('close', () => sockets.delete(ws));
      ws.on('error', () => sockets.delete(ws));
    });
  });
  const connections = new Set();
  server.on('connection', (connection) => {
    connections.add(connection);
    connection.on('close', () => connections.delete(connection));
  });

  try {
    await new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(port, host, () => resolve(undefined));
    });
  } catch (error) {
    await db.close();
    throw error;
  }
  url = `http://${host}:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}`;

  function dropConnections() {
    for (const socket of sockets) socket.terminate();
    sockets.clear();
    for (const connection of connections) connection.destroy();
  }

  const hooks = {
    /** Forgets every user, row, token and fault. */
    async reset() {
      for (const socket of sockets) socket.terminate();
      sockets.clear();
      state = initialState();
      faults = initialFaults();
      requests.length = 0;
      sent.length = 0;
      functionLog.length = 0;
      await db.reset();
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
    /** The rows of a table as stored, of one user or of all. */
    rows(table, userId) {
      return db.rows(table, userId);
    },
    /** Writes a row (or a list) as another device of its owner would, with its change event. */
    async writeRow(table, row) {
      const written = await db.writeRows(table, row);
      return Array.isArray(row) ? written : written[0];
    },
    deleteRow(table, key) {
      return db.deleteRow(table, key);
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
    async createUser(email, password) {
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
      await addUser(user);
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
    /** Makes every write that touches this row key fail with a database code (null: no more). */
    failRow(key, code) {
      return db.failRow(key, code);
    },
    /** Hides the tasks table's recurrence and ink columns, as an older schema lacks them. */
    setMissingTaskColumns(on) {
      return db.setMissingTaskColumns(on);
    },
    /** Hides the settings table, as a project without it. */
    setMissingSettingsTable(on) {
      return db.setMissingSettingsTable(on);
    },
    /** The broadcasts sent so far, by any sender, as { topic, event, payload }. */
    broadcasts() {
      return sent.map((entry) => structuredClone(entry));
    },
    /** What the delete-account function logged. */
    functionLog() {
      return [...functionLog];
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
      await db.close();
    },
  };
}

// `node tests/support/standIn.mjs [port]` runs it, and its database, until stopped.
if (import.meta.url === `file://${process.argv[1]}`) {
  const standIn = await startStandIn({ port: Number(process.argv[2] ?? 0) });
  console.log(`stand-in listening on ${standIn.url} (public client key: ${standIn.anonKey})`);
  for (const signal of ['SIGINT', 'SIGTERM'])
    process.once(signal, () => standIn.close().then(() => process.exit(0)));
}
