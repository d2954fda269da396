// @vitest-environment node
// Dates are written as local wall-clock times, so the suite means the same in
// every zone; `npm run test:tz` runs it in zones with daylight-saving changes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  RECURRENCE_GUARD_WARNING,
  addDays,
  addMonthsClamped,
  addYearsClamped,
  advanceByRecurrence,
  buildCustomRecurrence,
  computeNextRecurringDueDate,
  nextWeekday,
  parseCustomRecurrence,
  rollRecurringTask,
  type CustomRecurrenceUnit,
} from './recurrence';
import type { ClientTask } from './types';

/** Local wall-clock time; month is 1-based for readability. */
function local(y: number, mo: number, d: number, h = 0, mi = 0, s = 0): Date {
  return new Date(y, mo - 1, d, h, mi, s);
}

function iso(date: Date): string {
  return date.toISOString();
}

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('custom form', () => {
  it.each<[unknown, ReturnType<typeof parseCustomRecurrence>]>([
    ['custom:week:2', { unit: 'week', interval: 2 }],
    ['custom:day:007', { unit: 'day', interval: 7 }],
    ['custom:month:12', { unit: 'month', interval: 12 }],
    ['custom:day:0', null],
    ['custom:year:1', null],
    ['Custom:day:2', null],
    ['custom:Day:2', null],
    [' custom:day:2', null],
    ['custom:day:2 ', null],
    ['custom:day:-1', null],
    ['custom:day:1.5', null],
    ['custom:day:', null],
    ['custom:day:99999999999999999999', null],
    ['weekly', null],
    [42, null],
    [null, null],
    [undefined, null],
  ])('parseCustomRecurrence(%o)', (value, expected) => {
    expect(parseCustomRecurrence(value)).toEqual(expected);
  });

  it.each<[CustomRecurrenceUnit, number, string]>([
    ['week', 2.5, 'custom:week:3'],
    ['day', 0, 'custom:day:1'],
    ['day', -4, 'custom:day:1'],
    ['month', 1.49, 'custom:month:1'],
    ['month', 3, 'custom:month:3'],
    ['day', 0.5, 'custom:day:1'],
  ])('buildCustomRecurrence(%s, %d) is %s', (unit, count, expected) => {
    expect(buildCustomRecurrence(unit, count)).toBe(expected);
    expect(parseCustomRecurrence(expected)).not.toBeNull();
  });
});

