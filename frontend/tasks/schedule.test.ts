import { describe, expect, it } from 'vitest';
import {
  SCHEDULE_PRESETS,
  applySchedulePreset,
  detectScheduleRepeat,
  getRecurrenceHelper,
  getRecurrenceLabel,
  getRecurrenceShortLabel,
  hasScheduleDate,
  hasScheduleTime,
  measureScrollClip,
  parseScheduleInput,
  parseScheduleTime,
  rankSchedulePreset,
  rankedSchedulePresets,
  resolveScheduleEnter,
  scheduleCommitDate,
  scheduleKeyboardList,
  scheduleTimeOf,
  shiftScheduleDays,
  type SchedulePresetId,
} from './schedule';

// Wednesday 4 March 2026, 14:00 local; the panel's value is Friday 6 March 09:00.
const NOW = new Date(2026, 2, 4, 14, 0);
const VALUE = new Date(2026, 2, 6, 9, 0);
const local = (month: number, day: number, hours: number, minutes = 0) =>
  new Date(2026, month - 1, day, hours, minutes);

/** What typing the text and pressing Enter saves: a date and repeat, a clear, or nothing. */
function enter(text: string, value: Date | null, options: { arrowDown?: number } = {}) {
  const reading = parseScheduleInput(text, value, NOW);
  const list = scheduleKeyboardList(text, reading.suggestion);
  const steps = options.arrowDown ?? 0;
  const action = resolveScheduleEnter({
    list,
    activeIndex: list.length ? steps % list.length : 0,
    text,
    value,
    errorShown: reading.error !== null,
    highlighted: steps > 0,
  });
  if (action.kind === 'none') return { reading, saved: null };
  if (action.kind === 'preset') {
    const date = applySchedulePreset(action.preset.id, value, NOW);
    return {
      reading,
      saved: date ? { date: scheduleCommitDate(date), recurrence: 'none' } : 'clear',
    };
  }
  return {
    reading,
    saved: { date: scheduleCommitDate(action.date), recurrence: action.recurrence ?? 'none' },
  };
}

describe('typing into the panel', () => {
  it.each([
    {
      typed: '5pm',
      suggestion: local(3, 6, 17),
      badge: undefined,
      saves: local(3, 6, 17),
      repeat: 'none',
    },
    {
      typed: 'tomorrow',
      suggestion: local(3, 5, 17),
      badge: undefined,
      saves: local(3, 5, 17),
      repeat: 'none',
    },
    {
      typed: 'fri 8am',
      suggestion: local(3, 6, 8),
      badge: undefined,
      saves: local(3, 6, 8),
      repeat: 'none',
    },
    {
      typed: 'next week 5pm weekly',
      suggestion: local(3, 11, 17),
      badge: 'weekly',
      saves: local(3, 11, 17),
      repeat: 'weekly',
    },
    {
      typed: 'next month',
      suggestion: local(4, 1, 17),
      badge: 'monthly',
      saves: local(4, 1, 17),
      repeat: 'monthly',
    },
    {
      typed: 'every 3 weeks',
      suggestion: local(3, 25, 17),
      badge: 'custom:week:3',
      saves: local(3, 25, 17),
      repeat: 'custom:week:3',
    },
  ])('$typed suggests and saves a date', ({ typed, suggestion, badge, saves, repeat }) => {
    const { reading, saved } = enter(typed, VALUE);
    expect(reading.error).toBeNull();
    expect(reading.suggestion).toMatchObject({ kind: 'parsed', date: suggestion });
    expect(reading.suggestion?.suggestedRecurrence).toBe(badge);
    expect(saved).toEqual({ date: saves, recurrence: repeat });
  });

  it('weekly with a value is a repeat-only suggestion that keeps the date', () => {
    const { reading, saved } = enter('weekly', VALUE);
    expect(reading.suggestion).toMatchObject({ kind: 'repeat', label: 'Repeat: Weekly' });
    expect(saved).toEqual({ date: VALUE, recurrence: 'weekly' });
  });

  it('weekly without a value shows the error hint', () => {
    expect(parseScheduleInput('weekly', null, NOW)).toEqual({
      suggestion: null,
      error: "Couldn't understand that date.",
    });
  });

  it.each([
    { name: 'xyz + Enter saves nothing', typed: 'xyz', arrowDown: 0, saved: null },
    {
      name: 'xyz, a highlighted preset + Enter applies it',
      typed: 'xyz',
      arrowDown: 1,
      saved: { date: local(3, 4, 9), recurrence: 'none' },
    },
    { name: 'xyz, No date highlighted + Enter clears', typed: 'xyz', arrowDown: 3, saved: 'clear' },
    {
      name: 'tom + Enter gives Tomorrow at the value time',
      typed: 'tom',
      arrowDown: 0,
      saved: { date: local(3, 5, 9), recurrence: 'none' },
    },
    { name: 'no + Enter clears by the preset id', typed: 'none', arrowDown: 0, saved: 'clear' },
  ])('$name', ({ typed, arrowDown, saved }) => {
    const result = enter(typed, VALUE, { arrowDown });
    expect(result.reading.error).toBe("Couldn't understand that date.");
    expect(result.saved).toEqual(saved);
  });

  it('empty text leaves no suggestion and no hint', () => {
    expect(parseScheduleInput('   ', VALUE, NOW)).toEqual({ suggestion: null, error: null });
  });

  it('labels a suggestion with the short date and the time', () => {
    const { reading } = enter('tomorrow', VALUE);
    const label = reading.suggestion!.label;
    expect(label).toContain(' · ');
    expect(label).toMatch(/05/);
  });
});

