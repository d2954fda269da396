// The page's one client of the hosted backend and where it keeps its session ("auth.json").
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { openStore, type KeyValueStore } from '$shell/storeAdapter';
import { readBuildVariable } from './buildVariables';

export const NOT_CONFIGURED_MESSAGE = 'Supabase environment variables are not configured';
export const NO_SESSION_MESSAGE = 'No active Supabase session';
export const AUTH_STORE_FILE = 'auth.json';

let client: SupabaseClient | null = null;
let authStore: Promise<KeyValueStore> | null = null;

function openAuthStore(): Promise<KeyValueStore> {
  authStore ??= openStore(AUTH_STORE_FILE);
  return authStore;
}

/**
 * The client's session storage over "auth.json". The page sees plain values; inside the
 * desktop shell the store plug-in protects them on disk.
 */
export const authSessionStorage = {
  async getItem(key: string): Promise<string | null> {
    const value = await (await openAuthStore()).get<unknown>(key);
    return typeof value === 'string' ? value : value == null ? null : JSON.stringify(value);
  },
  async setItem(key: string, value: string): Promise<void> {
    const store = await openAuthStore();
    await store.set(key, value);
    await store.save();
  },
  async removeItem(key: string): Promise<void> {
    const store = await openAuthStore();
    await store.delete(key);
    await store.save();
  },
};

export function isSupabaseConfigured(): boolean {
  return (
    readBuildVariable('SUPABASE_URL') !== undefined &&
    readBuildVariable('SUPABASE_ANON_KEY') !== undefined
  );
}

export function getSupabaseClient(): SupabaseClient {
  if (client) return client;
  const url = readBuildVariable('SUPABASE_URL');
  const key = readBuildVariable('SUPABASE_ANON_KEY');
  if (!url || !key) throw new Error(NOT_CONFIGURED_MESSAGE);
  client = createClient(url.trim(), key.trim(), {
    auth: {
      storage: authSessionStorage,
      autoRefreshToken: true,
      persistSession: true,
      detectSessionInUrl: false,
      flowType: 'pkce',
    },
  });
  return client;
}

export interface SupabaseSession {
  client: SupabaseClient;
  userId: string;
}

/** The client and the signed-in user's id; every user-scoped remote call runs this first. */
export async function requireSupabaseSession(): Promise<SupabaseSession> {
  const supabase = getSupabaseClient();
  const { data, error } = await supabase.auth.getSession();
  if (error) throw new Error(`Failed to read Supabase session: ${error.message}`);
  const userId = data.session?.user?.id;
  if (!userId) throw new Error(NO_SESSION_MESSAGE);
  return { client: supabase, userId };
}

/** Forgets the client (tests that switch between configured and unconfigured builds). */
export function resetSupabaseClient(): void {
  client = null;
  authStore = null;
}