describe('one step by a recurrence value', () => {
  it.each<[string, string, Date, Date]>([
    // from, value, expected
    ['Friday 17:00', 'weekdays', local(2026, 3, 6, 17), local(2026, 3, 9, 17)],
    ['Saturday 08:00', 'weekdays', local(2026, 3, 7, 8), local(2026, 3, 9, 8)],
    ['Sunday', 'weekdays', local(2026, 3, 8, 12), local(2026, 3, 9, 12)],
    ['Tuesday', 'weekdays', local(2026, 3, 3, 10), local(2026, 3, 4, 10)],
    ['year end', 'daily', local(2026, 12, 31, 23, 30), local(2027, 1, 1, 23, 30)],
    ['end of February', 'daily', local(2028, 2, 28, 7), local(2028, 2, 29, 7)],
    ['month end', 'weekly', local(2026, 1, 28, 9), local(2026, 2, 4, 9)],
    ['31 January', 'monthly', local(2026, 1, 31, 10), local(2026, 2, 28, 10)],
    ['31 January, leap year', 'monthly', local(2024, 1, 31, 10), local(2024, 2, 29, 10)],
    ['30 April', 'monthly', local(2026, 4, 30, 9), local(2026, 5, 30, 9)],
    ['31 December', 'monthly', local(2026, 12, 31, 9), local(2027, 1, 31, 9)],
    ['31 March', 'monthly', local(2026, 3, 31, 9), local(2026, 4, 30, 9)],
    ['29 February', 'yearly', local(2024, 2, 29, 9), local(2025, 2, 28, 9)],
    ['31 December', 'yearly', local(2026, 12, 31, 9), local(2027, 12, 31, 9)],
    ['30 November', 'custom:month:3', local(2025, 11, 30, 9), local(2026, 2, 28, 9)],
    ['30 November before a leap year', 'custom:month:3', local(2023, 11, 30), local(2024, 2, 29)],
    ['a Monday', 'custom:week:2', local(2026, 3, 2, 9), local(2026, 3, 16, 9)],
    ['late March', 'custom:day:10', local(2026, 3, 25, 9), local(2026, 4, 4, 9)],
    ['custom:day:0', 'custom:day:0', local(2026, 3, 4, 9), local(2026, 3, 4, 9)],
    ['custom:year:1', 'custom:year:1', local(2026, 3, 4, 9), local(2026, 3, 4, 9)],
    ['Custom:day:2', 'Custom:day:2', local(2026, 3, 4, 9), local(2026, 3, 4, 9)],
    ['an unknown value', 'fortnightly', local(2026, 3, 4, 9), local(2026, 3, 4, 9)],
    ['none', 'none', local(2026, 3, 4, 9), local(2026, 3, 4, 9)],
    ['past the calendar', 'custom:day:99999999', local(2026, 3, 4, 9), local(2026, 3, 4, 9)],
    ['past the calendar', 'custom:week:99999999999999', local(2026, 3, 4, 9), local(2026, 3, 4, 9)],
    ['past the calendar', 'custom:month:9000000', local(2026, 3, 4, 9), local(2026, 3, 4, 9)],
  ])('%s by %s', (_label, value, from, expected) => {
    const before = from.getTime();
    expect(advanceByRecurrence(from, value)).toEqual(expected);
    expect(from.getTime()).toBe(before);
  });

  it('clamps from the day each step starts at and remembers no earlier day', () => {
    const feb = advanceByRecurrence(local(2026, 1, 31, 10), 'monthly');
    expect(advanceByRecurrence(feb, 'monthly')).toEqual(local(2026, 3, 28, 10));
    let leapDay = local(2024, 2, 29, 9);
    for (let i = 0; i < 4; i++) leapDay = addYearsClamped(leapDay, 1);
    expect(leapDay).toEqual(local(2028, 2, 28, 9));
  });

  it('step functions take any count and leave their argument unchanged', () => {
    const from = local(2026, 1, 31, 10, 15, 30);
    const copy = new Date(from.getTime());
    expect(addDays(from, 30)).toEqual(local(2026, 3, 2, 10, 15, 30));
    expect(addDays(from, -31)).toEqual(local(2025, 12, 31, 10, 15, 30));
    expect(addMonthsClamped(from, 13)).toEqual(local(2027, 2, 28, 10, 15, 30));
    expect(addMonthsClamped(from, -2)).toEqual(local(2025, 11, 30, 10, 15, 30));
    expect(addYearsClamped(from, 2)).toEqual(local(2028, 1, 31, 10, 15, 30));
    expect(nextWeekday(from)).toEqual(local(2026, 2, 2, 10, 15, 30));
    expect(from).toEqual(copy);
  });
});

