import { describe, expect, test } from 'vitest';
import type { ClientTask } from './types';
import { computeDueDisplay, latenessText } from './dueDisplay';

const LOCALE = 'en-US-u-hc-h23';

function task(fields: Partial<ClientTask> = {}): ClientTask {
  return {
    id: 't',
    title: 't',
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: new Date(2026, 2, 1, 8).toISOString(),
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
    ...fields,
  };
}

const at = (d: number, h = 0, min = 0, month = 3, y = 2026) =>
  new Date(y, month - 1, d, h, min).toISOString();

// Monday 5 March 2029 is a Monday in the table's calendar; 2026's 5 March is a Thursday,
// so the rows use 2029 to keep the weekday names of the examples.
describe('meta text', () => {
  const now = new Date(2029, 2, 5, 10, 0);
  test.each([
    ['undated daily', { recurrence: 'daily' }, 'Daily'],
    ['three days late', { dueDate: at(2, 10, 0, 3, 2029) }, '3 days late'],
    ['today 14:00', { dueDate: at(5, 14, 0, 3, 2029) }, 'Today · 14:00'],
    ['tomorrow 09:00', { dueDate: at(6, 9, 0, 3, 2029) }, 'Tomorrow · 09:00'],
    [
      'tomorrow 13:00, more than 24 hours ahead',
      { dueDate: at(6, 13, 0, 3, 2029) },
      'Tomorrow · 13:00',
    ],
    ['Sunday 23:00, six calendar days ahead', { dueDate: at(11, 23, 0, 3, 2029) }, 'Sun · 23:00'],
    ['Monday week, seven days ahead', { dueDate: at(12, 9, 0, 3, 2029) }, 'Mon · 09:00'],
    ['eight days ahead', { dueDate: at(13, 9, 0, 3, 2029) }, 'Mar 13 · 09:00'],
    ['tomorrow without time', { dueDate: at(6, 0, 0, 3, 2029) }, 'Tomorrow · Mar 6'],
    ['Friday 18:30', { dueDate: at(9, 18, 30, 3, 2029) }, 'Fri · 18:30'],
    ['ten days, 09:00', { dueDate: at(15, 9, 0, 3, 2029) }, 'Mar 15 · 09:00'],
    ['ten days, no time', { dueDate: at(15, 0, 0, 3, 2029) }, 'Mar 15'],
    [
      'completed, was due 14:00',
      { isCompleted: true, dueDate: at(5, 14, 0, 3, 2029) },
      'Completed · 14:00',
    ],
    ['completed, never dated', { isCompleted: true }, 'Completed'],
    ['undated', {}, 'Set date'],
    ['unparsable due', { dueDate: 'garbage' }, 'Set date'],
    ['today, date without time', { dueDate: at(5, 0, 0, 3, 2029) }, 'Today'],
  ] as const)('%s', (_name, fields, expected) => {
    const display = computeDueDisplay(task(fields), now, {
      locale: LOCALE,
      recurrenceLabel: (value) => (value === 'daily' ? 'Daily' : value),
    });
    expect(display.metaText).toBe(expected);
  });
});

describe('lateness', () => {
  test.each([
    [30_000, '1 min late'],
    [119_000, '1 min late'],
    [59 * 60_000, '59 mins late'],
    [61 * 60_000, '1 hr late'],
    [25 * 3_600_000, '1 day late'],
    [49 * 3_600_000, '2 days late'],
  ])('%i ms reads %s', (ms, text) => expect(latenessText(ms)).toBe(text));

  test('a date without time is late only after its day and counts from the day end', () => {
    const due = at(4);
    const during = computeDueDisplay(task({ dueDate: due }), new Date(2026, 2, 4, 10), {
      locale: LOCALE,
    });
    expect([during.dueState, during.overdue, during.metaText]).toEqual(['today', false, 'Today']);
    expect(during.timeline.state).toBe('default');
    const after = computeDueDisplay(task({ dueDate: due }), new Date(2026, 2, 5, 2), {
      locale: LOCALE,
    });
    expect([after.dueState, after.overdue, after.metaText]).toEqual([
      'overdue',
      true,
      '2 hrs late',
    ]);
    expect(after.timeline.state).toBe('overdue');
  });

  test('a timed task earlier today is late at once', () => {
    const display = computeDueDisplay(task({ dueDate: at(4, 8) }), new Date(2026, 2, 4, 10), {
      locale: LOCALE,
    });
    expect([display.dueState, display.metaText, display.dueText]).toEqual([
      'overdue',
      '2 hrs late',
      'Was due Mar 4 · 08:00',
    ]);
  });
});

describe('warning', () => {
  test.each([
    [new Date(2026, 2, 4, 9, 50), true],
    [new Date(2026, 2, 4, 9, 40), false],
  ])('due 10:00 seen at %s', (now, warning) => {
    const display = computeDueDisplay(task({ dueDate: at(4, 10) }), now, { locale: LOCALE });
    expect(display.metaText).toBe('Today · 10:00');
    expect(display.warning).toBe(warning);
    expect(display.timeline.state).toBe(warning ? 'warning' : 'default');
  });

  test('next year shows the year in the tooltip only', () => {
    const display = computeDueDisplay(
      task({ dueDate: at(10, 9, 0, 1, 2027) }),
      new Date(2026, 11, 20, 10),
      {
        locale: LOCALE,
      },
    );
    expect(display.metaText).toBe('Jan 10 · 09:00');
    expect(display.dueText).toBe('Due Jan 10 2027 · 09:00');
  });
});
