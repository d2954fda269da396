import { describe, expect, it } from 'vitest';
import type { ClientTask } from '$tasks/types';
import { INKS_BY_ID } from '$ink/inks';
import {
  ACCENT_FALLBACK,
  activeInkColors,
  completedNewestFirst,
  dragAccent,
  offlineNoticeShown,
  paletteSize,
} from './boardDerived';

function task(index: number, fields: Partial<ClientTask> = {}): ClientTask {
  return {
    id: `t${index}`,
    title: `Task ${index}`,
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: '2026-01-01T00:00:00.000Z',
    sortOrder: index,
    recurrence: 'none',
    ink: null,
    ...fields,
  };
}

const INK_CYCLE = ['ember', 'lagoon', 'violet'];
/** `count` open tasks inked ember, lagoon, violet in turn. */
function inked(count: number): ClientTask[] {
  return Array.from({ length: count }, (_, i) => task(i, { ink: INK_CYCLE[i % 3] }));
}

describe('palette size', () => {
  it.each([
    ['absent', {}, 4],
    ['null settings', null, 4],
    ['six', { inkPaletteCount: 6 }, 6],
    ['eight', { inkPaletteCount: 8 }, 8],
    ['twelve is capped', { inkPaletteCount: 12 }, 8],
    ['text', { inkPaletteCount: '7' }, 4],
  ])('%s', (_name, settings, expected) => {
    expect(paletteSize(settings as { inkPaletteCount?: unknown } | null)).toBe(expected);
  });
});

describe('active ink colours', () => {
  const mixed = [
    task(0, { ink: 'ember' }),
    task(1, { ink: 'lagoon', isCompleted: true }),
    task(2),
    task(3, { ink: 'violet' }),
    task(4, { ink: 'ember' }),
  ];
  it.each([
    ['every task under "all"', mixed, 'all', ['ember', 'violet', 'ember']],
    ['tasks without ink under "none"', mixed, 'none', []],
    ['one ink', mixed, 'ember', ['ember', 'ember']],
    ['a completed ink counts for nothing', mixed, 'lagoon', []],
    ['100 tasks: every one', inked(100), 'all', inked(100).map((t) => t.ink)],
    [
      '101 tasks: every tenth from the first',
      inked(101),
      'all',
      [0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100].map((i) => INK_CYCLE[i % 3]),
    ],
    [
      '150 tasks filtered to 50 of one ink: every one',
      inked(150),
      'ember',
      Array(50).fill('ember'),
    ],
    [
      '330 tasks filtered to 110 of one ink: every tenth',
      inked(330),
      'ember',
      Array(11).fill('ember'),
    ],
  ])('%s', (_name, tasks, filter, expected) => {
    expect(activeInkColors(tasks, filter)).toEqual(expected);
  });
});

describe('history tasks', () => {
  it('holds completed tasks only, newest completion first', () => {
    const list = [
      task(1, { isCompleted: true, completedAt: '2026-01-02T10:00:00.000Z' }),
      task(2),
      task(3, { isCompleted: true, completedAt: '2026-01-05T10:00:00.000Z' }),
      task(4, { isCompleted: true, completedAt: '2026-01-03T10:00:00.000Z' }),
    ];
    expect(completedNewestFirst(list).map((t) => t.id)).toEqual(['t3', 't4', 't1']);
  });
});

describe('drag accent', () => {
  it.each([
    ['inactive', { active: false, inkId: 'ember', origin: 'palette' }, ACCENT_FALLBACK],
    ['a known ink', { active: true, inkId: 'lagoon', origin: 'palette' }, INKS_BY_ID.lagoon.swatch],
    ['an unknown ink', { active: true, inkId: 'plaid', origin: 'palette' }, ACCENT_FALLBACK],
    ['no ink', { active: true, inkId: null, origin: 'task:a' }, ACCENT_FALLBACK],
  ])('%s', (_name, drag, expected) => {
    expect(dragAccent(drag)).toBe(expected);
  });
});

describe('offline notice', () => {
  it.each([
    [false, 'signed-out', false, true],
    [false, 'error', false, true],
    [false, 'disabled', false, true],
    [false, 'loading', false, false],
    [false, 'authenticated', false, false],
    [true, 'disabled', false, false],
    [true, 'signed-out', false, false],
    [false, 'disabled', true, false],
    [false, 'signed-out', true, false],
  ] as const)(
    'snoozed %s, status %s, welcome or tour shown %s: shown %s',
    (snoozed, status, onboarding, shown) => {
      expect(offlineNoticeShown(snoozed, status, onboarding)).toBe(shown);
    },
  );
});
