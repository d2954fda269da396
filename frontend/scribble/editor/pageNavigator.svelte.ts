// The scribble editor's pages: switching, creating (a new page left empty goes again), deleting,
// renaming in the header or in the page browser, and the browser's search and cursor.
import { tick } from 'svelte';
import { scribble } from '../scribbleStore';
import { documentToText } from '../workspace';

export interface PageView {
  id: string;
  title: string;
  content: string;
  updatedAt: string;
}

/** What the page navigator needs of the editor. */
export interface PageNavigatorHost {
  pages: () => PageView[];
  currentPage: () => PageView | null;
  activePageId: () => string;
  /** Saves typing not saved yet, before the page changes. */
  flush: () => void;
  focusText: () => void;
  focusHeaderRename: () => void;
  browser: () => { focusSearch: () => void; focusRename: () => unknown } | undefined;
  browserVisibilityChanged: (open: boolean) => void;
  refuse: (message: string) => void;
}

/** An untitled page without text: one created here and left so goes again. */
export function isEmptyPage(page: Pick<PageView, 'title' | 'content'>): boolean {
  const title = page.title.trim();
  return (
    (title === '' || title === 'Untitled') && page.content.replace(/\u200b/g, '').trim() === ''
  );
}

export class PageNavigator {
  readonly #host: PageNavigatorHost;
  readonly #createdHere = new Set<string>();
  browserOpen = $state(false);
  searchQuery = $state('');
  browserCursor = $state<string | null>(null);
  renamingPageId = $state<string | null>(null);
  renameText = $state('');

  constructor(host: PageNavigatorHost) {
    this.#host = host;
  }

  /** The current page is renamed in the header (not in the browser). */
  get headerRenaming(): boolean {
    return (
      this.renamingPageId !== null &&
      this.renamingPageId === this.#host.currentPage()?.id &&
      !this.browserOpen
    );
  }

  /** A page the editor created on its own, which goes again if it is left empty. */
  noteCreated(pageId: string): void {
    this.#createdHere.add(pageId);
  }

  pruneEmptyNewPage(pageId: string | null = this.#host.activePageId()): void {
    if (!pageId || !this.#createdHere.has(pageId)) return;
    // The store, not the editor's view of it: at unmount the editor follows the store no more,
    // and the flush just before may have stored the page's first words.
    const { pages } = scribble.current();
    const page = pages.find((candidate) => candidate.id === pageId);
    if (!page || pages.length < 2) return;
    if (!isEmptyPage({ title: page.title, content: documentToText(page.document) })) return;
    scribble.deletePage(pageId);
    this.#createdHere.delete(pageId);
    queueMicrotask(() => (this.browserCursor = scribble.current().activePageId));
  }

  startNewPage(): { id: string; title: string } {
    const previous = this.#host.activePageId();
    this.#host.flush();
    const { id } = scribble.createPage({ title: 'Untitled', makeActive: true });
    this.browserCursor = id;
    this.#createdHere.add(id);
    this.pruneEmptyNewPage(previous);
    return { id, title: 'Untitled' };
  }

  setBrowserOpen(open: boolean): void {
    if (this.browserOpen === open) return;
    this.browserOpen = open;
    this.#host.browserVisibilityChanged(open);
    if (open) {
      const query = this.searchQuery.toLowerCase();
      const current = this.#host.currentPage();
      const listed = this.#host
        .pages()
        .filter(
          (page) =>
            page.title.toLowerCase().includes(query) || page.content.toLowerCase().includes(query),
        );
      this.browserCursor = listed.some((page) => page.id === current?.id)
        ? (current?.id ?? null)
        : (listed[0]?.id ?? null);
      void tick().then(() => this.#host.browser()?.focusSearch());
    }
  }

  readonly switchTo = (pageId: string): void => {
    const leaving = this.#host.activePageId();
    this.#host.flush();
    if (pageId !== leaving) this.pruneEmptyNewPage(leaving);
    scribble.setActivePage(pageId);
    this.setBrowserOpen(false);
    this.searchQuery = '';
    this.browserCursor = pageId;
    void tick().then(() => this.#host.focusText());
  };

  readonly deleteFromBrowser = (pageId: string): void => {
    if (this.#host.pages().length <= 1) {
      this.#host.refuse('Cannot delete last page');
      return;
    }
    this.#host.flush();
    scribble.deletePage(pageId);
    this.#createdHere.delete(pageId);
    queueMicrotask(() => (this.browserCursor = scribble.current().activePageId));
  };

  /** The page before (-1) or after (1) the current one, round the end; none for one page. */
  neighbour(step: 1 | -1): string | null {
    const pages = this.#host.pages();
    if (pages.length < 2) return null;
    const current = this.#host.currentPage();
    let index = pages.findIndex((page) => page.id === current?.id);
    if (index === -1) index = 0;
    return pages[(index + step + pages.length) % pages.length].id;
  }

  readonly newFromHeader = (): void => {
    const { id } = this.startNewPage();
    this.searchQuery = '';
    this.setBrowserOpen(false);
    this.renamingPageId = id;
    this.renameText = 'Untitled';
    void tick().then(() => this.#host.focusHeaderRename());
  };

  readonly newFromBrowser = (): void => {
    const { id, title } = this.startNewPage();
    this.searchQuery = '';
    void tick().then(() => this.beginRename(id, title));
  };

  readonly beginRename = (pageId: string, title: string): void => {
    this.renamingPageId = pageId;
    this.renameText = title;
    void tick().then(() => {
      if (pageId === this.#host.currentPage()?.id && !this.browserOpen) {
        this.#host.focusHeaderRename();
      } else {
        void this.#host.browser()?.focusRename();
      }
    });
  };

  readonly commitRename = (pageId: string): void => {
    if (this.renamingPageId === null || this.renamingPageId !== pageId) return;
    const title = this.renameText.trim() || 'Untitled';
    this.renamingPageId = null;
    this.renameText = '';
    scribble.setPageTitle(pageId, title);
  };

  readonly cancelRename = (): void => {
    this.renamingPageId = null;
    this.renameText = '';
  };
}