describe('presets', () => {
  it.each([
    {
      name: 'Weekend on a Saturday, no value',
      now: local(3, 7, 10),
      value: null,
      expected: local(3, 7, 17),
    },
    {
      name: 'Weekend on a Sunday, no value',
      now: local(3, 8, 10),
      value: null,
      expected: local(3, 14, 17),
    },
    { name: 'Weekend on a Wednesday', now: NOW, value: null, expected: local(3, 7, 17) },
    {
      name: 'Weekend with a value at 09:00',
      now: local(3, 8, 10),
      value: VALUE,
      expected: local(3, 14, 9),
    },
    {
      name: 'Weekend with a value at 00:00',
      now: NOW,
      value: local(3, 6, 0),
      expected: local(3, 7, 17),
    },
    { name: 'Today', now: NOW, value: null, expected: local(3, 4, 17) },
    { name: 'Next week', now: NOW, value: VALUE, expected: local(3, 11, 9) },
    {
      name: 'Next month from 31 January runs on',
      now: local(1, 31, 8),
      value: null,
      expected: local(3, 3, 17),
    },
  ] as { name: string; now: Date; value: Date | null; expected: Date }[])(
    '$name',
    ({ name, now, value, expected }) => {
      const id: SchedulePresetId = name.startsWith('Weekend')
        ? 'weekend'
        : name === 'Today'
          ? 'today'
          : name === 'Next week'
            ? 'next-week'
            : 'next-month';
      expect(applySchedulePreset(id, value, now)).toEqual(expected);
    },
  );

  it('No date clears', () => {
    expect(applySchedulePreset('none', VALUE, NOW)).toBeNull();
  });

  it.each([
    ['tom', 'tomorrow', 0],
    ['next', 'next-week', 0],
    ['week', 'next-week', 2],
    ['week', 'weekend', 0],
    ['clear', 'none', 1],
    ['no', 'none', 0],
    ['', 'today', 100],
    ['xyz', 'today', 100],
  ])('rank of %s for %s is %i', (text, id, rank) => {
    const preset = SCHEDULE_PRESETS.find((entry) => entry.id === id)!;
    expect(rankSchedulePreset(text, preset)).toBe(rank);
  });

  it('keeps the best three while typing, in a stable order, and all six otherwise', () => {
    expect(rankedSchedulePresets('week').map((preset) => preset.id)).toEqual([
      'weekend',
      'next-week',
      'none',
    ]);
    expect(rankedSchedulePresets('')).toHaveLength(6);
  });
});

