import { afterEach, describe, expect, test, vi } from 'vitest';
import { followStore, PageSync, SAVE_DELAY, type EditorSide, type SyncStep } from './pageSync';

const editor = (fields: Partial<EditorSide> = {}): EditorSide => ({
  loadedPageId: 'p1',
  base: 'a\nb',
  text: 'a\nb',
  savingNow: false,
  composing: false,
  pendingSave: null,
  ...fields,
});

describe('followStore', () => {
  test.each<[string, EditorSide, { id: string; content: string } | null, SyncStep]>([
    [
      'its own save coming back moves the base only',
      editor({ savingNow: true, text: 'a\nb\nc' }),
      { id: 'p1', content: 'a\nb\nc' },
      { kind: 'rebase', base: 'a\nb\nc' },
    ],
    [
      'another page is loaded',
      editor(),
      { id: 'p2', content: 'other' },
      { kind: 'load', pageId: 'p2', content: 'other', saveLeft: null },
    ],
    [
      'typing not saved yet goes with the page it was typed on',
      editor({ text: 'a\nb\ntyped', pendingSave: 'p1' }),
      { id: 'p2', content: 'other' },
      {
        kind: 'load',
        pageId: 'p2',
        content: 'other',
        saveLeft: { pageId: 'p1', text: 'a\nb\ntyped' },
      },
    ],
    [
      'no page at all loads an empty one',
      editor(),
      null,
      { kind: 'load', pageId: null, content: '', saveLeft: null },
    ],
    [
      'the store holds what the editor has',
      editor({ text: 'a\nb\nc' }),
      { id: 'p1', content: 'a\nb\nc' },
      { kind: 'rebase', base: 'a\nb\nc' },
    ],
    [
      'nothing new since the base keeps the typing as it is',
      editor({ text: 'a\nb\ntyped', pendingSave: 'p1' }),
      { id: 'p1', content: 'a\nb' },
      { kind: 'keep' },
    ],
    [
      'newer content waits for a composition to end',
      editor({ composing: true }),
      { id: 'p1', content: 'captured\na\nb' },
      { kind: 'after-composition' },
    ],
    [
      'newer content with nothing typed is taken as it is',
      editor(),
      { id: 'p1', content: 'captured\na\nb' },
      { kind: 'adopt', text: 'captured\na\nb', base: 'captured\na\nb', save: false },
    ],
    [
      'newer content is merged with typing not saved yet, and the merge is saved',
      editor({ text: 'a\nb\ntyped', pendingSave: 'p1' }),
      { id: 'p1', content: 'captured\na\nb' },
      { kind: 'adopt', text: 'captured\na\nb\ntyped', base: 'captured\na\nb', save: true },
    ],
  ])('%s', (_name, side, stored, expected) => {
    expect(followStore(side, stored)).toEqual(expected);
  });
});

describe('PageSync', () => {
  afterEach(() => vi.useRealTimers());

  function setup(pages: Record<string, string>) {
    const state = { text: '', composing: false, writes: [] as [string, string][] };
    const sync = new PageSync({
      text: () => state.text,
      composing: () => state.composing,
      load: (content) => (state.text = content),
      replace: (next) => (state.text = next),
      stored: (pageId) => pages[pageId] ?? null,
      write: (pageId, value) => {
        state.writes.push([pageId, value]);
        pages[pageId] = value;
      },
    });
    return { state, sync };
  }

  test('typing is saved once, a moment after the last key', () => {
    vi.useFakeTimers();
    const pages = { p1: 'a' };
    const { state, sync } = setup(pages);
    sync.follow({ id: 'p1', content: 'a' });
    state.text = 'ab';
    sync.schedule();
    vi.advanceTimersByTime(SAVE_DELAY - 1);
    state.text = 'abc';
    sync.schedule();
    vi.advanceTimersByTime(SAVE_DELAY - 1);
    expect(state.writes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(state.writes).toEqual([['p1', 'abc']]);
  });

  test('content captured during a composition is merged in when it ends', () => {
    vi.useFakeTimers();
    const pages = { p1: 'a' };
    const { state, sync } = setup(pages);
    sync.follow({ id: 'p1', content: 'a' });
    state.text = 'a\nb';
    sync.schedule();
    state.composing = true;
    pages.p1 = 'captured\na';
    sync.follow({ id: 'p1', content: 'captured\na' });
    expect(state.text).toBe('a\nb');
    state.composing = false;
    sync.compositionEnded({ id: 'p1', content: 'captured\na' });
    expect(state.text).toBe('captured\na\nb');
    sync.flush();
    expect(state.writes).toEqual([['p1', 'captured\na\nb']]);
  });
});
