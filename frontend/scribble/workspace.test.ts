import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  applyTextToDocument,
  createId,
  createLineId,
  createDefaultWorkspace,
  documentFromText,
  documentToText,
  ensureInboxPage,
  isPristineWorkspace,
  mergeWorkspaces,
  normalizeLineInk,
  normalizeTimestamp,
  parseDocumentContent,
  parseScribbleDocument,
  parseScribblePages,
  parseScribbleWorkspace,
  serializeScribbleWorkspace,
  type ScribbleDocument,
  type ScribblePage,
  type ScribbleWorkspace,
} from './workspace';

const NOW = '2026-03-01T12:00:00.000Z';
const T1 = '2026-01-01T00:00:00.000Z';
const T2 = '2026-02-01T00:00:00.000Z';

const doc = (...lines: Array<[string, string, string | null]>): ScribbleDocument => ({
  version: 2,
  lines: lines.map(([id, text, ink]) => ({ id, text, ink })),
});

const page = (id: string, text: string, updatedAt = T1, title = id): ScribblePage => ({
  id,
  title,
  document: doc(...text.split('\n').map((t, i): [string, string, null] => [`${id}-${i}`, t, null])),
  createdAt: T1,
  updatedAt,
});

const ws = (activePageId: string, ...pages: ScribblePage[]): ScribbleWorkspace => ({
  version: 1,
  activePageId,
  pages,
});

const texts = (w: ScribbleWorkspace) => w.pages.map((p) => [p.id, documentToText(p.document)]);

describe('normalizeTimestamp and normalizeLineInk', () => {
  it.each([
    ['2025-01-15T10:00:00+02:00', '2025-01-15T08:00:00.000Z'],
    ['2025-01-15T08:00:00Z', '2025-01-15T08:00:00.000Z'],
    ['2025-01-15T08:00:00.5Z', '2025-01-15T08:00:00.500Z'],
    ['yesterday', NOW],
    ['', NOW],
    [12345, NOW],
    [null, NOW],
  ])('normalizeTimestamp(%j)', (value, expected) => {
    expect(normalizeTimestamp(value, NOW)).toBe(expected);
  });

  it.each([
    [' violet ', 'violet'],
    ['shadow', 'shadow'],
    ['Violet', null],
    ['indigo', null],
    [3, null],
    [null, null],
  ])('normalizeLineInk(%j)', (value, expected) => {
    expect(normalizeLineInk(value)).toBe(expected);
  });
});

describe('identifiers', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('uses lowercase version-4 UUIDs where the platform has them', () => {
    expect(createLineId()).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
  });

  it('falls back to a prefix and random base-36 characters', () => {
    vi.stubGlobal('crypto', {});
    expect(createLineId()).toMatch(/^line-[0-9a-z]{1,8}$/);
    expect(createId('page')).toMatch(/^page-[0-9a-z]{1,8}$/);
  });
});

describe('documents', () => {
  it('reads a stored document and fills gaps', () => {
    const read = parseScribbleDocument({
      version: 7,
      lines: [
        { id: ' a ', text: 'one', ink: ' forest ', extra: 1 },
        null,
        { id: '  ', text: 5, ink: 'red' },
        'text',
      ],
    });
    expect(read?.version).toBe(2);
    expect(read?.lines[0]).toEqual({ id: ' a ', text: 'one', ink: 'forest' });
    expect(read?.lines.slice(1).map((l) => [l.text, l.ink])).toEqual([
      ['', null],
      ['', null],
      ['', null],
    ]);
    const ids = read!.lines.map((l) => l.id);
    expect(new Set(ids).size).toBe(4);
    expect(ids.every((id) => id.trim().length > 0)).toBe(true);
  });

  it.each([[null], [[]], [{ lines: [] }], [{ version: '2', lines: [] }], [{ version: 2 }], ['x']])(
    'parseScribbleDocument(%j) gives nothing',
    (value) => {
      expect(parseScribbleDocument(value)).toBeNull();
    },
  );

  it('gives one empty line for a document without lines', () => {
    const read = parseScribbleDocument({ version: 2, lines: [] });
    expect(read?.lines).toHaveLength(1);
    expect(read?.lines[0]).toMatchObject({ text: '', ink: null });
  });

  it.each([
    ['', ['']],
    ['a\r\nb\nc', ['a', 'b', 'c']],
    ['{"version":2,"lines":[{"id":"x","text":"kept","ink":null}]}', ['kept']],
    ['{"lines":[]}', ['{"lines":[]}']],
    ['[1,2]', ['[1,2]']],
  ])('parseDocumentContent(%j)', (text, lines) => {
    expect(parseDocumentContent(text).lines.map((l) => l.text)).toEqual(lines);
  });

  it('turns text into lines and back', () => {
    const d = documentFromText('a\n\nb');
    expect(d.lines.map((l) => l.ink)).toEqual([null, null, null]);
    expect(documentToText(d)).toBe('a\n\nb');
  });
});

