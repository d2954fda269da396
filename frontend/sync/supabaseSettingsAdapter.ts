// The remote table `user_settings`: one row per user holding the settings object.
import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { getSupabaseClient, requireSupabaseSession } from './supabaseClient';
import { RemoteCallError, isSettingsTableUnavailable, type ServiceError } from './syncErrors';

const TAG = '[supabaseSettingsAdapter]';
const TABLE = 'user_settings';

/** Unknown until a call tells; once false, no settings call is made until the page reloads. */
let remoteSettingsAvailable: boolean | null = null;
const channels = new Map<string, RealtimeChannel>();

export function getRemoteSettingsAvailable(): boolean | null {
  return remoteSettingsAvailable;
}

/** Channels already left; a second leave would end a newer join of the same topic. */
const left = new WeakSet<RealtimeChannel>();

async function forget(
  client: SupabaseClient,
  userId: string,
  channel: RealtimeChannel,
): Promise<void> {
  if (left.has(channel)) return;
  left.add(channel);
  if (channels.get(userId) === channel) channels.delete(userId);
  await client.removeChannel(channel);
}

/** The table is missing: warn, switch the mirror off and leave its channels. */
function markUnavailable(): void {
  console.warn(`${TAG} user_settings table unavailable; disabling remote settings sync.`);
  remoteSettingsAvailable = false;
  let client: SupabaseClient;
  try {
    client = getSupabaseClient();
  } catch {
    return;
  }
  for (const [userId, channel] of [...channels]) void forget(client, userId, channel);
}

function failure(prefix: string, error: ServiceError, status: number): RemoteCallError {
  return new RemoteCallError(`${prefix}${error.message ?? ''}`, status, error.code ?? null);
}

export async function fetchRemoteSettings(): Promise<unknown> {
  if (remoteSettingsAvailable === false) return null;
  const { client, userId } = await requireSupabaseSession();
  const { data, error, status } = await client
    .from(TABLE)
    .select('payload')
    .eq('user_id', userId)
    .maybeSingle();
  if (error) {
    if (isSettingsTableUnavailable(error)) {
      markUnavailable();
      return null;
    }
    throw failure('Failed to fetch user settings: ', error, status);
  }
  remoteSettingsAvailable = true;
  return (data as { payload?: unknown } | null)?.payload ?? null;
}

export async function upsertRemoteSettings(settings: object): Promise<void> {
  if (remoteSettingsAvailable === false) return;
  const { client, userId } = await requireSupabaseSession();
  const { error, status } = await client
    .from(TABLE)
    .upsert({ user_id: userId, payload: settings }, { onConflict: 'user_id' });
  if (error) {
    if (isSettingsTableUnavailable(error)) {
      markUnavailable();
      return;
    }
    throw failure('Failed to persist user settings: ', error, status);
  }
  remoteSettingsAvailable = true;
}

/** Subscriptions run one after another, so that two never open the same topic at once. */
let subscribing: Promise<unknown> = Promise.resolve();
function oneAtATime<T>(step: () => Promise<T>): Promise<T> {
  const run = subscribing.then(step, step);
  subscribing = run.catch(() => undefined);
  return run;
}

async function subscribeToRemoteSettingsNow(
  callback: (payload: unknown) => void,
): Promise<() => void> {
  if (remoteSettingsAvailable === false) return () => {};
  const { client, userId } = await requireSupabaseSession();
  const held = channels.get(userId);
  if (held) await forget(client, userId, held);
  const channel = client
    .channel(`user_settings:${userId}`)
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table: TABLE, filter: `user_id=eq.${userId}` },
      (change) => {
        const row = change.new as Record<string, unknown> | undefined;
        if (row && typeof row === 'object' && 'payload' in row && row.payload != null) {
          callback(row.payload);
        }
      },
    );
  channel.subscribe((status) => {
    if (status === 'SUBSCRIBED') {
      if (remoteSettingsAvailable !== false) remoteSettingsAvailable = true;
    } else if (status === 'CHANNEL_ERROR' && remoteSettingsAvailable === false) {
      // The table went away meanwhile: stop the channel's rejoin attempts.
      void forget(client, userId, channel);
    }
  });
  channels.set(userId, channel);
  return () => void forget(client, userId, channel);
}

export function subscribeToRemoteSettings(
  callback: (payload: unknown) => void,
): Promise<() => void> {
  return oneAtATime(() => subscribeToRemoteSettingsNow(callback));
}

export const supabaseSettingsAdapter = {
  fetchRemoteSettings,
  upsertRemoteSettings,
  subscribeToRemoteSettings,
  isSettingsTableUnavailable,
};
