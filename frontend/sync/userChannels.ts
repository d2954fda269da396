// The realtime channels an adapter holds, one per signed-in user: subscriptions run one after
// another, a channel is left once, and every held channel can be left at sign-out.
import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';

export interface HeldChannel {
  channel: RealtimeChannel;
}

export interface UserChannels<T extends HeldChannel> {
  get(userId: string): T | undefined;
  hold(userId: string, held: T): void;
  /** Leaves the channel; a second leave would end a newer join of the same topic. */
  forget(client: SupabaseClient, userId: string, channel: RealtimeChannel): Promise<void>;
  /** Leaves every held channel; without a client nothing was ever joined. */
  leaveAll(client: SupabaseClient | null): void;
  /** Runs subscription steps one after another, so that two never open one topic at once. */
  oneAtATime<R>(step: () => Promise<R>): Promise<R>;
}

export function createUserChannels<T extends HeldChannel>(): UserChannels<T> {
  const held = new Map<string, T>();
  const left = new WeakSet<RealtimeChannel>();
  let subscribing: Promise<unknown> = Promise.resolve();

  async function forget(
    client: SupabaseClient,
    userId: string,
    channel: RealtimeChannel,
  ): Promise<void> {
    if (left.has(channel)) return;
    left.add(channel);
    if (held.get(userId)?.channel === channel) held.delete(userId);
    await client.removeChannel(channel);
  }

  return {
    get: (userId) => held.get(userId),
    hold: (userId, entry) => void held.set(userId, entry),
    forget,
    leaveAll(client) {
      if (!client) {
        held.clear();
        return;
      }
      for (const [userId, entry] of [...held]) void forget(client, userId, entry.channel);
    },
    oneAtATime(step) {
      const run = subscribing.then(step, step);
      subscribing = run.catch(() => undefined);
      return run;
    },
  };
}

/**
 * A channel that hears every change of the user's own row(s) of one table; private, so the
 * service lets only that user join it.
 */
export function userRowChannel(
  client: SupabaseClient,
  table: string,
  userId: string,
  onChange: (change: { eventType: string; new: unknown }) => void,
): RealtimeChannel {
  return client
    .channel(`${table}:${userId}`, { config: { private: true } })
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table, filter: `user_id=eq.${userId}` },
      (change) => onChange(change as { eventType: string; new: unknown }),
    );
}
