// The latest unsent scribble content ("scribble-mutations.json"), at most one entry.
import { openStore } from '$shell/storeAdapter';
import {
  mergeWorkspaces,
  parseScribbleWorkspace,
  serializeScribbleWorkspace,
} from '$scribble/workspace';
import { fetchRemoteScribble, upsertRemoteScribble } from './supabaseScribbleAdapter';
import { announceQueueChange } from './queueChanges';

export const SCRIBBLE_QUEUE_FILE = 'scribble-mutations.json';
const QUEUE_KEY = 'mutations';

export interface ScribbleMutation {
  content: string;
  updatedAt: string;
  queuedAt: string;
}

function isMutation(value: unknown): value is ScribbleMutation {
  if (!value || typeof value !== 'object') return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.content === 'string' && typeof entry.updatedAt === 'string';
}

export async function readScribbleMutationQueue(): Promise<ScribbleMutation[]> {
  const store = await openStore(SCRIBBLE_QUEUE_FILE);
  const value = await store.get<unknown>(QUEUE_KEY);
  return Array.isArray(value) ? (value as ScribbleMutation[]) : [];
}

export async function writeScribbleMutationQueue(mutations: ScribbleMutation[]): Promise<void> {
  const store = await openStore(SCRIBBLE_QUEUE_FILE);
  try {
    await store.set(QUEUE_KEY, mutations);
    await store.save();
  } finally {
    // Even a failed save may have changed what the store holds.
    announceQueueChange();
  }
}

export async function enqueueScribbleMutation(content: string, updatedAt: string): Promise<void> {
  await writeScribbleMutationQueue([{ content, updatedAt, queuedAt: new Date().toISOString() }]);
}

export function clearScribbleMutationQueue(): Promise<void> {
  return writeScribbleMutationQueue([]);
}

function later(a: string, b: string): boolean {
  const left = Date.parse(a);
  const right = Date.parse(b);
  return !Number.isNaN(left) && (Number.isNaN(right) || left > right);
}

/**
 * The content to send for content saved at `at` after an entry of `since` waited: when the
 * service holds newer content than that entry (another device wrote meanwhile), both are merged
 * page by page instead of overwriting it.
 */
async function mergedWithNewerRemote(
  content: string,
  since: string,
  at: string,
): Promise<{ content: string; at: string }> {
  const remote = await fetchRemoteScribble();
  if (!remote || !later(remote.updatedAt, since)) return { content, at };
  const now = new Date().toISOString();
  const theirs = parseScribbleWorkspace(remote.content, now).workspace;
  const mine = parseScribbleWorkspace(content, now).workspace;
  return { content: serializeScribbleWorkspace(mergeWorkspaces(theirs, mine, now)), at: now };
}

function contentToSend(entry: ScribbleMutation): Promise<{ content: string; at: string }> {
  return mergedWithNewerRemote(entry.content, entry.updatedAt, entry.updatedAt);
}

/**
 * Puts newer content in place of a queued entry, so that no flush sends content older than the
 * user's; what another device wrote since that entry was saved is merged in, as the flush would
 * have merged it. Answers false, changing nothing, when no entry is queued.
 */
export async function replaceQueuedScribble(content: string, updatedAt: string): Promise<boolean> {
  const waiting = (await readScribbleMutationQueue()).find(isMutation);
  if (!waiting) return false;
  const latest = await mergedWithNewerRemote(content, waiting.updatedAt, updatedAt);
  await enqueueScribbleMutation(latest.content, latest.at);
  return true;
}

let running: Promise<void> | null = null;

async function flushOnce(): Promise<void> {
  const queue = await readScribbleMutationQueue();
  if (queue.length === 0) return;
  const sent: ScribbleMutation[] = [];
  for (const entry of queue) {
    // An entry that is no scribble write is dropped with the rest once the flush succeeds.
    if (isMutation(entry)) {
      const { content, at } = await contentToSend(entry);
      await upsertRemoteScribble(content, at);
    }
    sent.push(entry);
  }
  const current = await readScribbleMutationQueue();
  const sentKeys = new Set(sent.map((entry) => JSON.stringify(entry)));
  const left = current.filter((entry) => !sentKeys.has(JSON.stringify(entry)));
  await writeScribbleMutationQueue(left);
}

/** Sends the queued content; a flush asked for while one runs waits for it, then runs. */
export async function flushScribbleMutations(): Promise<void> {
  while (running) {
    try {
      await running;
    } catch {
      // That flush's failure belongs to its caller.
    }
  }
  const flush = flushOnce();
  running = flush;
  try {
    await flush;
  } finally {
    if (running === flush) running = null;
  }
}

export const scribbleSyncQueue = {
  readScribbleMutationQueue,
  writeScribbleMutationQueue,
  enqueueScribbleMutation,
  replaceQueuedScribble,
  flushScribbleMutations,
  clearScribbleMutationQueue,
};
