// The remote table `scribbles`: one row per user holding the serialised scribble workspace.
import type { RealtimeChannel } from '@supabase/supabase-js';
import { requireSupabaseSession } from './supabaseClient';
import { createUserChannels, userRowChannel } from './userChannels';
import { RemoteCallError } from './syncErrors';

const TABLE = 'scribbles';

export interface RemoteScribble {
  content: string;
  updatedAt: string;
}

const channels = createUserChannels<{ channel: RealtimeChannel }>();

/**
 * A missing content reads as empty and a missing time as now; a content that is not text or a
 * time that is no time makes the row unusable (null), so that it never replaces local notes.
 */
function toRemoteScribble(row: Record<string, unknown>): RemoteScribble | null {
  const { content, updated_at: updatedAt } = row;
  const contentOk = content === undefined || content === null || typeof content === 'string';
  const timeOk =
    updatedAt === undefined ||
    updatedAt === null ||
    (typeof updatedAt === 'string' && !Number.isNaN(Date.parse(updatedAt)));
  if (!contentOk || !timeOk) {
    console.warn('[supabaseScribbleAdapter] Ignoring a scribble row that cannot be read:', row);
    return null;
  }
  return {
    content: typeof content === 'string' ? content : '',
    updatedAt: typeof updatedAt === 'string' ? updatedAt : new Date().toISOString(),
  };
}

export async function fetchRemoteScribble(): Promise<RemoteScribble | null> {
  const { client, userId } = await requireSupabaseSession();
  const { data, error, status } = await client
    .from(TABLE)
    .select('content,updated_at')
    .eq('user_id', userId)
    .maybeSingle();
  if (error) {
    if (error.code === 'PGRST116') return null;
    throw new RemoteCallError(`Failed to fetch scribble: ${error.message}`, status, error.code);
  }
  if (!data) return null;
  return toRemoteScribble(data as Record<string, unknown>);
}

export async function upsertRemoteScribble(content: string, updatedAt: string): Promise<void> {
  const { client, userId } = await requireSupabaseSession();
  const { error, status } = await client
    .from(TABLE)
    .upsert({ user_id: userId, content, updated_at: updatedAt }, { onConflict: 'user_id' });
  if (error) {
    throw new RemoteCallError(`Failed to persist scribble: ${error.message}`, status, error.code);
  }
}

async function subscribeToRemoteScribbleNow(
  callback: (value: RemoteScribble | null) => void,
): Promise<() => void> {
  const { client, userId } = await requireSupabaseSession();
  const held = channels.get(userId);
  if (held) await channels.forget(client, userId, held.channel);
  const channel = userRowChannel(client, TABLE, userId, (change) => {
    if (change.eventType === 'DELETE') {
      callback(null);
      return;
    }
    const row = change.new as Record<string, unknown> | undefined;
    if (row && typeof row === 'object' && Object.keys(row).length > 0) {
      const value = toRemoteScribble(row);
      if (value) callback(value);
    }
  });
  channel.subscribe();
  channels.hold(userId, { channel });
  return () => void channels.forget(client, userId, channel);
}

export function subscribeToRemoteScribble(
  callback: (value: RemoteScribble | null) => void,
): Promise<() => void> {
  return channels.oneAtATime(() => subscribeToRemoteScribbleNow(callback));
}

export const supabaseScribbleAdapter = {
  fetchRemoteScribble,
  upsertRemoteScribble,
  subscribeToRemoteScribble,
};
