// The remote table `user_settings`: one row per user holding the settings object.
import type { RealtimeChannel } from '@supabase/supabase-js';
import { existingSupabaseClient, requireSupabaseSession } from './supabaseClient';
import { createUserChannels, userRowChannel } from './userChannels';
import { RemoteCallError, isSettingsTableUnavailable, type ServiceError } from './syncErrors';

const TAG = '[supabaseSettingsAdapter]';
const TABLE = 'user_settings';

/** Unknown until a call tells; once false, no settings call is made until the page reloads. */
let remoteSettingsAvailable: boolean | null = null;
const channels = createUserChannels<{ channel: RealtimeChannel }>();

export function getRemoteSettingsAvailable(): boolean | null {
  return remoteSettingsAvailable;
}

/** The table is missing: warn, switch the mirror off and leave its channels. */
function markUnavailable(): void {
  console.warn(`${TAG} user_settings table unavailable; disabling remote settings sync.`);
  remoteSettingsAvailable = false;
  channels.leaveAll(existingSupabaseClient());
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

async function subscribeToRemoteSettingsNow(
  callback: (payload: unknown) => void,
): Promise<() => void> {
  if (remoteSettingsAvailable === false) return () => {};
  const { client, userId } = await requireSupabaseSession();
  const held = channels.get(userId);
  if (held) await channels.forget(client, userId, held.channel);
  const channel = userRowChannel(client, TABLE, userId, (change) => {
    const row = change.new as Record<string, unknown> | undefined;
    if (row && typeof row === 'object' && 'payload' in row && row.payload != null) {
      callback(row.payload);
    }
  });
  channel.subscribe((status) => {
    if (status === 'SUBSCRIBED') {
      if (remoteSettingsAvailable !== false) remoteSettingsAvailable = true;
    } else if (status === 'CHANNEL_ERROR' && remoteSettingsAvailable === false) {
      // The table went away meanwhile: stop the channel's rejoin attempts.
      void channels.forget(client, userId, channel);
    }
  });
  channels.hold(userId, { channel });
  return () => void channels.forget(client, userId, channel);
}

export function subscribeToRemoteSettings(
  callback: (payload: unknown) => void,
): Promise<() => void> {
  return channels.oneAtATime(() => subscribeToRemoteSettingsNow(callback));
}

export const supabaseSettingsAdapter = {
  fetchRemoteSettings,
  upsertRemoteSettings,
  subscribeToRemoteSettings,
  isSettingsTableUnavailable,
};
