// The scribble workspace: pages of lines, its one text form, and a reader that accepts every
// shape the content has had. The text syncs between installations, so reading never throws and
// always yields a usable workspace. Every function here is pure and leaves its arguments alone.

import { INKS } from '$ink/inks';
import { diffLines } from './lineDiff';

export const INBOX_PAGE_ID = 'inbox';
export const INBOX_TITLE = 'Inbox';
export const DEFAULT_PAGE_TITLE = 'Untitled';
export const WORKSPACE_VERSION = 1;
export const DOCUMENT_VERSION = 2;

export interface ScribbleLine {
  id: string;
  text: string;
  ink: string | null;
}

export interface ScribbleDocument {
  version: number;
  lines: ScribbleLine[];
}

export interface ScribblePage {
  id: string;
  title: string;
  document: ScribbleDocument;
  createdAt: string;
  updatedAt: string;
}

export interface ScribbleWorkspace {
  version: number;
  activePageId: string;
  pages: ScribblePage[];
}

export interface ParsedWorkspace {
  workspace: ScribbleWorkspace;
  migrated: boolean;
}

const INK_IDS: ReadonlySet<string> = new Set(INKS.map((ink) => ink.id));

type StoredObject = Record<string, unknown>;

function isObject(value: unknown): value is StoredObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isNonBlankText(value: unknown): value is string {
  return typeof value === 'string' && value.trim().length > 0;
}

function randomSuffix(): string {
  return Math.random().toString(36).slice(2, 10);
}

/** A new identifier: a UUID where the platform has a source, else a short random one. */
export function createId(prefix: 'line' | 'page'): string {
  const source = globalThis.crypto;
  if (source && typeof source.randomUUID === 'function') return source.randomUUID().toLowerCase();
  return `${prefix}-${randomSuffix()}`;
}

export function createLineId(): string {
  return createId('line');
}

function toInstant(now: Date | string | number): string {
  const date = now instanceof Date ? now : new Date(now);
  return Number.isNaN(date.getTime()) ? new Date().toISOString() : date.toISOString();
}

/** A stored time in the UTC form with milliseconds, or the fallback when it cannot be read. */
export function normalizeTimestamp(value: unknown, fallback: string): string {
  if (typeof value !== 'string') return fallback;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? fallback : new Date(ms).toISOString();
}

export function normalizeLineInk(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const id = value.trim();
  return INK_IDS.has(id) ? id : null;
}

function emptyLine(): ScribbleLine {
  return { id: createLineId(), text: '', ink: null };
}

export function createEmptyDocument(): ScribbleDocument {
  return { version: DOCUMENT_VERSION, lines: [emptyLine()] };
}

/** Lines split at LF and CR LF, as split(/\r?\n/) would, without JavaScriptCore's slow pattern split. */
function splitText(text: string): string[] {
  const pieces = text.split('\n');
  for (let i = 0; i < pieces.length - 1; i += 1) {
    if (pieces[i].endsWith('\r')) pieces[i] = pieces[i].slice(0, -1);
  }
  return pieces;
}

export function documentFromText(text: string): ScribbleDocument {
  return {
    version: DOCUMENT_VERSION,
    lines: splitText(text).map((piece) => ({ id: createLineId(), text: piece, ink: null })),
  };
}

export function documentToText(document: ScribbleDocument): string {
  return document.lines.map((line) => line.text).join('\n');
}

export function parseScribbleDocument(value: unknown): ScribbleDocument | null {
  if (!isObject(value) || !Array.isArray(value.lines) || typeof value.version !== 'number') {
    return null;
  }
  const lines = value.lines.map((entry: unknown): ScribbleLine => {
    if (!isObject(entry)) return emptyLine();
    return {
      id: isNonBlankText(entry.id) ? entry.id : createLineId(),
      text: typeof entry.text === 'string' ? entry.text : '',
      ink: normalizeLineInk(entry.ink),
    };
  });
  return { version: DOCUMENT_VERSION, lines: lines.length > 0 ? lines : [emptyLine()] };
}

export function parseDocumentContent(text: string): ScribbleDocument {
  if (text === '') return createEmptyDocument();
  try {
    const document = parseScribbleDocument(JSON.parse(text));
    if (document) return document;
  } catch {
    // Not JSON: plain text lines.
  }
  return documentFromText(text);
}

/**
 * Writes new page text into a document. Lines keep their identifier and ink with their text:
 * unchanged lines are matched by content, and only the lines of a changed stretch inherit
 * identity by position within that stretch. Clearing the text keeps the first line.
 */
