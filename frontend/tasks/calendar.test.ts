import { afterEach, describe, expect, test, vi } from 'vitest';
import type { ClientTask } from './types';
import {
  buildMonthCells,
  completionTime,
  computeCalendarMarks,
  createWheelPager,
  fromDayKey,
  groupHistoryByDay,
  keepSelectionInMonth,
  sortByCompletionDesc,
  toDayKey,
} from './calendar';

function task(id: string, fields: Partial<ClientTask> = {}): ClientTask {
  return {
    id,
    title: id,
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: new Date(2026, 0, 1).toISOString(),
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
    ...fields,
  };
}

describe('day keys', () => {
  test.each([
    [new Date(2027, 1, 1), '2027-02-01'],
    [new Date(2026, 11, 31, 23, 59), '2026-12-31'],
    [new Date(987, 0, 5), '0987-01-05'],
  ])('%s gives %s', (date, key) => {
    expect(toDayKey(date)).toBe(key);
    expect(fromDayKey(key)?.getTime()).toBe(
      new Date(date.getFullYear(), date.getMonth(), date.getDate()).setFullYear(date.getFullYear()),
    );
  });
  test.each(['2027-xx-01', '', '2027-02', 'today'])('%s reads as none', (key) => {
    expect(fromDayKey(key)).toBeNull();
  });
});

describe('buildMonthCells', () => {
  test('February 2027 starts on a Monday and fills 35 cells', () => {
    const cells = buildMonthCells(new Date(2027, 1, 1));
    expect(cells).toHaveLength(35);
    expect(cells.slice(0, 28).every((cell) => cell.currentMonth)).toBe(true);
    expect(cells[0].key).toBe('2027-02-01');
    expect(cells.slice(28).map((cell) => cell.key)).toEqual([
      '2027-03-01',
      '2027-03-02',
      '2027-03-03',
      '2027-03-04',
      '2027-03-05',
      '2027-03-06',
      '2027-03-07',
    ]);
  });

  test('August 2027 starts on a Sunday and needs 42 cells', () => {
    const cells = buildMonthCells(new Date(2027, 7, 1));
    expect(cells).toHaveLength(42);
    expect(cells.slice(0, 6).map((cell) => [cell.label, cell.currentMonth])).toEqual([
      [26, false],
      [27, false],
      [28, false],
      [29, false],
      [30, false],
      [31, false],
    ]);
    expect(cells[6].key).toBe('2027-08-01');
    expect(cells[41].key).toBe('2027-09-05');
  });

  test('cells carry the marks of their day', () => {
    const now = new Date(2027, 1, 10, 12);
    const marks = computeCalendarMarks(
      [
        task('a', { dueDate: new Date(2027, 1, 3, 23, 30).toISOString(), ink: 'ember' }),
        task('b', { dueDate: new Date(2027, 1, 3, 8).toISOString(), ink: 'sky' }),
        task('c', { dueDate: new Date(2027, 1, 3, 9).toISOString(), ink: 'lagoon' }),
        task('d', { dueDate: new Date(2027, 1, 3, 10).toISOString(), ink: 'violet' }),
        task('e', { dueDate: new Date(2027, 1, 4, 9).toISOString() }),
        task('f', { dueDate: new Date(2027, 1, 10).toISOString() }),
        task('g', {
          dueDate: new Date(2027, 1, 5, 9).toISOString(),
          isCompleted: true,
          ink: 'made-up',
        }),
        task('h', { dueDate: 'nonsense' }),
      ],
      now,
    );
    const byKey = new Map(
      buildMonthCells(new Date(2027, 1, 1), marks).map((cell) => [cell.key, cell.meta]),
    );
    expect(byKey.get('2027-02-03')).toEqual({
      hasTasks: true,
      overdue: true,
      dots: ['#FF6B6B', '#38BDF8', '#2EC5CE'],
    });
    expect(byKey.get('2027-02-04')).toEqual({ hasTasks: true, overdue: true, dots: [] });
    // A date without time is not late before its day ends.
    expect(byKey.get('2027-02-10')).toEqual({ hasTasks: true, overdue: false, dots: [] });
    expect(byKey.get('2027-02-05')).toEqual({ hasTasks: true, overdue: false, dots: [] });
    expect(byKey.get('2027-02-06')).toBeNull();
  });
});