describe('applyTextToDocument keeps identity and ink with the text', () => {
  const base = doc(['1', 'A', 'ember'], ['2', 'B', null], ['3', 'C', 'sky']);
  const known = new Set(['1', '2', '3']);
  const view = (d: ScribbleDocument) =>
    d.lines.map((l) => `${known.has(l.id) ? l.id : 'new'}:${l.text}:${l.ink ?? '-'}`);

  it.each([
    ['unchanged', 'A\nB\nC', ['1:A:ember', '2:B:-', '3:C:sky']],
    [
      'line inserted above an inked line',
      'X\nA\nB\nC',
      ['new:X:-', '1:A:ember', '2:B:-', '3:C:sky'],
    ],
    ['line inserted in the middle, last removed', 'A\nX\nB', ['1:A:ember', 'new:X:-', '2:B:-']],
    ['inked line edited', 'A!\nB\nC', ['1:A!:ember', '2:B:-', '3:C:sky']],
    ['line deleted', 'A\nC', ['1:A:ember', '3:C:sky']],
    ['lines swapped', 'C\nA\nB', ['new:C:-', '1:A:ember', '2:B:-']],
    ['only the first kept', 'A', ['1:A:ember']],
    ['page cleared keeps the first line', '', ['1::ember']],
    ['CR LF breaks', 'A\r\nB\r\nC', ['1:A:ember', '2:B:-', '3:C:sky']],
  ])('%s', (_name, text, expected) => {
    const next = applyTextToDocument(base, text);
    expect(view(next)).toEqual(expected);
    expect(next.version).toBe(2);
    expect(new Set(next.lines.map((l) => l.id)).size).toBe(next.lines.length);
  });

  it.each([
    ['an empty line after the first', doc(['1', 'A', 'ember'], ['2', '', null])],
    ['an empty line in the middle', doc(['1', 'A', 'ember'], ['2', '', 'sky'], ['3', 'B', null])],
    ['the first line empty too', doc(['1', '', 'ember'], ['2', '', null])],
  ])('clearing a page with %s keeps the first line', (_name, page) => {
    expect(applyTextToDocument(page, '').lines).toEqual([{ id: '1', text: '', ink: 'ember' }]);
  });

  it('leaves its argument alone', () => {
    const before = JSON.stringify(base);
    applyTextToDocument(base, 'Z\nA');
    expect(JSON.stringify(base)).toBe(before);
  });

  it('keeps inks with repeated blank lines', () => {
    const d = doc(['1', '', null], ['2', 'x', 'forest'], ['3', '', null], ['4', 'y', 'coral']);
    const next = applyTextToDocument(d, '\n\nx\n\ny');
    expect(next.lines.map((l) => [l.text, l.ink])).toEqual([
      ['', null],
      ['', null],
      ['x', 'forest'],
      ['', null],
      ['y', 'coral'],
    ]);
  });
});

