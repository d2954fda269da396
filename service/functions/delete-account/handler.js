// Request handling of the "delete-account" function: it asks the auth service who the caller's
// bearer token belongs to, deletes that user's rows and then the user, with the service key
// from the function's own environment (never from the request). Plain web-standard JavaScript
// (Request, Response, fetch), so the platform's runtime serves it (index.ts) and tests run it
// under Node. It logs no token and no e-mail address: only what failed and the status.

/** The tables that hold a user's rows, each keyed to the user by `user_id`. */
export const USER_TABLES = ['tasks', 'scribbles', 'user_settings'];

// The token travels in a header and no cookie is involved, so any origin may call; the page
// runs in the desktop shell and, in development, in a browser.
const CORS_HEADERS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Headers': 'authorization, x-client-info, apikey, content-type',
  'Access-Control-Allow-Methods': 'POST, OPTIONS',
};

function reply(status, body) {
  return new Response(JSON.stringify(body), {
    status,
    headers: { ...CORS_HEADERS, 'Content-Type': 'application/json' },
  });
}

function bearerToken(request) {
  const match = /^Bearer\s+(\S+)\s*$/i.exec(request.headers.get('Authorization') ?? '');
  return match ? match[1] : null;
}

/**
 * @param {{ env: (name: string) => string | undefined,
 *           fetch?: typeof fetch,
 *           log?: (line: string) => void }} options
 * @returns {(request: Request) => Promise<Response>}
 */
export function createDeleteAccountHandler({
  env,
  fetch = globalThis.fetch,
  log = (line) => console.error(line),
}) {
  return async function handleDeleteAccount(request) {
    if (request.method === 'OPTIONS') return new Response('ok', { headers: CORS_HEADERS });
    if (request.method !== 'POST') return reply(405, { error: 'Method not allowed' });

    const base = (env('SUPABASE_URL') ?? '').replace(/\/+$/, '');
    const serviceKey = env('SUPABASE_SERVICE_ROLE_KEY') ?? '';
    if (!base || !serviceKey) {
      log('[delete-account] SUPABASE_URL or SUPABASE_SERVICE_ROLE_KEY is not set');
      return reply(500, { error: 'Account deletion is not configured.' });
    }
    const token = bearerToken(request);
    if (!token) return reply(401, { error: 'Not authenticated' });

    let userId;
    try {
      const who = await fetch(`${base}/auth/v1/user`, {
        headers: { apikey: serviceKey, Authorization: `Bearer ${token}` },
      });
      if (who.status === 400 || who.status === 401 || who.status === 403 || who.status === 404)
        return reply(401, { error: 'Not authenticated' });
      if (!who.ok) {
        log(`[delete-account] auth service answered ${who.status}`);
        return reply(502, { error: 'Failed to delete account.' });
      }
      const user = await who.json();
      userId = typeof user?.id === 'string' ? user.id : null;
    } catch (error) {
      log(`[delete-account] auth service unreachable: ${error?.name ?? 'error'}`);
      return reply(502, { error: 'Failed to delete account.' });
    }
    if (!userId) return reply(401, { error: 'Not authenticated' });

    const service = { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` };
    try {
      for (const table of USER_TABLES) {
        const removed = await fetch(
          `${base}/rest/v1/${table}?user_id=eq.${encodeURIComponent(userId)}`,
          { method: 'DELETE', headers: { ...service, Prefer: 'return=minimal' } },
        );
        if (!removed.ok) {
          log(`[delete-account] deleting rows of ${table} failed with ${removed.status}`);
          return reply(500, { error: 'Failed to delete account data.' });
        }
      }
      const gone = await fetch(`${base}/auth/v1/admin/users/${encodeURIComponent(userId)}`, {
        method: 'DELETE',
        headers: service,
      });
      if (!gone.ok) {
        log(`[delete-account] deleting the user failed with ${gone.status}`);
        return reply(500, { error: 'Failed to delete account.' });
      }
    } catch (error) {
      log(`[delete-account] service unreachable: ${error?.name ?? 'error'}`);
      return reply(502, { error: 'Failed to delete account.' });
    }
    return reply(200, { success: true });
  };
}
