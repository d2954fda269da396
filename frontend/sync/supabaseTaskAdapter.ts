// The remote table `tasks` and the broadcast channel through which open pages of one user
// tell each other that the list changed.
import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import type { ClientTask, TaskChange } from '$tasks/types';
import { existingSupabaseClient, requireSupabaseSession } from './supabaseClient';
import { createUserChannels } from './userChannels';
import {
  RemoteCallError,
  formatSupabaseError,
  isMissingColumnError,
  type ServiceError,
} from './syncErrors';
import { debugRealtime, isRealtimeDebugEnabled } from '$tasks/realtimeDebug';
import {
  fromRemoteTaskRow,
  toBaseRemoteTaskRow,
  toRemoteTaskRow,
  type RemoteTaskRow,
} from './taskRows';

const TAG = 'supabaseTaskAdapter';
const TABLE = 'tasks';
const BASE_COLUMNS = 'id,title,due_date,is_completed,completed_at,created_at,sort_order';
const FULL_COLUMNS = `${BASE_COLUMNS},recurrence,ink`;
const BROADCAST_EVENT = 'task-refresh';
/** Sort writes in flight at once. */
const SORT_WRITE_CONCURRENCY = 8;

export interface TaskBroadcastPayload {
  /** Only ever a refresh hint: no task content travels over a channel. */
  change: Extract<TaskChange, { type: 'REFRESH' }>;
  source: string;
  ts: string;
}

/** Whether the table has the recurrence and ink columns; unknown until a call tells. */
let remoteColumnsAvailable: boolean | null = null;
const channels = createUserChannels<{ channel: RealtimeChannel; ready: Promise<void> }>();
const debugAtLoad = isRealtimeDebugEnabled();

function randomSourceId(): string {
  const cryptoApi = globalThis.crypto as Crypto | undefined;
  if (cryptoApi && typeof cryptoApi.randomUUID === 'function') return cryptoApi.randomUUID();
  return Math.random().toString(36).slice(2) + Math.random().toString(36).slice(2);
}

export const syncSourceId = randomSourceId();

export function getRemoteColumnsAvailable(): boolean | null {
  return remoteColumnsAvailable;
}

function failure(prefix: string, error: ServiceError, status: number): RemoteCallError {
  return new RemoteCallError(
    `${prefix}${formatSupabaseError(error)}`,
    status,
    error.code ? String(error.code) : null,
  );
}

function convertRows(rows: unknown[] | null, base: boolean): ClientTask[] {
  const tasks: ClientTask[] = [];
  for (const row of rows ?? []) {
    const task = fromRemoteTaskRow(row);
    if (!task) {
      const id = row && typeof row === 'object' ? (row as { id?: unknown }).id : undefined;
      console.warn(`[${TAG}] Skipping a remote task row that does not convert: ${String(id)}`);
      continue;
    }
    tasks.push(base ? { ...task, recurrence: 'none', ink: null } : task);
  }
  return tasks;
}

function orderedSelect(client: SupabaseClient, columns: string, userId: string) {
  return client
    .from(TABLE)
    .select(columns)
    .eq('user_id', userId)
    .order('is_completed', { ascending: true })
    .order('sort_order', { ascending: true })
    .order('created_at', { ascending: true });
}

async function fetchRemoteTasksBase(client: SupabaseClient, userId: string) {
  const { data, error, status } = await orderedSelect(client, BASE_COLUMNS, userId);
  if (error) throw failure('Failed to fetch remote tasks: ', error, status);
  return convertRows(data as unknown[] | null, true);
}

export async function fetchRemoteTasks(): Promise<ClientTask[]> {
  const { client, userId } = await requireSupabaseSession();
  if (remoteColumnsAvailable === false) return fetchRemoteTasksBase(client, userId);
  const { data, error, status } = await orderedSelect(client, FULL_COLUMNS, userId);
  if (error) {
    if (isMissingColumnError(error)) {
      console.warn(
        `[${TAG}] Remote schema missing recurrence/ink columns; falling back to base fields.`,
      );
      remoteColumnsAvailable = false;
      return fetchRemoteTasksBase(client, userId);
    }
    throw failure('Failed to fetch remote tasks: ', error, status);
  }
  remoteColumnsAvailable = true;
  return convertRows(data as unknown[] | null, false);
}

