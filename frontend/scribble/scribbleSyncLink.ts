// What the scribble needs of the hosted-backend sync, which sits above it: the sync layer
// registers its link once at start, before any store runs (hooks.client.ts). Until then the
// scribble stays on this device.
import type { Readable } from 'svelte/store';

export interface ScribbleContentRecord {
  content: string;
  updatedAt: string;
}

/** The latest unsent scribble content as the offline queue keeps it. */
export interface ScribbleMutation {
  content: string;
  updatedAt: string;
  queuedAt: string;
}

/** What the service needs of the remote scribble adapter, the scribble queue and the sync. */
export interface ScribbleRemote {
  fetchRemoteScribble(): Promise<ScribbleContentRecord | null>;
  upsertRemoteScribble(content: string, updatedAt: string): Promise<void>;
  subscribeToRemoteScribble(
    callback: (update: ScribbleContentRecord | null) => void,
  ): Promise<() => unknown>;
  enqueueScribbleMutation(content: string, updatedAt: string): Promise<void>;
  /** Newer content in place of a queued entry; false when none is queued. */
  replaceQueuedScribble(content: string, updatedAt: string): Promise<boolean>;
  flushScribbleMutations(): Promise<void>;
  readScribbleMutationQueue(): Promise<ScribbleMutation[]>;
  /** True while this page keeps its changes to itself (the demos). */
  isSuppressed(): boolean;
  /** True for the failure of a call made without a sign-in: expected, so not worth a warning. */
  isMissingSession(error: unknown): boolean;
}

export interface ScribbleSyncLink {
  /** The sign-in; newer remote content is adopted while it reads "authenticated". */
  readonly auth: Readable<{ status: string }>;
  readonly remote: ScribbleRemote;
}

let current: ScribbleSyncLink | null = null;

/** Puts the sync layer's link in place; the latest registration holds. */
export function registerScribbleSyncLink(link: ScribbleSyncLink): void {
  current = link;
}

/** The registered link, or null while the scribble stays on this device. */
export function scribbleSyncLink(): ScribbleSyncLink | null {
  return current;
}