describe('daylight-saving changes keep the wall-clock time', () => {
  // 8 March and 1 November 2026 in North America; 29 March and 25 October 2026 in Europe.
  it.each<[string, Date, Date]>([
    ['daily', local(2026, 3, 7, 9), local(2026, 3, 8, 9)],
    ['daily', local(2026, 3, 28, 9), local(2026, 3, 29, 9)],
    ['weekdays', local(2026, 3, 6, 9), local(2026, 3, 9, 9)],
    ['weekly', local(2026, 3, 25, 9), local(2026, 4, 1, 9)],
    ['weekly', local(2026, 10, 28, 9), local(2026, 11, 4, 9)],
    ['monthly', local(2026, 10, 15, 9), local(2026, 11, 15, 9)],
    ['custom:day:2', local(2026, 10, 24, 23, 45), local(2026, 10, 26, 23, 45)],
  ])('%s from %s', (value, from, expected) => {
    const next = advanceByRecurrence(from, value);
    expect(next).toEqual(expected);
    expect(next.getHours()).toBe(from.getHours());
    expect(next.getMinutes()).toBe(from.getMinutes());
  });

  it('a day step lasts 24 hours give or take the offset change', () => {
    const from = local(2026, 3, 7, 9);
    const next = advanceByRecurrence(from, 'daily');
    const shift = (next.getTimezoneOffset() - from.getTimezoneOffset()) * 60_000;
    expect(next.getTime() - from.getTime()).toBe(24 * 3_600_000 + shift);
  });

  it.runIf(Intl.DateTimeFormat().resolvedOptions().timeZone === 'America/New_York')(
    'the day of the spring change is 23 hours long here',
    () => {
      const from = local(2026, 3, 7, 9);
      const next = advanceByRecurrence(from, 'daily');
      expect(next.getTime() - from.getTime()).toBe(23 * 3_600_000);
    },
  );
});