function mentionsMissingColumn(error: ServiceError): boolean {
  const message = error.message ?? '';
  return (
    message.includes('42703') ||
    /schema cache/i.test(message) ||
    /column/i.test(message) ||
    error.code === '42703' ||
    error.code === 'PGRST204'
  );
}

export async function upsertRemoteTask(task: ClientTask): Promise<void> {
  const { client, userId } = await requireSupabaseSession();
  const full: RemoteTaskRow = toRemoteTaskRow(task, userId);
  const { error, status } = await client.from(TABLE).upsert(full, { onConflict: 'id' });
  if (!error) {
    remoteColumnsAvailable = true;
    return;
  }
  if (mentionsMissingColumn(error)) {
    remoteColumnsAvailable = false;
    console.warn(`[${TAG}] Upsert failed due to missing columns; retrying without recurrence/ink.`);
    const base = await client
      .from(TABLE)
      .upsert(toBaseRemoteTaskRow(task, userId), { onConflict: 'id' });
    if (base.error) {
      throw failure(`Failed to sync task "${task.id}" (basic): `, base.error, base.status);
    }
    return;
  }
  throw failure(`Failed to sync task "${task.id}": `, error, status);
}

/** Deletes the task only among the signed-in user's rows. */
export async function deleteRemoteTask(id: string): Promise<void> {
  const { client, userId } = await requireSupabaseSession();
  const { error, status } = await client.from(TABLE).delete().eq('user_id', userId).eq('id', id);
  if (error) throw failure(`Failed to delete remote task "${id}": `, error, status);
}

/** Writes each id's position into rows that exist; an unknown id adds nothing. */
export async function updateRemoteSortOrder(ids: string[]): Promise<void> {
  if (ids.length === 0) return;
  const { client, userId } = await requireSupabaseSession();
  let next = 0;
  let firstFailure: RemoteCallError | null = null;
  const worker = async () => {
    while (next < ids.length && !firstFailure) {
      const position = next++;
      const { error, status } = await client
        .from(TABLE)
        .update({ sort_order: position })
        .eq('user_id', userId)
        .eq('id', ids[position]);
      if (error) firstFailure ??= failure('Failed to update remote sort order: ', error, status);
    }
  };
  await Promise.all(
    Array.from({ length: Math.min(SORT_WRITE_CONCURRENCY, ids.length) }, () => worker()),
  );
  if (firstFailure) throw firstFailure;
}

async function deleteAllOf(client: SupabaseClient, userId: string): Promise<void> {
  const { error, status } = await client.from(TABLE).delete().eq('user_id', userId);
  if (error) throw failure('Failed to clear remote tasks: ', error, status);
}

export async function clearRemoteTasks(): Promise<void> {
  const { client, userId } = await requireSupabaseSession();
  await deleteAllOf(client, userId);
}

export async function replaceRemoteTasks(tasks: ClientTask[]): Promise<void> {
  const { client, userId } = await requireSupabaseSession();
  await deleteAllOf(client, userId);
  if (tasks.length === 0) return;
  const baseRows = () => tasks.map((task) => toBaseRemoteTaskRow(task, userId));
  const rows =
    remoteColumnsAvailable === false ? baseRows() : tasks.map((t) => toRemoteTaskRow(t, userId));
  let { error, status } = await client.from(TABLE).upsert(rows, { onConflict: 'id' });
  if (error && isMissingColumnError(error)) {
    remoteColumnsAvailable = false;
    console.warn(
      `[${TAG}] Replace-all failed due to missing columns; retrying without recurrence/ink.`,
    );
    ({ error, status } = await client.from(TABLE).upsert(baseRows(), { onConflict: 'id' }));
  }
  if (error) throw failure('Failed to replace remote task snapshot: ', error, status);
}

function channelErrorText(error: unknown): string {
  if (error === undefined || error === null) return '{}';
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? '{}';
  } catch {
    return '{}';
  }
}