describe('parseScribblePages', () => {
  it('reads each stored page shape', () => {
    const pages = parseScribblePages(
      [
        { id: ' work ', title: '  Work ', document: { version: 2, lines: [] }, updatedAt: T2 },
        { id: 'old', title: 'Old', content: 'one\ntwo' },
        { id: 'doc', doc: { version: 1, lines: [{ id: 'l', text: 'from doc', ink: null }] } },
        { id: 'json', document: '{"version":2,"lines":[{"id":"j","text":"json","ink":"sage"}]}' },
        { id: 'plain', document: 'p1\np2' },
        { id: 'bad', document: 42, content: 'fallback' },
        { id: 'none', title: '' },
        { id: 'tz', createdAt: '2025-01-15T10:00:00+02:00' },
        { id: '' },
        { id: '   ' },
        { id: 3 },
        null,
        'page',
        { id: 'work', title: 'Twin' },
      ],
      NOW,
    );
    expect(pages.map((p) => [p.id, p.title, documentToText(p.document)])).toEqual([
      ['work', '  Work ', ''],
      ['old', 'Old', 'one\ntwo'],
      ['doc', 'Untitled', 'from doc'],
      ['json', 'Untitled', 'json'],
      ['plain', 'Untitled', 'p1\np2'],
      ['bad', 'Untitled', 'fallback'],
      ['none', 'Untitled', ''],
      ['tz', 'Untitled', ''],
      ['work', 'Twin', ''],
    ]);
    expect(pages[0]).toMatchObject({ createdAt: NOW, updatedAt: T2 });
    expect(pages[1]).toMatchObject({ createdAt: NOW, updatedAt: NOW });
    expect(pages[1].document.lines.map((l) => l.ink)).toEqual([null, null]);
    expect(pages[3].document.lines[0]).toEqual({ id: 'j', text: 'json', ink: 'sage' });
    expect(pages[7]).toMatchObject({
      createdAt: '2025-01-15T08:00:00.000Z',
      updatedAt: '2025-01-15T08:00:00.000Z',
    });
  });

  it.each([[null], [{}], ['pages']])('gives no pages for %j', (value) => {
    expect(parseScribblePages(value, NOW)).toEqual([]);
  });
});