describe('computeNextRecurringDueDate', () => {
  const now = local(2026, 3, 4, 14, 0);

  it.each([['none'], [''], [null], [undefined]])('answers null for %o', (value) => {
    expect(computeNextRecurringDueDate(iso(local(2026, 3, 1, 9)), value, now)).toBeNull();
  });

  it.each<[string, Date, string, Date]>([
    [
      'due three days ago, today still ahead',
      local(2026, 3, 1, 15),
      'daily',
      local(2026, 3, 4, 15),
    ],
    ['due three days ago, today passed', local(2026, 3, 1, 9), 'daily', local(2026, 3, 5, 9)],
    ['due in the future', local(2026, 3, 10, 9), 'daily', local(2026, 3, 11, 9)],
    ['weekly due yesterday', local(2026, 3, 3, 9), 'weekly', local(2026, 3, 10, 9)],
    ['weekdays due last Friday', local(2026, 2, 27, 17), 'weekdays', local(2026, 3, 4, 17)],
    ['monthly due 31 January', local(2026, 1, 31, 10), 'monthly', local(2026, 3, 28, 10)],
    ['yearly due last year', local(2025, 2, 1, 9), 'yearly', local(2027, 2, 1, 9)],
    ['custom:week:2', local(2026, 2, 25, 9), 'custom:week:2', local(2026, 3, 11, 9)],
    ['48 days 12 hours overdue', local(2026, 1, 15, 2), 'daily', local(2026, 3, 5, 2)],
  ])('%s', (_label, due, value, expected) => {
    expect(computeNextRecurringDueDate(iso(due), value, now)).toBe(iso(expected));
    expect(warn).not.toHaveBeenCalled();
  });

  it('answers ISO text in UTC with milliseconds', () => {
    expect(computeNextRecurringDueDate('2026-03-01T09:00:00Z', 'daily', now)).toMatch(
      /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/,
    );
  });

  it.each([[null], [''], ['not a date']])(
    'starts from now without a usable due date (%o)',
    (due) => {
      const completedAt = local(2026, 3, 4, 14, 3, 20);
      expect(computeNextRecurringDueDate(due, 'daily', completedAt)).toBe(
        iso(local(2026, 3, 5, 14, 3, 20)),
      );
    },
  );

  it('reads the clock when no instant is given', () => {
    vi.useFakeTimers();
    vi.setSystemTime(local(2026, 3, 4, 14, 0));
    expect(computeNextRecurringDueDate(null, 'weekly')).toBe(iso(local(2026, 3, 11, 14, 0)));
  });

  it('never moves a date by an unrecognised value', () => {
    const future = iso(local(2026, 3, 10, 9));
    expect(computeNextRecurringDueDate(future, 'custom:year:1', now)).toBe(future);
    expect(warn).not.toHaveBeenCalled();
    expect(computeNextRecurringDueDate(iso(local(2026, 3, 1, 9)), 'fortnightly', now)).toBeNull();
    expect(warn).toHaveBeenCalledWith(RECURRENCE_GUARD_WARNING);
  });

  it('finds the next date of a task overdue past the step guard, with the warning', () => {
    expect(computeNextRecurringDueDate(iso(local(2026, 1, 3, 9)), 'daily', now)).toBe(
      iso(local(2026, 3, 5, 9)),
    );
    expect(warn).toHaveBeenCalledWith(RECURRENCE_GUARD_WARNING);
  });

  /** Single steps without any guard: what the catch-up must agree with. */
  function stepUntilAfter(due: Date, value: string, at: Date): Date {
    let next = advanceByRecurrence(due, value);
    while (next.getTime() <= at.getTime()) next = advanceByRecurrence(next, value);
    return next;
  }

  it.each<[string, Date, Date]>([
    ['daily', local(2019, 5, 17, 9), now],
    ['daily', local(2025, 12, 1, 23, 59), local(2026, 3, 4, 23, 58)],
    ['daily', local(2025, 12, 1, 23, 59), local(2026, 3, 4, 23, 59)],
    ['weekdays', local(2025, 6, 14, 8), now],
    ['weekdays', local(2025, 6, 14, 8), local(2026, 3, 7, 10)],
    ['weekdays', local(2025, 6, 13, 17), local(2026, 3, 6, 17)],
    ['weekly', local(2024, 11, 3, 1, 30), now],
    ['monthly', local(2020, 1, 31, 10), now],
    ['monthly', local(2020, 1, 15, 10), local(2026, 3, 15, 9)],
    ['monthly', local(2020, 1, 15, 10), local(2026, 3, 15, 11)],
    ['monthly', local(2020, 8, 31, 10), local(2026, 3, 28, 10)],
    ['yearly', local(1970, 6, 1, 9), now],
    ['yearly', local(1968, 2, 29, 9), now],
    ['yearly', local(1968, 2, 29, 9), local(2026, 2, 28, 9)],
    ['yearly', local(1900, 12, 31, 23), local(2026, 12, 31, 22)],
    ['custom:day:3', local(2025, 1, 1, 9), now],
    ['custom:week:2', local(2023, 2, 28, 18), now],
    ['custom:month:5', local(1990, 3, 31, 9), now],
    ['custom:month:12', local(1960, 1, 31, 9), now],
    ['custom:month:1', local(2000, 2, 29, 9), local(2026, 3, 29, 8)],
  ])('%s due %s, now %s: first occurrence after now', (value, due, at) => {
    const answer = computeNextRecurringDueDate(iso(due), value, at);
    expect(answer).toBe(iso(stepUntilAfter(due, value, at)));
    expect(Date.parse(answer!)).toBeGreaterThan(at.getTime());
    expect(warn).toHaveBeenCalledWith(RECURRENCE_GUARD_WARNING);
  });

  it('agrees with single steps for many overdue tasks of every kind', () => {
    const values = [
      'daily',
      'weekdays',
      'weekly',
      'monthly',
      'yearly',
      'custom:day:5',
      'custom:week:3',
      'custom:month:2',
      'custom:month:7',
    ];
    let seed = 20260304;
    const next = (limit: number) => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return (seed >>> 16) % limit;
    };
    let checked = 0;
    for (let i = 0; i < 400; i++) {
      const value = values[i % values.length];
      // Month ends and leap days are where the arithmetic can go wrong. Hours
      // skipped or repeated by DST changes (01:00 to 03:00) are left out: single
      // steps would carry such a time on, which the catch-up rightly does not.
      const due = local(1990 + next(30), 1 + next(12), 26 + next(6), 4 + next(20), next(60));
      const at = local(2020 + next(7), 1 + next(12), 1 + next(31), next(24), next(60));
      const answer = computeNextRecurringDueDate(iso(due), value, at);
      expect(answer, `${value} from ${due.toString()} at ${at.toString()}`).toBe(
        iso(stepUntilAfter(due, value, at)),
      );
      checked++;
    }
    expect(checked).toBe(400);
  });

  it('catches up from a due date nineteen centuries back', () => {
    const due = local(100, 1, 31, 9);
    const answer = computeNextRecurringDueDate(iso(due), 'custom:month:12', now);
    expect(answer).toBe(iso(local(2027, 1, 31, 9)));
  });

  it.each([['custom:day:9007199254740991'], ['custom:month:9000000'], ['custom:week:500000']])(
    'answers null instead of throwing when %s leaves the calendar',
    (value) => {
      expect(computeNextRecurringDueDate(iso(local(2026, 3, 1, 9)), value, now)).toBeNull();
    },
  );

  it.each([['custom:day:99999999'], ['custom:week:99999999999999'], ['custom:month:9000000']])(
    'keeps a future due date when %s leaves the calendar, as advanceByRecurrence does',
    (value) => {
      const due = local(2026, 3, 9, 9);
      expect(advanceByRecurrence(due, value)).toEqual(due);
      expect(computeNextRecurringDueDate(iso(due), value, now)).toBe(iso(due));
    },
  );

  it('answers null for a date beyond four-digit years', () => {
    expect(computeNextRecurringDueDate('9999-12-31T12:00:00.000Z', 'yearly', now)).toBeNull();
  });
});

