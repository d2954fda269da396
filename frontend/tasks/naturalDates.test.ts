// @vitest-environment node
// Instants are written as local wall-clock times, so the suite means the same
// in every zone; `npm run test:tz` runs it in zones with daylight-saving changes.
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  findNaturalDates,
  formatIsoInstant,
  parseNaturalDate,
  parseTimeParts,
  removeTextSpan,
} from './naturalDates';

/** Local wall-clock time; month is 1-based for readability. */
function local(y: number, mo: number, d: number, h = 0, mi = 0, s = 0): Date {
  return new Date(y, mo - 1, d, h, mi, s);
}

/** Wednesday 4 March 2026, 14:00 local. */
const NOW = local(2026, 3, 4, 14, 0);

/** The phrases found, as [raw, instant] pairs in text order. */
function phrases(text: string, now = NOW): Array<[string, string]> {
  return findNaturalDates(text, now).map((span) => [span.raw, span.isoDate]);
}

function at(date: Date): string {
  return date.toISOString();
}

afterEach(() => {
  vi.useRealTimers();
});

describe('choosing one phrase', () => {
  it.each<[string, string, Date, string]>([
    ['Call dentist tomorrow at 2pm', 'tomorrow at 2pm', local(2026, 3, 5, 14), 'Call dentist'],
    ['5pm tomorrow report', '5pm tomorrow', local(2026, 3, 5, 17), 'report'],
    ['Call mom at 5pm', '5pm', local(2026, 3, 4, 17), 'Call mom at'],
    ['Standup at 9am', '9am', local(2026, 3, 5, 9), 'Standup at'],
    ['Review wed', 'wed', local(2026, 3, 4, 9), 'Review'],
    ['Review next wed', 'next wed', local(2026, 3, 11, 9), 'Review'],
    ['Review fri', 'fri', local(2026, 3, 6, 9), 'Review'],
    ['Pay rent March 4', 'March 4', local(2026, 3, 4, 9), 'Pay rent'],
    ['Pay rent March 3', 'March 3', local(2027, 3, 3, 9), 'Pay rent'],
    ['Pay rent 3/3/2026', '3/3/2026', local(2027, 3, 3, 9), 'Pay rent'],
    ['Pay rent 2026-03-03', '2026-03-03', local(2026, 3, 3, 9), 'Pay rent'],
    ['Feb 30', 'Feb 30', local(2027, 3, 2, 9), 'Feb 30'],
    ['in 90 min', 'in 90 min', local(2026, 3, 4, 15, 30), 'in 90 min'],
    ['Nap half an hour', 'half an hour', local(2026, 3, 4, 14, 30), 'Nap'],
    ['Ship in 2 days', 'in 2 days', local(2026, 3, 6, 9), 'Ship'],
    ['Standup weekdays at 9am', 'weekdays at 9am', local(2026, 3, 5, 9), 'Standup'],
    ['Lunch review after lunch', 'after lunch', local(2026, 3, 5, 13, 30), 'Lunch review'],
    ['Wrap up eod', 'eod', local(2026, 3, 4, 17), 'Wrap up'],
    ['Party tonight', 'tonight', local(2026, 3, 4, 21), 'Party'],
    ['Book 8/10', '8/10', local(2026, 8, 10, 9), 'Book'],
    ['Jan 5 and jan 20', 'Jan 5', local(2027, 1, 5, 9), 'and jan 20'],
    ['  tomorrow  ', 'tomorrow', local(2026, 3, 5, 9), 'tomorrow'],
    ['Buy   milk tomorrow   now', 'tomorrow', local(2026, 3, 5, 9), 'Buy milk now'],
  ])('%o', (text, raw, instant, cleanedText) => {
    expect(parseNaturalDate(text, NOW)).toEqual({ raw, isoDate: at(instant), cleanedText });
  });

  it.each([['Rating (8/10): great'], ['Score 2.5/10'], ['Call at 5'], [''], ['nothing to see']])(
    '%o has no phrase',
    (text) => {
      expect(parseNaturalDate(text, NOW)).toBeNull();
    },
  );

  it.each<[string, Date, string]>([
    // today 09:00 is five hours back: still chosen over tomorrow
    ['today or tomorrow', NOW, 'today'],
    // at 16:00 today 09:00 is seven hours back: the next phrase wins
    ['today or tomorrow', local(2026, 3, 4, 16), 'tomorrow'],
    // every phrase long past: the earliest
    ['2026-02-01 or 2026-01-01', NOW, '2026-01-01'],
    // equal instants keep their text order
    ['tmrw or tomorrow', NOW, 'tmrw'],
    ['fri or next wed or Mar 5', NOW, 'Mar 5'],
  ])('%o at %s chooses %o', (text, now, raw) => {
    expect(parseNaturalDate(text, now)?.raw).toBe(raw);
  });

  it('reads the clock when no instant is given', () => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    expect(parseNaturalDate('Ship tomorrow at 10:30')?.isoDate).toBe(at(local(2026, 3, 5, 10, 30)));
    expect(findNaturalDates('in 2 h')[0].isoDate).toBe(at(local(2026, 3, 4, 16)));
  });
});