/** Joins the channel and settles once the service answers; any end but joined fails. */
export function waitForChannelJoin(channel: RealtimeChannel, tag = TAG): Promise<void> {
  if ((channel as unknown as { state?: string }).state === 'joined') return Promise.resolve();
  return new Promise((resolve, reject) => {
    let settled = false;
    const settle = (error?: Error) => {
      if (settled) return;
      settled = true;
      if (error) reject(error);
      else resolve();
    };
    channel.subscribe((status, error) => {
      if (status === 'SUBSCRIBED') {
        debugRealtime(tag, 'channel joined', channel.topic);
        settle();
      } else if (status === 'CHANNEL_ERROR') {
        const text = channelErrorText(error);
        const message = text === '' ? 'Supabase realtime channel error' : text;
        debugRealtime(tag, 'channel error', message, channel.topic);
        settle(new Error(message));
      } else if (status === 'TIMED_OUT') {
        debugRealtime(tag, 'channel timed out', channel.topic);
        settle(new Error('Supabase realtime channel timeout'));
      } else {
        settle(new Error(`Supabase realtime channel ${String(status).toLowerCase()}`));
      }
    });
  });
}

/** The user's own channel: private, so the service lets only that user join and send. */
function openTaskChannel(client: SupabaseClient, userId: string): RealtimeChannel {
  return client.channel(`tasks:${userId}`, {
    config: { private: true, broadcast: { self: false } },
  });
}

/**
 * Hears the other pages of this user. A broadcast only says that something changed: its
 * content is never applied, the subscriber re-reads the list instead.
 */
async function subscribeToTaskChangesNow(
  callback: (change: TaskChange) => void,
): Promise<() => void> {
  const { client, userId } = await requireSupabaseSession();
  const held = channels.get(userId);
  if (held) {
    debugRealtime(TAG, 'detaching existing channel', held.channel.topic);
    await channels.forget(client, userId, held.channel);
  }
  debugRealtime(TAG, 'subscribing to channel', `tasks:${userId}`);
  const channel = openTaskChannel(client, userId);
  channel.on('broadcast', { event: BROADCAST_EVENT }, (message) => {
    const payload = (message as { payload?: Partial<TaskBroadcastPayload> }).payload;
    if (payload && payload.source === syncSourceId) return;
    debugRealtime(TAG, 'broadcast received');
    callback({ type: 'REFRESH', reason: 'broadcast' });
  });
  const ready = waitForChannelJoin(channel);
  channels.hold(userId, { channel, ready });
  try {
    await ready;
  } catch (error) {
    await channels.forget(client, userId, channel);
    throw error;
  }
  return () => void channels.forget(client, userId, channel);
}

export async function broadcastTaskChange(change: TaskChange): Promise<void> {
  let session;
  try {
    session = await requireSupabaseSession();
  } catch {
    if (debugAtLoad) console.debug(`[${TAG}] skipping task broadcast (no session)`);
    return;
  }
  const { client, userId } = session;
  let held = channels.get(userId);
  if (!held) {
    const channel = openTaskChannel(client, userId);
    held = { channel, ready: waitForChannelJoin(channel) };
    channels.hold(userId, held);
  }
  await held.ready;
  // A hint to re-read, never the task itself: a channel is no place for a title.
  const payload: TaskBroadcastPayload = {
    change: { type: 'REFRESH', reason: change.type === 'REFRESH' ? change.reason : 'changed' },
    source: syncSourceId,
    ts: new Date().toISOString(),
  };
  if (debugAtLoad) console.debug(`[${TAG}] sending task broadcast`, change.type);
  const status = await held.channel.send({ type: 'broadcast', event: BROADCAST_EVENT, payload });
  if (status !== 'ok') console.warn(`[${TAG}] task broadcast failed`, status);
}

/** Leaves every held channel (sign-out, account deletion). */
export function leaveTaskChannels(): void {
  channels.leaveAll(existingSupabaseClient());
}

export function subscribeToTaskChanges(
  callback: (change: TaskChange) => void,
): Promise<() => void> {
  return channels.oneAtATime(() => subscribeToTaskChangesNow(callback));
}

export const supabaseTaskAdapter = {
  fetchRemoteTasks,
  upsertRemoteTask,
  deleteRemoteTask,
  updateRemoteSortOrder,
  clearRemoteTasks,
  replaceRemoteTasks,
  subscribeToTaskChanges,
  broadcastTaskChange,
};
