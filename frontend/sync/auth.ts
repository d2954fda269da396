// The sign-in store: session state, sign-up and sign-in, the confirmation callbacks that come
// back through "quorvel://auth/callback" or the page's "/auth/callback", sign-out and account
// deletion.
import { get, writable } from 'svelte/store';
import type { AuthChangeEvent, EmailOtpType, Session, SupabaseClient } from '@supabase/supabase-js';
import { isShellRuntime, listenToShellEvent, tryInvokeCommand } from '$shell/shellBridge';
import { logAuthStep } from './authLog';
import { authSessionStorage, getSupabaseClient } from './supabaseClient';
import { readBuildVariable } from './buildVariables';
import {
  VERIFY_TYPES,
  callbackParam,
  deepLinkUrlsOf,
  describeCallback,
  extractCallbackTokens,
  isAuthCallbackUrl,
  maskEmail,
  parseDeepLinkPayload,
  summarizeCallback,
} from './authCallback';
import { flushQueuedSync } from './queuedSync';
import { leaveTaskChannels } from './supabaseTaskAdapter';

export type AuthStatus = 'loading' | 'authenticated' | 'signed-out' | 'error' | 'disabled';

export interface AuthState {
  status: AuthStatus;
  session: Session | null;
  error: string | null;
}

/** The sign-up waiting for its confirmation link, kept beside the session in "auth.json". */
export const PENDING_SIGNUP_KEY = 'quorvel-pending-signup';
/** How long a confirmation link of this install is accepted (the service's own link lifetime). */
const PENDING_SIGNUP_LIFETIME_MS = 24 * 60 * 60 * 1000;
const DEEP_LINK_EVENT = 'deep-link://new-url';
const GET_CURRENT_ATTEMPTS = 6;
const GET_CURRENT_WAIT_MS = 250;

interface PendingSignUp {
  state: string;
  createdAt: number;
}

const state = writable<AuthState>({ status: 'loading', session: null, error: null });

let initialised = false;
let authSubscription: { unsubscribe(): void } | null = null;
let stopDeepLinks: (() => void) | null = null;
let listeningForLinks = false;

function setStatus(status: AuthStatus, session: Session | null, error: string | null = null): void {
  state.set({ status, session, error });
}

function messageOf(error: unknown): string | null {
  if (error instanceof Error && error.message) return error.message;
  if (
    error &&
    typeof error === 'object' &&
    typeof (error as { message?: unknown }).message === 'string'
  ) {
    return (error as { message: string }).message || null;
  }
  return null;
}

function handleAuthEvent(event: AuthChangeEvent | string, session: Session | null): void {
  if (event === 'SIGNED_IN' && session) {
    logAuthStep('auth change authenticated');
    setStatus('authenticated', session);
    void flushQueuedSync('auth-event:signed-in');
  } else if (event === 'TOKEN_REFRESHED' && session) {
    logAuthStep('auth change token refreshed');
    setStatus('authenticated', session);
    void flushQueuedSync('auth-event:token-refreshed');
  } else if (event === 'SIGNED_OUT') {
    logAuthStep('auth change signed-out');
    leaveTaskChannels();
    setStatus('signed-out', null);
  } else if (event === 'USER_UPDATED' && session) {
    logAuthStep('auth change user updated');
    setStatus('authenticated', session);
    void flushQueuedSync('auth-event:user-updated');
  }
}

