// How the scribble editor and the store keep one page: the editor saves its typing a moment
// after the last key, and takes what the store publishes, merging it line by line with typing
// not saved yet. `followStore` decides each step; `PageSync` carries them out.
import { documentToText, INBOX_PAGE_ID, type ScribbleWorkspace } from '../workspace';
import { mergeLines } from './lineMerge';

export const SAVE_DELAY = 350;

export interface StoredPage {
  id: string;
  content: string;
}

/** The page a workspace shows: the active one, else the first. */
export function currentPageOf(workspace: ScribbleWorkspace): StoredPage | null {
  const id = workspace.activePageId || INBOX_PAGE_ID;
  const page = workspace.pages.find((candidate) => candidate.id === id) ?? workspace.pages[0];
  return page ? { id: page.id, content: documentToText(page.document) } : null;
}

/** A page's stored text, or null when the workspace has no such page. */
export function storedContentOf(workspace: ScribbleWorkspace, pageId: string): string | null {
  const page = workspace.pages.find((candidate) => candidate.id === pageId);
  return page ? documentToText(page.document) : null;
}

/** What the editor holds when the store publishes. */
export interface EditorSide {
  /** The page the editor shows. */
  loadedPageId: string | null;
  /** What that page held when the editor last saved or adopted it: the base of a line merge. */
  base: string;
  text: string;
  /** The editor is writing to the store right now (what comes back is its own). */
  savingNow: boolean;
  /** An input method is composing: the text area must not change under it. */
  composing: boolean;
  /** The page whose save is waiting, if any. */
  pendingSave: string | null;
}

export type SyncStep =
  /** The store holds what the editor has: only the base moves. */
  | { kind: 'rebase'; base: string }
  /** Another page is shown: load it; typing not saved yet is saved to the page it belongs to. */
  | {
      kind: 'load';
      pageId: string | null;
      content: string;
      saveLeft: { pageId: string; text: string } | null;
    }
  /** Nothing new for the editor. */
  | { kind: 'keep' }
  /** Newer content waits until the composition ends. */
  | { kind: 'after-composition' }
  /** Newer content: the editor takes `text` (merged with unsaved typing) and saves it if it differs. */
  | { kind: 'adopt'; text: string; base: string; save: boolean };

/** The step the editor takes when the store publishes `stored` as the current page. */
export function followStore(editor: EditorSide, stored: StoredPage | null): SyncStep {
  const id = stored?.id ?? null;
  const content = stored?.content ?? '';
  if (editor.savingNow) return { kind: 'rebase', base: content };
  if (id !== editor.loadedPageId) {
    const pending = editor.pendingSave;
    return {
      kind: 'load',
      pageId: id,
      content,
      saveLeft: pending && pending !== id ? { pageId: pending, text: editor.text } : null,
    };
  }
  if (content === editor.text) return { kind: 'rebase', base: content };
  if (content === editor.base) return { kind: 'keep' };
  if (editor.composing) return { kind: 'after-composition' };
  const text = editor.pendingSave ? mergeLines(editor.base, editor.text, content) : content;
  return { kind: 'adopt', text, base: content, save: text !== content };
}

/** What page sync needs of the editor and the store. */
export interface PageSyncHost {
  text: () => string;
  composing: () => boolean;
  /** Shows another page's content, the caret at its start. */
  load: (content: string) => void;
  /** Replaces the text outside the undo history, the caret kept on the same text. */
  replace: (next: string) => void;
  /** The stored content of a page, or null when it is gone. */
  stored: (pageId: string) => string | null;
  write: (pageId: string, value: string) => void;
}

export class PageSync {
  #loadedPageId: string | null = null;
  #base = '';
  #timer: ReturnType<typeof setTimeout> | null = null;
  #pendingSave: string | null = null;
  #savingNow = false;
  #adoptAfterComposition = false;
  readonly #host: PageSyncHost;

  constructor(host: PageSyncHost) {
    this.#host = host;
  }

  get loadedPageId(): string | null {
    return this.#loadedPageId;
  }

  #side(): EditorSide {
    return {
      loadedPageId: this.#loadedPageId,
      base: this.#base,
      text: this.#host.text(),
      savingNow: this.#savingNow,
      composing: this.#host.composing(),
      pendingSave: this.#pendingSave,
    };
  }

  /** The store published; `stored` is its current page. */
  follow(stored: StoredPage | null): void {
    const step = followStore(this.#side(), stored);
    switch (step.kind) {
      case 'rebase':
        this.#base = step.base;
        return;
      case 'load': {
        const left = step.saveLeft;
        if (left) {
          this.cancel();
          queueMicrotask(() => this.#saveNow(left.pageId, left.text));
        }
        this.#loadedPageId = step.pageId;
        this.#base = step.content;
        this.#host.load(step.content);
        return;
      }
      case 'keep':
        return;
      case 'after-composition':
        this.#adoptAfterComposition = true;
        return;
      case 'adopt':
        this.#adopt(step);
    }
  }

  /** A composition ended: content that came meanwhile is taken now. */
  compositionEnded(stored: StoredPage | null): void {
    if (!this.#adoptAfterComposition) return;
    this.#adoptAfterComposition = false;
    if (!stored || stored.id !== this.#loadedPageId) return;
    const step = followStore(this.#side(), stored);
    if (step.kind === 'adopt') this.#adopt(step);
  }

  #adopt(step: { text: string; base: string; save: boolean }): void {
    this.#base = step.base;
    this.#host.replace(step.text);
    if (step.save) this.schedule();
  }

  cancel(): void {
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = null;
    this.#pendingSave = null;
  }

  #saveNow(pageId: string, value: string): void {
    const loaded = pageId === this.#loadedPageId;
    if (this.#host.stored(pageId) === value) {
      if (loaded) this.#base = value;
      return;
    }
    this.#savingNow = loaded;
    try {
      this.#host.write(pageId, value);
    } finally {
      this.#savingNow = false;
    }
    if (loaded) this.#base = this.#host.stored(pageId) ?? value;
  }

  // Whether the text differs from the stored page is asked when the save falls due: asking on
  // every keystroke would join a long page's lines each time.
  /** Saves the shown page a moment after the last call. */
  schedule(): void {
    const pageId = this.#loadedPageId;
    if (!pageId) return;
    this.cancel();
    this.#pendingSave = pageId;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#pendingSave = null;
      this.#saveNow(pageId, this.#host.text());
    }, SAVE_DELAY);
  }

  /** Saves the shown page now if it differs from the store. */
  flush(): void {
    this.cancel();
    const pageId = this.#loadedPageId;
    if (!pageId) return;
    const stored = this.#host.stored(pageId);
    if (stored !== null && stored !== this.#host.text()) this.#saveNow(pageId, this.#host.text());
  }
}