describe('findNaturalDates', () => {
  it('lists every phrase in text order with its place', () => {
    const text = 'Jan 5 and jan 20';
    const spans = findNaturalDates(text, NOW);
    expect(spans).toEqual([
      { start: 0, end: 5, raw: 'Jan 5', isoDate: at(local(2027, 1, 5, 9)) },
      { start: 10, end: 16, raw: 'jan 20', isoDate: at(local(2027, 1, 20, 9)) },
    ]);
    for (const span of spans) expect(text.slice(span.start, span.end)).toBe(span.raw);
  });

  it('answers an empty list for an empty text', () => {
    expect(findNaturalDates('', NOW)).toEqual([]);
  });

  it('orders spans found by later passes by their place too', () => {
    expect(phrases('at 5pm fri, 2026-03-20').map(([raw]) => raw)).toEqual([
      '5pm fri',
      '2026-03-20',
    ]);
  });
});

describe('recognition passes', () => {
  it.each<[string, string, Array<[string, Date]>]>([
    // 1: year-month-day
    ['iso date', 'due 2026-03-05', [['2026-03-05', local(2026, 3, 5, 9)]]],
    ['iso date with time', 'due 2026-03-05 10:00', [['2026-03-05 10:00', local(2026, 3, 5, 10)]]],
    ['iso date running on', '2026-02-31', [['2026-02-31', local(2026, 3, 3, 9)]]],
    ['iso date, bad month', '2026-13-01', []],
    ['iso date, five-digit year', '12026-03-05', []],
    // 2: month name and day
    ['month name with year', 'March 3rd, 2027', [['March 3rd, 2027', local(2027, 3, 3, 9)]]],
    ['two-digit year', 'Dec 25, 26', [['Dec 25, 26', local(2026, 12, 25, 9)]]],
    ['dotted month', 'jan.5', [['jan.5', local(2027, 1, 5, 9)]]],
    ['hyphen and sept', 'Sept-9', [['Sept-9', local(2026, 9, 9, 9)]]],
    ['month and time', 'May 5 10am', [['May 5 10am', local(2026, 5, 5, 10)]]],
    [
      'a time is no year',
      'Jan 5, 10:30',
      [
        ['Jan 5', local(2027, 1, 5, 9)],
        ['10:30', local(2026, 3, 5, 10, 30)],
      ],
    ],
    ['day 32', 'Jan 32', []],
    ['month word inside a word', 'janitor 5', []],
    ['day glued to letters', 'Jan 5pm', [['5pm', local(2026, 3, 4, 17)]]],
    // 3: month/day
    ['slash date', 'on 5/3', [['5/3', local(2026, 5, 3, 9)]]],
    ['slash date with year', '5/3/27', [['5/3/27', local(2027, 5, 3, 9)]]],
    ['slash date past', '1/15', [['1/15', local(2027, 1, 15, 9)]]],
    ['slash, month 13', '13/1', []],
    ['decimal', 'Score 2.5/10', []],
    ['rating', 'Rating (8/10): great', []],
    ['rating with a blank', 'Rating (8/10) : great', []],
    ['bracketed, no colon', '(8/10) great', [['8/10', local(2026, 8, 10, 9)]]],
    ['bracketed, other day', '(8/9): great', [['8/9', local(2026, 8, 9, 9)]]],
    // 4: next weekday
    ['next, same weekday', 'next wed', [['next wed', local(2026, 3, 11, 9)]]],
    ['next, later weekday', 'next Friday', [['next Friday', local(2026, 3, 6, 9)]]],
    ['next, earlier weekday', 'NEXT MON', [['NEXT MON', local(2026, 3, 9, 9)]]],
    // 5: relative days
    ['today', 'today', [['today', local(2026, 3, 4, 9)]]],
    ['tomorrow', 'Tomorrow', [['Tomorrow', local(2026, 3, 5, 9)]]],
    ['tmrw', 'tmrw', [['tmrw', local(2026, 3, 5, 9)]]],
    ['tonight', 'tonight', [['tonight', local(2026, 3, 4, 21)]]],
    ['next week', 'next week', [['next week', local(2026, 3, 11, 9)]]],
    ['next month', 'next month', [['next month', local(2026, 4, 1, 9)]]],
    ['next year', 'next year', [['next year', local(2027, 1, 1, 9)]]],
    ['two blanks', 'next  week', []],
    ['whole words only', 'todays tomorrows', []],
    // 6: durations
    ['minutes', 'in 90 min', [['in 90 min', local(2026, 3, 4, 15, 30)]]],
    ['hours, glued', '2h', [['2h', local(2026, 3, 4, 16)]]],
    ['decimal hours', 'in 1.5 hours', [['in 1.5 hours', local(2026, 3, 4, 15, 30)]]],
    ['quarter', 'quarter hour', [['quarter hour', local(2026, 3, 4, 14, 15)]]],
    ['half a day', 'half a day', [['half a day', local(2026, 3, 5, 9)]]],
    ['weeks', 'in 3 weeks', [['in 3 weeks', local(2026, 3, 25, 9)]]],
    ['years', '2 yrs', [['2 yrs', local(2028, 3, 4, 9)]]],
    ['months', 'in 10 mos', [['in 10 mos', local(2027, 1, 4, 9)]]],
    ['zero', 'in 0 days', []],
    ['amount glued to a word', 'v2 days', []],
    ['unit inside a word', '3 dogs', []],
    ['duration and time', 'in 2 days at 10am', [['in 2 days at 10am', local(2026, 3, 6, 10)]]],
    // 7: every weekday
    ['every weekday', 'every weekday at 9am', [['every weekday at 9am', local(2026, 3, 5, 9)]]],
    ['weekdays, later today', 'weekdays 17:00', [['weekdays 17:00', local(2026, 3, 4, 17)]]],
    ['weekdays, bare hour', 'weekdays at 5', []],
    // 8, 9: after lunch, end of day
    ['after lunch', 'after  lunch', [['after  lunch', local(2026, 3, 5, 13, 30)]]],
    ['end of day', 'END of day', [['END of day', local(2026, 3, 4, 17)]]],
    ['close of business', 'close of business', [['close of business', local(2026, 3, 4, 17)]]],
    ['cob', 'by cob', [['cob', local(2026, 3, 4, 17)]]],
    [
      'no time joins eod',
      'eod 10am',
      [
        ['eod', local(2026, 3, 4, 17)],
        ['10am', local(2026, 3, 5, 10)],
      ],
    ],
    // 10: weekday
    ['weekday today', 'Wednesday', [['Wednesday', local(2026, 3, 4, 9)]]],
    ['thurs', 'thurs', [['thurs', local(2026, 3, 5, 9)]]],
    ['tues', 'tues', [['tues', local(2026, 3, 10, 9)]]],
    ['sun', 'Sun', [['Sun', local(2026, 3, 8, 9)]]],
    ['weekday and time', 'fri 3:30pm', [['fri 3:30pm', local(2026, 3, 6, 15, 30)]]],
    ['weekday inside a word', 'wedding monday', [['monday', local(2026, 3, 9, 9)]]],
    // 11: time of day
    ['pm', 'at 5pm', [['5pm', local(2026, 3, 4, 17)]]],
    ['24-hour', '17:00', [['17:00', local(2026, 3, 4, 17)]]],
    ['passed today', '9:30 am', [['9:30 am', local(2026, 3, 5, 9, 30)]]],
    ['midnight', '12am', [['12am', local(2026, 3, 5, 0)]]],
    ['noon', '12pm', [['12pm', local(2026, 3, 5, 12)]]],
    ['bare hour', 'at 5', []],
    ['hour 25', '25:00', []],
    ['minute 75', '5:75', []],
    ['after a digit', '115:00', []],
  ])('%s: %o', (_label, text, expected) => {
    expect(phrases(text)).toEqual(expected.map(([raw, date]) => [raw, at(date)]));
  });

  it.each<[string, Date, string, Date]>([
    ['in 1 month', local(2026, 1, 31, 10), 'in 1 month', local(2026, 3, 3, 9)],
    ['in 1 month', local(2024, 1, 31, 10), 'in 1 month', local(2024, 3, 2, 9)],
    ['in 1 year', local(2028, 2, 29, 10), 'in 1 year', local(2029, 3, 1, 9)],
    ['weekdays at 9am', local(2026, 3, 6, 10), 'weekdays at 9am', local(2026, 3, 9, 9)],
    ['weekdays at 9am', local(2026, 3, 7, 8), 'weekdays at 9am', local(2026, 3, 9, 9)],
    ['after lunch', local(2026, 3, 4, 11), 'after lunch', local(2026, 3, 4, 13, 30)],
    ['eod', local(2026, 3, 4, 17), 'eod', local(2026, 3, 5, 17)],
    ['5 mins', local(2026, 3, 4, 14, 0, 30), '5 mins', local(2026, 3, 4, 14, 5, 30)],
    ['2.9 min', local(2026, 3, 4, 14), '2.9 min', local(2026, 3, 4, 14, 2)],
    ['Dec 31, 99', local(2026, 3, 4, 14), 'Dec 31, 99', local(2099, 12, 31, 9)],
    ['Mar 4', local(2026, 3, 4, 15), 'Mar 4', local(2026, 3, 4, 9)],
    ['Mar 4', local(2026, 3, 4, 15, 1), 'Mar 4', local(2027, 3, 4, 9)],
    ['Mar 4 at 8pm', local(2026, 3, 4, 16), 'Mar 4 at 8pm', local(2027, 3, 4, 20)],
  ])('%o at %s', (text, now, raw, expected) => {
    expect(phrases(text, now)).toEqual([[raw, at(expected)]]);
  });
});