function randomState(): string {
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function readPendingSignUp(): Promise<PendingSignUp | null> {
  try {
    const text = await authSessionStorage.getItem(PENDING_SIGNUP_KEY);
    if (!text) return null;
    const value = JSON.parse(text) as Partial<PendingSignUp>;
    if (typeof value.state !== 'string' || typeof value.createdAt !== 'number') return null;
    if (Date.now() - value.createdAt > PENDING_SIGNUP_LIFETIME_MS) return null;
    return { state: value.state, createdAt: value.createdAt };
  } catch {
    return null;
  }
}

async function clearPendingSignUp(): Promise<void> {
  try {
    await authSessionStorage.removeItem(PENDING_SIGNUP_KEY);
  } catch (error) {
    console.warn('[auth] Failed to forget the pending sign-up:', error);
  }
}

/**
 * Whether a callback may change the session: only a confirmation of this install's own pending
 * sign-up, carrying its one-time state, and never while someone is signed in. Anything else
 * (a link made by someone else, a replayed link) changes nothing.
 */
async function callbackAllowed(url: URL): Promise<boolean> {
  if (get(state).status === 'authenticated') {
    logAuthStep('auth callback ignored (already signed in)');
    return false;
  }
  const pending = await readPendingSignUp();
  const given = callbackParam(url, 'state');
  if (!pending || !given || given !== pending.state) {
    logAuthStep('auth callback ignored (no matching sign-up)');
    return false;
  }
  await clearPendingSignUp();
  return true;
}

export async function applyAuthCallback(client: SupabaseClient, url: URL): Promise<void> {
  if (!isAuthCallbackUrl(url)) return;
  logAuthStep(describeCallback(summarizeCallback(url)));
  if (!(await callbackAllowed(url))) return;

  const code = callbackParam(url, 'code');
  if (code) {
    const { data, error } = await client.auth.exchangeCodeForSession(code);
    if (error) {
      logAuthStep(`auth callback exchange failed ${error.message}`);
      return;
    }
    if (data.session) handleAuthEvent('SIGNED_IN', data.session);
    return;
  }

  const tokenHash = callbackParam(url, 'token_hash') ?? callbackParam(url, 'token');
  const type = callbackParam(url, 'type');
  if (tokenHash && type && VERIFY_TYPES.includes(type)) {
    const { data, error } = await client.auth.verifyOtp({
      token_hash: tokenHash,
      type: type as EmailOtpType,
    });
    if (error) {
      logAuthStep(`auth callback verify failed ${error.message}`);
      return;
    }
    if (data.session) handleAuthEvent('SIGNED_IN', data.session);
    return;
  }

  const tokens = extractCallbackTokens(url);
  if (!tokens) {
    logAuthStep('auth callback ignored (missing tokens)');
    return;
  }
  const { error } = await client.auth.setSession({
    access_token: tokens.accessToken,
    refresh_token: tokens.refreshToken,
  });
  if (error) {
    logAuthStep(`auth callback failed ${error.message}`);
    return;
  }
  const check = await client.auth.getSession();
  if (check.error) {
    logAuthStep(`auth callback session check failed ${check.error.message}`);
    return;
  }
  if (check.data.session) handleAuthEvent('SIGNED_IN', check.data.session);
}

export async function applyAuthCallbackUrl(client: SupabaseClient, text: string): Promise<void> {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return;
  }
  await applyAuthCallback(client, url);
}

async function applyBrowserAuthCallback(client: SupabaseClient): Promise<void> {
  if (typeof window === 'undefined') return;
  const url = new URL(window.location.href);
  if (!isAuthCallbackUrl(url)) return;
  const before = get(state).status;
  await applyAuthCallback(client, url);
  if (url.hash.length > 1) {
    window.history.replaceState(window.history.state, '', `${url.pathname}${url.search}`);
  }
  if (before !== 'authenticated' && get(state).status === 'authenticated') {
    logAuthStep('auth callback applied from browser url');
  }
}

async function applyPayload(client: SupabaseClient, payload: unknown): Promise<void> {
  for (const url of deepLinkUrlsOf(parseDeepLinkPayload(payload))) {
    await applyAuthCallbackUrl(client, url);
  }
}

async function listenForAuthCallbacks(client: SupabaseClient): Promise<void> {
  await applyBrowserAuthCallback(client);
  if (!isShellRuntime() || listeningForLinks) return;
  listeningForLinks = true;

  // The permission tables do not grant get_current, so this answers nothing here; links come
  // by the event below.
  for (let attempt = 0; attempt < GET_CURRENT_ATTEMPTS; attempt++) {
    const current = await tryInvokeCommand('plugin:deep-link|get_current');
    if (current) {
      await applyPayload(client, current);
      const { data } = await client.auth.getSession();
      if (data.session) break;
    }
    await new Promise((resolve) => setTimeout(resolve, GET_CURRENT_WAIT_MS));
  }
  if (!listeningForLinks) return;

  const unlisten = await listenToShellEvent<unknown>(DEEP_LINK_EVENT, (event) => {
    void applyPayload(client, event.payload);
  });
  if (!listeningForLinks) unlisten?.();
  else stopDeepLinks = unlisten;
}

export async function initialiseAuth(): Promise<void> {
  if (initialised) return;
  initialised = true;
  logAuthStep('initialise start');
  try {
    const client = await getSupabaseClient();
    const { data, error } = await client.auth.getSession();
    if (error) {
      logAuthStep(`initialise error ${error.message}`);
      setStatus('error', null, error.message);
      return;
    }
    const session = data.session;
    setStatus(session ? 'authenticated' : 'signed-out', session);
    logAuthStep(`initial session status ${session ? 'authenticated' : 'signed-out'}`);
    if (session) void flushQueuedSync('initial-session');
    const { data: listener } = client.auth.onAuthStateChange((event, next) => {
      // The client holds a lock while it calls back; work that calls it again waits a turn.
      setTimeout(() => handleAuthEvent(event, next), 0);
    });
    authSubscription = listener.subscription;
    await listenForAuthCallbacks(client);
  } catch (error) {
    const message = messageOf(error);
    if (message && message.includes('not configured')) {
      logAuthStep('supabase disabled');
      setStatus('disabled', null, message);
    } else {
      logAuthStep(`initialise unknown error ${message ?? ''}`);
      setStatus('error', null, message ?? 'Unknown auth error');
    }
  }
}