describe('keepSelectionInMonth', () => {
  test.each([
    ['2027-01-31', new Date(2027, 1, 1), '2027-02-28'],
    ['2028-01-31', new Date(2028, 1, 1), '2028-02-29'],
    ['2027-03-31', new Date(2027, 1, 1), '2027-02-28'],
    ['2027-02-14', new Date(2027, 1, 1), '2027-02-14'],
    ['2027-01-15', new Date(2027, 5, 1), '2027-06-15'],
    ['garbage', new Date(2027, 5, 1), '2027-06-01'],
  ])('%s in %s gives %s', (selected, month, expected) => {
    expect(keepSelectionInMonth(selected, month)).toBe(expected);
  });
});

describe('wheel paging', () => {
  afterEach(() => vi.useRealTimers());
  const wheel = (deltaX: number, deltaY = 0, ctrlKey = false) => ({
    deltaX,
    deltaY,
    ctrlKey,
    prevented: false,
    preventDefault() {
      this.prevented = true;
    },
  });

  test.each([
    ['two of 50 within 220 ms move forward once', [[50], [50]], [1]],
    ['-100 moves back', [[-100]], [-1]],
    ['100 with a vertical 60 moves nothing', [[100, 60]], []],
    ['17 is too small', [[17], [17], [17], [17], [17], [17]], []],
    ['ctrl is ignored', [[100, 0, true]], []],
    ['200 moves once and resets the sum', [[200], [50]], [1]],
  ] as const)('%s', (_name, events, pages) => {
    vi.useFakeTimers();
    const seen: number[] = [];
    const pager = createWheelPager((direction) => seen.push(direction));
    for (const [dx, dy, ctrl] of events) pager.handle(wheel(dx, dy ?? 0, ctrl ?? false));
    expect(seen).toEqual(pages);
    pager.dispose();
  });

  test('the sum resets 220 ms after the last counted event', () => {
    vi.useFakeTimers();
    const seen: number[] = [];
    const pager = createWheelPager((direction) => seen.push(direction));
    const first = wheel(50);
    pager.handle(first);
    expect(first.prevented).toBe(true);
    vi.advanceTimersByTime(221);
    pager.handle(wheel(50));
    expect(seen).toEqual([]);
  });
});

describe('completed history', () => {
  const now = new Date(2026, 11, 14, 15, 0);
  test('groups by local day, newest first, unknown last', () => {
    const groups = groupHistoryByDay(
      [
        task('old', { completedAt: new Date(2026, 11, 1, 9, 5).toISOString() }),
        task('nodate', { completedAt: null, createdAt: 'broken' }),
        task('today1', { completedAt: new Date(2026, 11, 14, 8, 30).toISOString() }),
        task('yesterday', { completedAt: new Date(2026, 11, 13, 22, 0).toISOString() }),
        task('today2', { completedAt: new Date(2026, 11, 14, 11, 0).toISOString() }),
        task('created', {
          completedAt: null,
          createdAt: new Date(2026, 11, 13, 7, 0).toISOString(),
        }),
      ],
      now,
    );
    expect(groups.map((g) => [g.key, g.tasks.map((e) => e.task.id)])).toEqual([
      ['2026-12-14', ['today2', 'today1']],
      ['2026-12-13', ['yesterday', 'created']],
      ['2026-12-01', ['old']],
      ['unknown', ['nodate']],
    ]);
    expect(groups.map((g) => g.label).slice(0, 2)).toEqual(['Today', 'Yesterday']);
    expect(groups[2].label).toContain('2026');
    expect(groups[3].label).toBe('Unknown');
    expect(groups[3].tasks[0].time).toBeNull();
  });

  test('completion time cuts long fractions and sorts newest first', () => {
    const micro = task('a', { completedAt: '2026-12-14T10:00:00.123456+00:00' });
    const milli = task('b', { completedAt: '2026-12-14T10:00:00.123+00:00' });
    expect(completionTime(micro)).toBe(completionTime(milli));
    expect(completionTime(micro)).toBe(Date.UTC(2026, 11, 14, 10, 0, 0, 123));
    expect(completionTime(task('c', { completedAt: ' ', createdAt: '' }))).toBe(0);
    const later = task('later', { completedAt: '2026-12-15T10:00:00Z' });
    expect(
      sortByCompletionDesc([micro, later, task('none', { createdAt: 'x' })]).map((t) => t.id),
    ).toEqual(['later', 'a', 'none']);
  });
});