describe('precedence and adjacent times', () => {
  it.each<[string, string[]]>([
    ['next wed', ['next wed']],
    ['tomorrow 5pm', ['tomorrow 5pm']],
    ['tomorrow @ 5pm', ['tomorrow @ 5pm']],
    ['5pm on Friday', ['5pm on Friday']],
    ['10:00, tomorrow', ['10:00, tomorrow']],
    ["5pm o'clock tmrw", ["5pm o'clock tmrw"]],
    ['May 5/6', ['May 5']],
    ['2026-03-05/06', ['2026-03-05']],
    ['Friday eod', ['Friday', 'eod']],
    ['after lunch tomorrow', ['after lunch', 'tomorrow']],
    ['weekdays at 9am', ['weekdays at 9am']],
    ['2026-03-05 10:00 tomorrow', ['2026-03-05 10:00', 'tomorrow']],
    ['in 2 hours tomorrow', ['in 2 hours', 'tomorrow']],
  ])('%o', (text, raws) => {
    expect(phrases(text).map(([raw]) => raw)).toEqual(raws);
  });

  it('joins a following time only within 40 characters', () => {
    const near = `tomorrow${' '.repeat(36)}5pm`; // 39 characters after the phrase
    const far = `tomorrow${' '.repeat(38)}5pm`; // 41
    expect(phrases(near)).toEqual([[near, at(local(2026, 3, 5, 17))]]);
    expect(phrases(far)).toEqual([
      ['tomorrow', at(local(2026, 3, 5, 9))],
      ['5pm', at(local(2026, 3, 4, 17))],
    ]);
  });

  it('joins a preceding time only within 32 characters', () => {
    const near = `5pm${' '.repeat(29)}tomorrow`; // 32 characters before the phrase
    const far = `5pm${' '.repeat(30)}tomorrow`; // 33
    expect(phrases(near)).toEqual([[near, at(local(2026, 3, 5, 17))]]);
    expect(phrases(far).map(([raw]) => raw)).toEqual(['5pm', 'tomorrow']);
  });

  it('sets an attached time with zero seconds', () => {
    const [span] = findNaturalDates('in 2 days 7:15pm', local(2026, 3, 4, 14, 0, 42));
    expect(span.isoDate).toBe(at(local(2026, 3, 6, 19, 15, 0)));
  });
});

