// Reading sign-in callback addresses: "quorvel://auth/callback" links and the page's own
// "/auth/callback" route.

export const VERIFY_TYPES = ['signup', 'invite', 'magiclink', 'recovery', 'email_change', 'email'];

export function isAuthCallbackUrl(url: URL): boolean {
  const path = url.pathname;
  if (url.host === 'auth' && (path === '/callback' || path === '/callback/')) return true;
  return path === '/auth/callback' || path === '/auth/callback/';
}

/** A parameter of the fragment (read as a query), else of the query. */
export function callbackParam(url: URL, name: string): string | null {
  const fragment = new URLSearchParams(url.hash.startsWith('#') ? url.hash.slice(1) : url.hash);
  return fragment.get(name) ?? url.searchParams.get(name);
}

export interface CallbackTokens {
  accessToken: string;
  refreshToken: string;
}

export function extractCallbackTokens(url: URL): CallbackTokens | null {
  const accessToken = callbackParam(url, 'access_token');
  const refreshToken = callbackParam(url, 'refresh_token');
  return accessToken && refreshToken ? { accessToken, refreshToken } : null;
}

export interface CallbackSummary {
  scheme: string;
  host: string;
  code: boolean;
  access: boolean;
  refresh: boolean;
  tokenHash: boolean;
  type: boolean;
}

export function summarizeCallback(url: URL): CallbackSummary {
  const has = (name: string) => callbackParam(url, name) !== null;
  return {
    scheme: url.protocol.replace(/:$/, ''),
    host: url.host,
    code: has('code'),
    access: has('access_token'),
    refresh: has('refresh_token'),
    tokenHash: has('token_hash') || has('token'),
    type: has('type'),
  };
}

export function describeCallback(summary: CallbackSummary): string {
  return (
    `auth callback received (scheme=${summary.scheme} host=${summary.host}` +
    ` code=${summary.code} access=${summary.access} refresh=${summary.refresh}` +
    ` token_hash=${summary.tokenHash} type=${summary.type})`
  );
}

function urlOfElement(element: unknown): string | null {
  if (typeof element === 'string') return element;
  if (element && typeof element === 'object') {
    const { href, url } = element as { href?: unknown; url?: unknown };
    if (typeof href === 'string') return href;
    if (typeof url === 'string') return url;
    const text = String(element);
    if (text.includes('://')) return text;
  }
  return null;
}

/** A payload given as text is read as JSON when it is JSON. */
export function parseDeepLinkPayload(payload: unknown): unknown {
  if (typeof payload !== 'string') return payload;
  try {
    return JSON.parse(payload);
  } catch {
    return payload;
  }
}

/** Every address a "deep-link://new-url" payload carries, in order. */
export function deepLinkUrlsOf(payload: unknown): string[] {
  if (typeof payload === 'string') return [payload];
  const urls =
    payload && typeof payload === 'object' ? (payload as { urls?: unknown }).urls : undefined;
  const list = Array.isArray(payload) ? payload : Array.isArray(urls) ? urls : [payload];
  return list.map(urlOfElement).filter((url): url is string => url !== null);
}

/** "ana@example.com" -> "a***@example.com": the log keeps which account, not the address. */
export function maskEmail(email: string): string {
  const trimmed = email.trim();
  const at = trimmed.lastIndexOf('@');
  if (at <= 0) return trimmed === '' ? '' : '***';
  return `${trimmed[0]}***${trimmed.slice(at)}`;
}