export function applyTextToDocument(document: ScribbleDocument, text: string): ScribbleDocument {
  const pieces = splitText(text);
  const old = document.lines;
  // A cleared page keeps its first line, whatever empty line the content match would find.
  if (text === '' && old.length > 0) {
    return { version: DOCUMENT_VERSION, lines: [{ ...old[0], text: '' }] };
  }
  const next: ScribbleLine[] = new Array(pieces.length);
  const reuse = (newIndex: number, oldIndex: number) => {
    next[newIndex] = { ...old[oldIndex], text: pieces[newIndex] };
  };

  let oldCursor = 0;
  let newCursor = 0;
  const fillGap = (oldEnd: number, newEnd: number) => {
    while (newCursor < newEnd) {
      if (oldCursor < oldEnd) reuse(newCursor, oldCursor++);
      else next[newCursor] = { id: createLineId(), text: pieces[newCursor], ink: null };
      newCursor += 1;
    }
    oldCursor = oldEnd;
  };

  const matches = diffLines(
    old.map((line) => line.text),
    pieces,
  );
  for (const [oldIndex, newIndex] of matches) {
    fillGap(oldIndex, newIndex);
    reuse(newIndex, oldIndex);
    oldCursor = oldIndex + 1;
    newCursor = newIndex + 1;
  }
  fillGap(old.length, pieces.length);
  return { version: DOCUMENT_VERSION, lines: next };
}

function documentOfEntry(entry: StoredObject): ScribbleDocument {
  const stored = entry.document ?? entry.doc;
  if (typeof stored === 'string') return parseDocumentContent(stored);
  const document = parseScribbleDocument(stored);
  if (document) return document;
  if (typeof entry.content === 'string') return parseDocumentContent(entry.content);
  return createEmptyDocument();
}

export function parseScribblePages(value: unknown, now: string): ScribblePage[] {
  if (!Array.isArray(value)) return [];
  const pages: ScribblePage[] = [];
  for (const entry of value) {
    if (!isObject(entry) || !isNonBlankText(entry.id)) continue;
    const createdAt = normalizeTimestamp(entry.createdAt, now);
    pages.push({
      id: entry.id.trim(),
      title: isNonBlankText(entry.title) ? entry.title : DEFAULT_PAGE_TITLE,
      document: documentOfEntry(entry),
      createdAt,
      updatedAt: normalizeTimestamp(entry.updatedAt, createdAt),
    });
  }
  return pages;
}

function createInboxPage(now: string): ScribblePage {
  return {
    id: INBOX_PAGE_ID,
    title: INBOX_TITLE,
    document: createEmptyDocument(),
    createdAt: now,
    updatedAt: now,
  };
}

export function createDefaultWorkspace(
  now: Date | string | number = new Date(),
): ScribbleWorkspace {
  return {
    version: WORKSPACE_VERSION,
    activePageId: INBOX_PAGE_ID,
    pages: [createInboxPage(toInstant(now))],
  };
}

function pickActive(stored: unknown, ids: string[], missing: string | null): string {
  const wanted = stored === undefined ? missing : stored;
  return typeof wanted === 'string' && ids.includes(wanted) ? wanted : ids[0];
}

// An older page list whose entries lack usable identifiers: each entry carries plain content.
function readLegacyPages(stored: StoredObject, now: string): ScribbleWorkspace | null {
  const pages: ScribblePage[] = [];
  for (const entry of stored.pages as unknown[]) {
    if (!isObject(entry)) continue;
    const { id, title, content } = entry;
    if (typeof id !== 'string' || typeof title !== 'string' || typeof content !== 'string') {
      continue;
    }
    const at = normalizeTimestamp(entry.updatedAt, now);
    pages.push({
      id,
      title: title === '' ? DEFAULT_PAGE_TITLE : title,
      document: parseDocumentContent(content),
      createdAt: at,
      updatedAt: at,
    });
  }
  if (pages.length === 0) return null;
  const ids = pages.map((page) => page.id);
  return {
    version: WORKSPACE_VERSION,
    activePageId: pickActive(stored.activePageId, ids, null),
    pages,
  };
}