describe('times that are not times', () => {
  it.each<[string, Array<[string, Date]>]>([
    ['13pm', []],
    ['13 pm', []],
    ['13:30pm', []],
    ['0:60', []],
    ['3 amazing', []],
    ['at 3 amazing things', []],
    ['3amazing', []],
    ['tomorrow 13pm', [['tomorrow', local(2026, 3, 5, 9)]]],
    ['tomorrow 3 amazing', [['tomorrow', local(2026, 3, 5, 9)]]],
    ['weekdays at 9 amazing', []],
    ['3 am.', [['3 am', local(2026, 3, 5, 3)]]],
    ['12 PM', [['12 PM', local(2026, 3, 5, 12)]]],
  ])('%o', (text, expected) => {
    expect(phrases(text)).toEqual(expected.map(([raw, date]) => [raw, at(date)]));
  });

  it.each<[string, string, string]>([
    ['1', undefined as unknown as string, 'pm'],
    ['12', '00', 'am'],
    ['23', '59', ''],
  ])('parseTimeParts(%o, %o, %o)', (hour, minute, meridiem) => {
    expect(parseTimeParts(hour, minute, meridiem || undefined)).not.toBeNull();
  });

  it('reads hours and minutes', () => {
    expect(parseTimeParts('12', '00', 'am')).toEqual({ hours: 0, minutes: 0 });
    expect(parseTimeParts('1', undefined, 'PM')).toEqual({ hours: 13, minutes: 0 });
    expect(parseTimeParts('5', undefined, undefined)).toBeNull();
    expect(parseTimeParts('13', undefined, 'pm')).toBeNull();
  });
});