/** Where the confirmation link of a sign-up leads, before its one-time state is added. */
export function resolveEmailRedirect(): string | undefined {
  const fixed = readBuildVariable('SUPABASE_EMAIL_REDIRECT')?.trim();
  if (fixed) return fixed;
  if (isShellRuntime()) {
    const scheme = readBuildVariable('QUORVEL_DEEP_LINK_SCHEME')?.trim() || 'quorvel';
    return `${scheme}://auth/callback`;
  }
  if (typeof window !== 'undefined' && window.location.origin.startsWith('http')) {
    return `${window.location.origin.replace(/\/$/, '')}/auth/callback`;
  }
  const base = readBuildVariable('SUPABASE_URL')?.trim();
  return base ? `${base.replace(/\/$/, '')}/auth/v1/callback` : undefined;
}

function withState(address: string, value: string): string {
  try {
    const url = new URL(address);
    url.searchParams.set('state', value);
    return url.toString();
  } catch {
    return `${address}${address.includes('?') ? '&' : '?'}state=${encodeURIComponent(value)}`;
  }
}

async function signInWithPassword(email: string, password: string): Promise<void> {
  const client = await getSupabaseClient();
  state.update((current) => ({ ...current, status: 'loading', error: null }));
  logAuthStep(`signIn loading for ${maskEmail(email)}`);
  const { data, error } = await client.auth.signInWithPassword({ email, password });
  if (error) {
    logAuthStep(`signIn error ${error.message}`);
    setStatus('signed-out', null, error.message);
    throw error;
  }
  if (data.session) {
    logAuthStep('signIn success authenticated');
    await clearPendingSignUp();
    setStatus('authenticated', data.session);
  } else {
    logAuthStep('signIn result signed-out');
    setStatus('signed-out', null);
  }
}

async function signUpWithPassword(email: string, password: string) {
  const client = await getSupabaseClient();
  state.update((current) => ({ ...current, status: 'loading', error: null }));
  logAuthStep(`signUp loading for ${maskEmail(email)}`);
  const redirect = resolveEmailRedirect();
  let emailRedirectTo: string | undefined;
  if (redirect) {
    const pending: PendingSignUp = { state: randomState(), createdAt: Date.now() };
    await authSessionStorage.setItem(PENDING_SIGNUP_KEY, JSON.stringify(pending));
    emailRedirectTo = withState(redirect, pending.state);
    logAuthStep(`signUp redirect ${redirect}`);
  }
  const result = await client.auth.signUp({
    email,
    password,
    options: emailRedirectTo ? { emailRedirectTo } : undefined,
  });
  if (result.error) {
    logAuthStep(`signUp error ${result.error.message}`);
    await clearPendingSignUp();
    setStatus('signed-out', null, result.error.message);
    throw result.error;
  }
  if (result.data.session) {
    logAuthStep('signUp success authenticated');
    await clearPendingSignUp();
    setStatus('authenticated', result.data.session);
  } else {
    logAuthStep('signUp pending verification');
    setStatus('signed-out', null);
  }
  return result;
}

async function signOut(): Promise<void> {
  try {
    const client = await getSupabaseClient();
    await client.auth.signOut();
  } catch {
    // The client's own failure is not looked at: locally the user is signed out either way.
  }
  leaveTaskChannels();
  setStatus('signed-out', null);
}

function getAccessToken(): string | null {
  return get(state).session?.access_token ?? null;
}

export async function deleteRemoteAccount(): Promise<void> {
  const client = await getSupabaseClient();
  const token = getAccessToken();
  const { data, error } = await client.functions.invoke('delete-account', {
    headers: token ? { Authorization: `Bearer ${token}` } : {},
  });
  if (error) throw new Error(error.message || 'Failed to delete account.');
  const reply = data as { success?: unknown; error?: unknown } | null;
  if (!reply || reply.success !== true) {
    throw new Error(
      typeof reply?.error === 'string' && reply.error ? reply.error : 'Failed to delete account.',
    );
  }
}

async function deleteAccount(): Promise<void> {
  const client = await getSupabaseClient();
  logAuthStep('deleteAccount start');
  try {
    const { data } = await client.auth.getUser();
    if (!data.user) {
      setStatus('signed-out', null);
      return;
    }
    await deleteRemoteAccount();
    // The account is gone: its tokens must not stay on disk.
    await client.auth.signOut({ scope: 'local' }).catch(() => {});
    leaveTaskChannels();
    setStatus('signed-out', null);
    logAuthStep('deleteAccount success');
  } catch (error) {
    const message = messageOf(error) ?? 'Failed to delete account. Please try again.';
    setStatus('error', get(state).session, message);
    logAuthStep(`deleteAccount error ${message}`);
    throw error;
  }
}

function cleanup(): void {
  authSubscription?.unsubscribe();
  authSubscription = null;
  listeningForLinks = false;
  stopDeepLinks?.();
  stopDeepLinks = null;
  initialised = false;
}

export { logAuthStep };

export const auth = {
  subscribe: state.subscribe,
  signInWithPassword,
  signUpWithPassword,
  signOut,
  deleteAccount,
  getAccessToken,
  cleanup,
};

if (typeof window !== 'undefined') void initialiseAuth();