function readStoredWorkspace(text: string, now: string): ParsedWorkspace | null {
  const stored: unknown = JSON.parse(text);
  if (!isObject(stored)) return null;
  const pages = parseScribblePages(stored.pages, now);
  if (pages.length > 0) {
    const ids = pages.map((page) => page.id);
    return {
      workspace: {
        version: WORKSPACE_VERSION,
        activePageId: pickActive(stored.activePageId, ids, INBOX_PAGE_ID),
        pages,
      },
      migrated: stored.version !== WORKSPACE_VERSION,
    };
  }
  if (Array.isArray(stored.pages) && stored.pages.length > 0) {
    const legacy = readLegacyPages(stored, now);
    if (legacy) return { workspace: legacy, migrated: true };
  }
  return null;
}

export function parseScribbleWorkspace(
  text: string,
  now: Date | string | number = new Date(),
): ParsedWorkspace {
  const at = toInstant(now);
  const source = typeof text === 'string' ? text : '';
  if (source === '') return { workspace: createDefaultWorkspace(at), migrated: true };
  try {
    const read = readStoredWorkspace(source, at);
    if (read) return read;
  } catch {
    // Falls through: whatever was stored is kept as the inbox's text.
  }
  const workspace = createDefaultWorkspace(at);
  workspace.pages[0].document = parseDocumentContent(source);
  return { workspace, migrated: true };
}

export function serializeScribbleWorkspace(workspace: ScribbleWorkspace): string {
  return JSON.stringify({
    version: WORKSPACE_VERSION,
    activePageId: workspace.activePageId,
    pages: workspace.pages.map((page) => ({
      id: page.id,
      title: page.title,
      document: {
        version: DOCUMENT_VERSION,
        lines: page.document.lines.map((line) => ({
          id: line.id,
          text: line.text,
          ink: line.ink ?? null,
        })),
      },
      createdAt: page.createdAt,
      updatedAt: page.updatedAt,
    })),
  });
}

export function ensureInboxPage(
  workspace: ScribbleWorkspace,
  now: Date | string | number = new Date(),
): ScribbleWorkspace {
  if (workspace.pages.some((page) => page.id === INBOX_PAGE_ID)) return workspace;
  return {
    ...workspace,
    activePageId: workspace.activePageId === '' ? INBOX_PAGE_ID : workspace.activePageId,
    pages: [createInboxPage(toInstant(now)), ...workspace.pages],
  };
}

export function isPristineWorkspace(workspace: ScribbleWorkspace): boolean {
  if (workspace.pages.length !== 1) return false;
  const [page] = workspace.pages;
  return (
    page.id === INBOX_PAGE_ID &&
    (page.title ?? '').trim() === INBOX_TITLE &&
    documentToText(page.document).trim() === ''
  );
}

/**
 * One page from two copies of it: the newer copy (on a tie or an unreadable time, the current
 * one), but never a blank copy over one that holds text, whichever is newer.
 */
function mergePage(mine: ScribblePage, theirs: ScribblePage): ScribblePage {
  const theirTime = Date.parse(theirs.updatedAt);
  const myTime = Date.parse(mine.updatedAt);
  const theirsNewer = !Number.isNaN(theirTime) && !Number.isNaN(myTime) && theirTime > myTime;
  const [winner, other] = theirsNewer ? [theirs, mine] : [mine, theirs];
  const blank = (page: ScribblePage) => documentToText(page.document).trim() === '';
  return blank(winner) && !blank(other) ? { ...winner, document: other.document } : winner;
}

/**
 * Joins another copy of the workspace into the current one: pages only the other copy has are
 * added, a page on both sides is merged by `mergePage`. The other copy gets no inbox of its own
 * here: a made-up empty one would be the newest page of all and would empty the current inbox.
 */
export function mergeWorkspaces(
  current: ScribbleWorkspace,
  incoming: ScribbleWorkspace,
  now: Date | string | number = new Date(),
): ScribbleWorkspace {
  const at = toInstant(now);
  const mine = ensureInboxPage(current, at);
  const theirs = ensureInboxPage(incoming, at);
  if (isPristineWorkspace(mine) && !isPristineWorkspace(theirs)) return theirs;

  const pages = mine.pages.slice();
  for (const page of incoming.pages) {
    const index = pages.findIndex((existing) => existing.id === page.id);
    if (index === -1) pages.push(page);
    else pages[index] = mergePage(pages[index], page);
  }
  const wanted = theirs.activePageId !== '' ? theirs.activePageId : mine.activePageId;
  const activePageId = pages.some((page) => page.id === wanted) ? wanted : pages[0].id;
  return { ...mine, pages, activePageId };
}