describe('durations beyond the calendar', () => {
  it.each([
    ['in 99999999999 years'],
    ['in 99999999999 days'],
    ['in 99999999999999999999 minutes'],
    ['in 9999999999 mos'],
    ['in 8000 years'],
    [`in ${'9'.repeat(400)} weeks`],
  ])('%o yields no date and nothing throws', (text) => {
    expect(() => findNaturalDates(text, NOW)).not.toThrow();
    expect(findNaturalDates(text, NOW)).toEqual([]);
    expect(parseNaturalDate(text, NOW)).toBeNull();
  });

  it('keeps dates up to the last four-digit year', () => {
    expect(phrases('in 7973 years')).toEqual([['in 7973 years', at(local(9999, 3, 4, 9))]]);
    expect(phrases('in 7974 years')).toEqual([]);
  });

  it('leaves the other phrases of the text alone', () => {
    expect(parseNaturalDate('in 99999999999 years or tomorrow at 8am', NOW)).toEqual({
      raw: 'tomorrow at 8am',
      isoDate: at(local(2026, 3, 5, 8)),
      cleanedText: 'in 99999999999 years or',
    });
  });
});

describe('daylight-saving changes', () => {
  // 8 March 2026 in North America, 29 March 2026 in Europe.
  it.each<[string, Date, Date]>([
    ['tomorrow at 9am', local(2026, 3, 7, 14), local(2026, 3, 8, 9)],
    ['tomorrow at 9am', local(2026, 3, 28, 14), local(2026, 3, 29, 9)],
    ['in 1 day', local(2026, 3, 7, 23, 30), local(2026, 3, 8, 9)],
    ['in 1 week', local(2026, 10, 28, 8), local(2026, 11, 4, 9)],
    ['sun 5pm', local(2026, 3, 4, 14), local(2026, 3, 8, 17)],
  ])('%o at %s keeps the wall-clock time', (text, now, expected) => {
    const [span] = findNaturalDates(text, now);
    expect(span.isoDate).toBe(at(expected));
    expect(new Date(span.isoDate).getHours()).toBe(expected.getHours());
  });

  it.each<[string, Date, number]>([
    ['in 2 hours', local(2026, 3, 8, 0, 30), 120],
    ['in 90 min', local(2026, 3, 29, 1, 15), 90],
    ['in 3 h', local(2026, 11, 1, 0, 45), 180],
  ])('%o at %s is that much later in absolute time', (text, now, minutes) => {
    const [span] = findNaturalDates(text, now);
    expect(Date.parse(span.isoDate) - now.getTime()).toBe(minutes * 60_000);
  });
});

