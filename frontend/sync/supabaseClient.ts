// The page's one client of the hosted backend and where it keeps its session ("auth.json").
// The client library is loaded only when a client is first asked for, so a build without the
// hosted backend never fetches or parses it.
import type { SupabaseClient } from '@supabase/supabase-js';
import { openStore, type KeyValueStore } from '$shell/storeAdapter';
import { readBuildVariable } from './buildVariables';

export const NOT_CONFIGURED_MESSAGE = 'Supabase environment variables are not configured';
export const NO_SESSION_MESSAGE = 'No active Supabase session';
export const AUTH_STORE_FILE = 'auth.json';

let client: SupabaseClient | null = null;
let creating: Promise<SupabaseClient> | null = null;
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

export async function getSupabaseClient(): Promise<SupabaseClient> {
  if (client) return client;
  const url = readBuildVariable('SUPABASE_URL');
  const key = readBuildVariable('SUPABASE_ANON_KEY');
  if (!url || !key) throw new Error(NOT_CONFIGURED_MESSAGE);
  creating ??= import('@supabase/supabase-js').then(({ createClient }) => {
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
  });
  try {
    return await creating;
  } catch (error) {
    // A failed load (the chunk could not be fetched) is tried again by the next caller.
    creating = null;
    throw error;
  }
}

/** The client when one was made already; code that only tidies up needs no new one. */
export function existingSupabaseClient(): SupabaseClient | null {
  return client;
}

export interface SupabaseSession {
  client: SupabaseClient;
  userId: string;
}

/** The client and the signed-in user's id; every user-scoped remote call runs this first. */
export async function requireSupabaseSession(): Promise<SupabaseSession> {
  const supabase = await getSupabaseClient();
  const { data, error } = await supabase.auth.getSession();
  if (error) throw new Error(`Failed to read Supabase session: ${error.message}`);
  const userId = data.session?.user?.id;
  if (!userId) throw new Error(NO_SESSION_MESSAGE);
  return { client: supabase, userId };
}

/** Forgets the client (tests that switch between configured and unconfigured builds). */
export function resetSupabaseClient(): void {
  client = null;
  creating = null;
  authStore = null;
}