describe('rollRecurringTask', () => {
  const now = local(2026, 3, 4, 14, 0);
  const base: ClientTask = {
    id: '4f1c2b7e-0000-4000-8000-000000000001',
    title: 'Water plants',
    dueDate: iso(local(2026, 3, 1, 9)),
    isCompleted: true,
    completedAt: iso(now),
    createdAt: iso(local(2026, 1, 1, 8)),
    sortOrder: 3,
    recurrence: 'daily',
    ink: 'forest',
  };

  it('leaves an open task as it is', () => {
    const open = { ...base, isCompleted: false, completedAt: null };
    expect(rollRecurringTask(open, now)).toBe(open);
  });

  it('keeps a one-off task completed', () => {
    const once = { ...base, recurrence: 'none' };
    expect(rollRecurringTask(once, now)).toBe(once);
  });

  it.each<[string, Partial<ClientTask>, string | null]>([
    ['daily due three days ago', {}, iso(local(2026, 3, 5, 9))],
    ['without a due date', { dueDate: null, completedAt: iso(local(2026, 3, 4, 14, 3, 20)) }, null],
    [
      'monthly from a month end',
      { recurrence: 'monthly', dueDate: iso(local(2026, 1, 31, 10)) },
      iso(local(2026, 3, 28, 10)),
    ],
    ['two years overdue', { dueDate: iso(local(2024, 3, 1, 9)) }, iso(local(2026, 3, 5, 9))],
  ])('reopens a repeating task %s at its next date', (_label, change, expected) => {
    const task = { ...base, ...change };
    const at = change.completedAt ? new Date(change.completedAt) : now;
    const rolled = rollRecurringTask(task, at);
    expect(rolled).toEqual({
      ...task,
      isCompleted: false,
      completedAt: null,
      dueDate: expected ?? iso(local(2026, 3, 5, 14, 3, 20)),
    });
    expect(task.isCompleted).toBe(true);
  });

  it('reopens a task with an unrecognised value and keeps its due date', () => {
    const odd = { ...base, recurrence: 'custom:year:1' };
    expect(rollRecurringTask(odd, now)).toEqual({ ...odd, isCompleted: false, completedAt: null });
    expect(warn).toHaveBeenCalledWith(RECURRENCE_GUARD_WARNING);
  });
});