describe('removeTextSpan', () => {
  it.each<[string, number, number, string]>([
    ['Call dentist tomorrow at 2pm', 13, 28, 'Call dentist'],
    ['a  b\t\tc', 0, 0, 'a b c'],
    ['x tomorrow y', 2, 10, 'x y'],
    ['  tomorrow ', 2, 10, 'tomorrow'],
  ])('%o without [%i, %i)', (text, start, end, expected) => {
    expect(removeTextSpan(text, start, end)).toBe(expected);
  });
});

describe('formatIsoInstant', () => {
  it('writes what toISOString writes across four-digit years', () => {
    const instants = [
      -62_167_219_200_000, // 0000-01-01T00:00:00.000Z
      253_402_300_799_999, // 9999-12-31T23:59:59.999Z
      0,
      -1,
      Date.UTC(2000, 1, 29, 23, 59, 59, 999),
      Date.UTC(2100, 1, 28, 12),
      Date.UTC(2100, 2, 1, 0, 0, 0, 1),
      Date.UTC(1600, 1, 29),
      Date.UTC(2026, 2, 4, 14),
    ];
    let seed = 42;
    for (let i = 0; i < 2000; i++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      instants.push(-62_167_219_200_000 + (seed / 2 ** 32) * 315_569_519_999_999);
    }
    for (const instant of instants) {
      const time = Math.floor(instant);
      expect(formatIsoInstant(time)).toBe(new Date(time).toISOString());
    }
  });

  it.each([[-62_167_219_200_001], [253_402_300_800_000], [Number.NaN], [8.64e15]])(
    'answers null for %d',
    (time) => {
      expect(formatIsoInstant(time)).toBeNull();
    },
  );
});