describe('commits and shifts', () => {
  it('a value at 00:00 shifted by a day is saved at 17:00 of the new day', () => {
    expect(scheduleCommitDate(shiftScheduleDays(local(3, 6, 0), 1))).toEqual(local(3, 7, 17));
  });

  it('keeps any other time', () => {
    expect(scheduleCommitDate(local(3, 6, 0, 30))).toEqual(local(3, 6, 0, 30));
    expect(scheduleTimeOf(local(3, 6, 0))).toBe('17:00');
    expect(scheduleTimeOf(local(3, 6, 9, 5))).toBe('09:05');
  });
});

describe('recurrence labels', () => {
  it.each([
    ['custom:day:1', 'Every day', '1d', 'Repeats every 1 day'],
    ['custom:week:2', 'Every 2 weeks', '2w', 'Repeats every 2 weeks'],
    ['custom:month:3', 'Every 3 months', '3mo', 'Repeats every 3 months'],
    ['weekdays', 'Weekdays', 'M–F', 'Monday through Friday'],
    ['yearly', 'Yearly', '1y', 'Repeats once a year'],
    ['none', 'No repeat', 'Off', 'One-off task'],
    ['fortnightly', 'No repeat', 'Off', 'One-off task'],
  ])('%s reads %s, %s, %s', (value, label, short, helper) => {
    expect(getRecurrenceLabel(value)).toBe(label);
    expect(getRecurrenceShortLabel(value)).toBe(short);
    expect(getRecurrenceHelper(value)).toBe(helper);
  });
});

describe('reading pieces of text', () => {
  it.each([
    ['every weekday', 'weekdays'],
    ['weekdays', 'weekdays'],
    ['next week', 'weekly'],
    ['every 2 days', 'daily'],
    ['daily standup', 'daily'],
    ['today', null],
    ['monthly', 'monthly'],
    ['every 10 months', 'custom:month:10'],
    ['every 0 weeks', 'custom:week:1'],
    ['biweekly', 'custom:week:2'],
    ['xyz', null],
  ])('detectScheduleRepeat(%s) is %s', (text, repeat) => {
    expect(detectScheduleRepeat(text)).toBe(repeat);
  });

  it.each([
    ['tonight', { hours: 21, minutes: 0 }],
    ['end of day', { hours: 17, minutes: 0 }],
    ['cob', { hours: 17, minutes: 0 }],
    ['12am', { hours: 0, minutes: 0 }],
    ['12pm', { hours: 12, minutes: 0 }],
    ['7:45 pm', { hours: 19, minutes: 45 }],
    ['13pm', null],
    ['18:30', { hours: 18, minutes: 30 }],
    ['24:00', null],
    ['soon', null],
  ])('parseScheduleTime(%s)', (text, time) => {
    expect(parseScheduleTime(text)).toEqual(time);
  });

  it.each([
    ['5pm', true, false],
    ['at 9:30', true, false],
    ['2026-03-06', false, true],
    ['3/6', false, true],
    ['fri', false, true],
    ['eod', true, false],
    ['123:45', false, false],
  ])('%s: time %s, date %s', (text, time, date) => {
    expect(hasScheduleTime(text)).toBe(time);
    expect(hasScheduleDate(text)).toBe(date);
  });
});

describe('scroll clipping', () => {
  it.each([
    { row: { scrollWidth: 301, clientWidth: 300, scrollLeft: 0 }, clip: [false, false, false] },
    { row: { scrollWidth: 500, clientWidth: 300, scrollLeft: 0 }, clip: [true, false, true] },
    { row: { scrollWidth: 500, clientWidth: 300, scrollLeft: 100 }, clip: [true, true, true] },
    { row: { scrollWidth: 500, clientWidth: 300, scrollLeft: 199.5 }, clip: [true, true, false] },
  ])('$row', ({ row, clip }) => {
    const measured = measureScrollClip(row);
    expect([measured.overflows, measured.canScrollLeft, measured.canScrollRight]).toEqual(clip);
  });
});
