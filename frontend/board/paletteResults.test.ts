import { describe, expect, it } from 'vitest';
import { INBOX_PAGE_ID, documentFromText, type ScribbleWorkspace } from '$scribble/workspace';
import { moveHighlight, paletteResults } from './paletteResults';

const tasks = Array.from({ length: 10 }, (_, i) => ({
  id: `t${i}`,
  title: i % 2 === 0 ? `Call dentist ${i}` : `Buy milk ${i}`,
}));

function workspace(inbox: string, other = 'call the plumber'): ScribbleWorkspace {
  const page = (id: string, text: string) => ({
    id,
    title: id,
    document: documentFromText(text),
    createdAt: '2026-01-01T00:00:00.000Z',
    updatedAt: '2026-01-01T00:00:00.000Z',
  });
  return {
    version: 1,
    activePageId: 'work',
    pages: [page('work', other), page(INBOX_PAGE_ID, inbox)],
  };
}

const inbox = workspace('first line\n\n   \nCALL mum\nsecond\nthird\nfourth\nfifth');

describe('palette results', () => {
  it.each([
    [
      'an empty query: the first 8 tasks, then the first 4 non-blank inbox lines',
      '',
      [
        ...tasks.slice(0, 8).map((t) => `task:${t.id}`),
        'scribble:scribble-current-0:first line',
        'scribble:scribble-current-1:CALL mum',
        'scribble:scribble-current-2:second',
        'scribble:scribble-current-3:third',
      ],
    ],
    [
      'a query ignores case and surrounding spaces, tasks first',
      '  CALL ',
      [
        'task:t0',
        'task:t2',
        'task:t4',
        'task:t6',
        'task:t8',
        'scribble:scribble-current-0:CALL mum',
      ],
    ],
    ['only the inbox page is searched', 'plumber', []],
    ['nothing matches', 'zebra', []],
    ['a scribble match alone', 'fif', ['scribble:scribble-current-0:fifth']],
  ])('%s', (_name, query, expected) => {
    const found = paletteResults(query, tasks, inbox).map((r) =>
      r.type === 'task' ? `task:${r.id}` : `scribble:${r.id}:${r.title}`,
    );
    expect(found).toEqual(expected);
  });

  it('keeps the task titles and copes without a workspace', () => {
    expect(paletteResults('milk 9', tasks, null)).toEqual([
      { type: 'task', id: 't9', title: 'Buy milk 9' },
    ]);
  });
});

describe('highlight', () => {
  it.each([
    ['down from the first', 0, 1, 3, 1],
    ['down from the last stays', 2, 1, 3, 2],
    ['up from the first stays', 0, -1, 3, 0],
    ['up from the middle', 1, -1, 3, 0],
    ['no results', 0, 1, 0, 0],
  ] as const)('%s', (_name, index, step, count, expected) => {
    expect(moveHighlight(index, step, count)).toBe(expected);
  });
});