describe('parseScribbleWorkspace', () => {
  const current = ws(
    'work',
    {
      ...page('inbox', 'hello', T1, 'Inbox'),
      document: doc(['l1', 'hello', 'ember'], ['l2', '', null]),
    },
    page('work', 'a\nb', T2, 'Work'),
  );
  const text = serializeScribbleWorkspace(current);

  it('writes keys in a fixed order without whitespace', () => {
    expect(
      text.startsWith('{"version":1,"activePageId":"work","pages":[{"id":"inbox","title":"Inbox",'),
    ).toBe(true);
    expect(text).toContain(
      '"document":{"version":2,"lines":[{"id":"l1","text":"hello","ink":"ember"},{"id":"l2","text":"","ink":null}]},"createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z"}',
    );
    expect(text).not.toMatch(/\s(?=[{"[])/);
  });

  it('reads its own text back unchanged', () => {
    const read = parseScribbleWorkspace(text, NOW);
    expect(read).toEqual({ workspace: current, migrated: false });
    expect(serializeScribbleWorkspace(read.workspace)).toBe(text);
  });

  it('drops unknown keys and writes version 1 whatever is held', () => {
    const extra = JSON.parse(text);
    extra.theme = 'dark';
    extra.pages[1].pinned = true;
    const read = parseScribbleWorkspace(JSON.stringify(extra), NOW);
    expect(serializeScribbleWorkspace({ ...read.workspace, version: 9 })).toBe(text);
  });

  it.each([['"1"'], ['0'], ['2'], [null]])('marks version %s as migrated', (version) => {
    const stored = text.replace('"version":1,', version === null ? '' : `"version":${version},`);
    const read = parseScribbleWorkspace(stored, NOW);
    expect(read.migrated).toBe(true);
    expect(read.workspace).toEqual(current);
  });

  it.each([
    ['missing active page means inbox', undefined, 'inbox'],
    ['unknown active page means the first', 'gone', 'work'],
    ['non-text active page means the first', 5, 'work'],
    ['known active page', 'inbox', 'inbox'],
  ])('%s', (_name, activePageId, expected) => {
    const stored = JSON.stringify({
      version: 1,
      activePageId,
      pages: [{ id: 'work' }, { id: 'inbox' }],
    });
    expect(parseScribbleWorkspace(stored, NOW).workspace.activePageId).toBe(expected);
  });

  it('reads an empty text as the default workspace', () => {
    expect(parseScribbleWorkspace('', NOW)).toEqual({
      workspace: {
        version: 1,
        activePageId: 'inbox',
        pages: [
          {
            id: 'inbox',
            title: 'Inbox',
            document: { version: 2, lines: [{ id: expect.any(String), text: '', ink: null }] },
            createdAt: NOW,
            updatedAt: NOW,
          },
        ],
      },
      migrated: true,
    });
  });

  it('reads an older page list without identifiers', () => {
    const stored = JSON.stringify({
      activePageId: '',
      pages: [
        { id: '', title: '', content: 'first', updatedAt: '2025-05-05T05:05:05Z' },
        {
          id: ' ',
          title: 'Two',
          content: '{"version":2,"lines":[{"id":"k","text":"doc","ink":"sky"}]}',
        },
        { id: 4, title: 'skipped', content: 'x' },
        { title: 'skipped too', content: 'y' },
      ],
    });
    const read = parseScribbleWorkspace(stored, NOW);
    expect(read.migrated).toBe(true);
    expect(read.workspace.activePageId).toBe('');
    expect(read.workspace.pages.map((p) => [p.id, p.title, p.createdAt, p.updatedAt])).toEqual([
      ['', 'Untitled', '2025-05-05T05:05:05.000Z', '2025-05-05T05:05:05.000Z'],
      [' ', 'Two', NOW, NOW],
    ]);
    expect(read.workspace.pages[1].document.lines).toEqual([{ id: 'k', text: 'doc', ink: 'sky' }]);
  });

  // Everything else lands in the inbox as text, so nothing stored is lost from view.
  it.each([
    ['{}', ['{}']],
    ['[]', ['[]']],
    ['plain note\nsecond line', ['plain note', 'second line']],
    ['{"pages":[]}', ['{"pages":[]}']],
    [
      '{"pages":[{"id":"","title":5,"content":"x"}]}',
      ['{"pages":[{"id":"","title":5,"content":"x"}]}'],
    ],
    ['"just a string"', ['"just a string"']],
    ['{not json', ['{not json']],
    ['{"version":1,"lines":[{"id":"a","text":"oldest","ink":"coral"}]}', ['oldest']],
  ])('keeps %j in the inbox', (stored, lines) => {
    const read = parseScribbleWorkspace(stored, NOW);
    expect(read.migrated).toBe(true);
    expect(read.workspace.activePageId).toBe('inbox');
    expect(read.workspace.pages).toHaveLength(1);
    expect(read.workspace.pages[0]).toMatchObject({ id: 'inbox', title: 'Inbox', createdAt: NOW });
    expect(read.workspace.pages[0].document.lines.map((l) => l.text)).toEqual(lines);
  });

  it('never adds an inbox page itself', () => {
    const read = parseScribbleWorkspace(
      JSON.stringify({ version: 1, pages: [{ id: 'work' }] }),
      NOW,
    );
    expect(read.workspace.pages.map((p) => p.id)).toEqual(['work']);
  });
});

describe('inbox and pristine workspaces', () => {
  it('puts a missing inbox first and keeps the active page', () => {
    const w = ws('work', page('work', 'x'));
    const ensured = ensureInboxPage(w, NOW);
    expect(ensured.pages.map((p) => p.id)).toEqual(['inbox', 'work']);
    expect(ensured.pages[0]).toMatchObject({ title: 'Inbox', createdAt: NOW, updatedAt: NOW });
    expect(ensured.activePageId).toBe('work');
    expect(ensureInboxPage(ensured, NOW)).toBe(ensured);
    expect(ensureInboxPage(ws('', page('work', 'x')), NOW).activePageId).toBe('inbox');
  });

  it.each([
    ['default workspace', createDefaultWorkspace(NOW), true],
    ['inbox of spaces', ws('inbox', page('inbox', '   \n ', T1, 'Inbox')), true],
    ['inbox titled with blanks', ws('inbox', page('inbox', '', T1, ' Inbox ')), true],
    ['inbox titled Notes', ws('inbox', page('inbox', '', T1, 'Notes')), false],
    ['inbox with a letter', ws('inbox', page('inbox', ' a', T1, 'Inbox')), false],
    ['two pages', ws('inbox', page('inbox', '', T1, 'Inbox'), page('x', '')), false],
    ['one other page', ws('x', page('x', '', T1, 'Inbox')), false],
  ])('isPristineWorkspace: %s', (_name, w, expected) => {
    expect(isPristineWorkspace(w)).toBe(expected);
  });
});

describe('mergeWorkspaces', () => {
  const pristine = createDefaultWorkspace(T1);
  const inboxWith = (text: string, at = T1) => page('inbox', text, at, 'Inbox');

  it('takes the incoming side whole when the current one is pristine', () => {
    const incoming = ws('notes', inboxWith('remote'), page('notes', 'n'));
    expect(mergeWorkspaces(pristine, incoming, NOW)).toEqual(incoming);
  });

  it('adds an inbox to an incoming side without one', () => {
    const merged = mergeWorkspaces(pristine, ws('notes', page('notes', 'n')), NOW);
    expect(merged.pages.map((p) => p.id)).toEqual(['inbox', 'notes']);
    expect(merged.activePageId).toBe('notes');
  });

  it.each([
    ['incoming strictly later wins', T1, T2, 'theirs'],
    ['tie keeps the current page', T2, T2, 'mine'],
    ['incoming older keeps the current page', T2, T1, 'mine'],
    ['unreadable incoming time keeps the current page', T1, 'soon', 'mine'],
    ['unreadable current time keeps the current page', 'then', T2, 'mine'],
  ])('%s', (_name, mineAt, theirsAt, winner) => {
    const current = ws('inbox', inboxWith('i'), page('shared', 'mine', mineAt));
    const incoming = ws('inbox', inboxWith('i'), page('shared', 'theirs', theirsAt));
    const merged = mergeWorkspaces(current, incoming, NOW);
    expect(texts(merged)).toEqual([
      ['inbox', 'i'],
      ['shared', winner],
    ]);
  });

  it('keeps the inbox text when the copy has no inbox page', () => {
    const current = ws('a', inboxWith('buy milk\ncall Bo\n'), page('a', 'a'));
    const incoming = ws('notes', page('notes', 'n', T2));
    const merged = mergeWorkspaces(current, incoming, NOW);
    expect(texts(merged)).toEqual([
      ['inbox', 'buy milk\ncall Bo\n'],
      ['a', 'a'],
      ['notes', 'n'],
    ]);
    expect(merged.pages[0]).toBe(current.pages[0]);
    expect(merged.activePageId).toBe('notes');
  });

  // [current text, its time], [incoming text, its time], merged text.
  it.each([
    ['a newer empty copy', ['a\nb', T1], ['', T2], 'a\nb'],
    ['a newer copy of blank lines', ['a\nb', T1], ['\n  \n', T2], 'a\nb'],
    ['an empty current page that is newer', ['', T2], ['x\ny', T1], 'x\ny'],
    ['two texts: the newer one', ['a\nb', T1], ['b\nc', T2], 'b\nc'],
    ['two blank pages: the newer one', [' ', T1], ['\n', T2], '\n'],
  ] as const)('a blank copy never replaces text: %s', (_name, mineSide, theirSide, text) => {
    const [mineText, mineAt] = mineSide;
    const [theirText, theirAt] = theirSide;
    const current = ws('inbox', inboxWith(mineText, mineAt), page('m', 'm'));
    const incoming = ws(
      'inbox',
      { ...inboxWith(theirText, theirAt), title: 'New' },
      page('x', 'x'),
    );
    const merged = mergeWorkspaces(current, incoming, NOW);
    expect(documentToText(merged.pages[0].document)).toBe(text);
    // Title and time are the newer copy's.
    expect(merged.pages[0].title).toBe(theirAt > mineAt ? 'New' : 'Inbox');
  });

  it('appends new incoming pages in order and keeps the current ones first', () => {
    const current = ws('a', inboxWith('mine'), page('a', 'a'));
    const incoming = ws('', page('c', 'c'), inboxWith('theirs'), page('b', 'b'));
    const merged = mergeWorkspaces(current, incoming, NOW);
    expect(merged.pages.map((p) => p.id)).toEqual(['inbox', 'a', 'c', 'b']);
    expect(merged.activePageId).toBe('a');
    expect(merged.version).toBe(1);
  });

  it('falls back to the first page when the active page is gone', () => {
    const current = ws('a', inboxWith('mine'), page('a', 'a'));
    const incoming = ws('nowhere', inboxWith('x'));
    expect(mergeWorkspaces(current, incoming, NOW).activePageId).toBe('inbox');
  });

  it('leaves both sides alone', () => {
    const current = ws('a', page('a', 'a'));
    const incoming = ws('b', page('b', 'b'));
    const before = JSON.stringify([current, incoming]);
    mergeWorkspaces(current, incoming, NOW);
    expect(JSON.stringify([current, incoming])).toBe(before);
  });
});
