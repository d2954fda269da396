// The remote table `scribbles`: one row per user holding the serialised scribble workspace.
import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { requireSupabaseSession } from './supabaseClient';
import { RemoteCallError } from './syncErrors';

const TABLE = 'scribbles';

export interface RemoteScribble {
  content: string;
  updatedAt: string;
}

const channels = new Map<string, RealtimeChannel>();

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

/** Subscriptions run one after another, so that two never open the same topic at once. */
let subscribing: Promise<unknown> = Promise.resolve();
function oneAtATime<T>(step: () => Promise<T>): Promise<T> {
  const run = subscribing.then(step, step);
  subscribing = run.catch(() => undefined);
  return run;
}

async function subscribeToRemoteScribbleNow(
  callback: (value: RemoteScribble | null) => void,
): Promise<() => void> {
  const { client, userId } = await requireSupabaseSession();
  const held = channels.get(userId);
  if (held) await forget(client, userId, held);
  const channel = client
    .channel(`scribbles:${userId}`)
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table: TABLE, filter: `user_id=eq.${userId}` },
      (change) => {
        if (change.eventType === 'DELETE') {
          callback(null);
          return;
        }
        const row = change.new as Record<string, unknown> | undefined;
        if (row && typeof row === 'object' && Object.keys(row).length > 0) {
          const value = toRemoteScribble(row);
          if (value) callback(value);
        }
      },
    );
  channel.subscribe();
  channels.set(userId, channel);
  return () => void forget(client, userId, channel);
}

export function subscribeToRemoteScribble(
  callback: (value: RemoteScribble | null) => void,
): Promise<() => void> {
  return oneAtATime(() => subscribeToRemoteScribbleNow(callback));
}

export const supabaseScribbleAdapter = {
  fetchRemoteScribble,
  upsertRemoteScribble,
  subscribeToRemoteScribble,
};
