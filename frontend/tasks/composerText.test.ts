import { describe, expect, test } from 'vitest';
import {
  buildComposerMarks,
  detectRecurrencePhrase,
  findInkQuery,
  parseComposerText,
  removeInkToken,
  segmentComposerText,
} from './composerText';

// Wednesday 4 March 2026, 14:00 local.
const now = new Date(2026, 2, 4, 14, 0);
const localIso = (d: number, h: number, min = 0) => new Date(2026, 2, d, h, min).toISOString();

describe('submit', () => {
  test.each([
    ['Buy milk #red tomorrow at 5pm', 'Buy milk', 'ember', localIso(5, 17), 'none'],
    ['Water plants every day at 9am', 'Water plants every day at', null, localIso(5, 9), 'daily'],
    ['Report every other week', 'Report every other week', null, null, 'custom:week:2'],
    ['#ember', '#ember', 'ember', null, 'none'],
    ['tomorrow', 'tomorrow', null, localIso(5, 9), 'none'],
    ['Call #blue', 'Call #blue', null, null, 'none'],
    // The repeat phrase is read before the date phrase leaves the title.
    ['Standup every weekday at 9am', 'Standup', null, localIso(5, 9), 'weekdays'],
    ['Water plants every 3 days', 'Water plants every', null, localIso(7, 9), 'custom:day:3'],
    ['  Pay rent monthly  ', 'Pay rent monthly', null, null, 'monthly'],
  ])('%s', (text, title, ink, dueDate, recurrence) => {
    expect(parseComposerText(text, { inkCount: 4, now })).toEqual({
      title,
      ink,
      dueDate,
      recurrence,
    });
  });

  test('only the last tag naming an ink comes out', () => {
    expect(parseComposerText('Buy #red milk #sky', { inkCount: 8, now })).toMatchObject({
      title: 'Buy #red milk',
      ink: 'sky',
    });
  });

  test.each([
    ['forest filter gives its ink', { inkFilter: 'forest' }, 'forest'],
    ['"none" filter gives no ink', { inkFilter: 'none' }, null],
    ['a chosen ink wins over a tag', { chosenInk: 'violet' }, 'violet'],
  ] as const)('%s', (_name, options, ink) => {
    const text = 'chosenInk' in options ? 'Plan #red' : 'Plan';
    expect(parseComposerText(text, { inkCount: 4, now, ...options })?.ink).toBe(ink);
  });

  test('blank text gives nothing; a hostile title stays as typed', () => {
    expect(parseComposerText('   ', { now })).toBeNull();
    expect(parseComposerText('<img src=x onerror=alert(1)> & co', { now })?.title).toBe(
      '<img src=x onerror=alert(1)> & co',
    );
  });
});

describe('repeat phrases beside date phrases', () => {
  // The title is the date parser's cleaned text: only the date phrase leaves it, also when
  // that phrase is part of a repeat phrase.
  test.each([
    ['Water plants every 3 days', 'Water plants every', localIso(7, 9), 'custom:day:3'],
    ['every 2 weeks report', 'every report', localIso(18, 9), 'custom:week:2'],
    ['Call every 2 weeks at 5pm', 'Call every', localIso(18, 17), 'custom:week:2'],
    ['Backup every 2 days at 23:00', 'Backup every', localIso(6, 23), 'custom:day:2'],
    ['Pay every 1 month', 'Pay every', new Date(2026, 3, 4, 9).toISOString(), 'custom:month:1'],
    ['every 3 days', 'every', localIso(7, 9), 'custom:day:3'],
    ['Stretch every day at 9am', 'Stretch every day at', localIso(5, 9), 'daily'],
    ['Stretch daily 7am', 'Stretch daily', localIso(5, 7), 'daily'],
    ['Standup every weekday at 9am', 'Standup', localIso(5, 9), 'weekdays'],
    ['Standup weekdays 9am', 'Standup', localIso(5, 9), 'weekdays'],
    ['Stretch every weekday', 'Stretch every weekday', null, 'weekdays'],
    ['Review weekly tomorrow', 'Review weekly', localIso(5, 9), 'weekly'],
    ['Review every week in 2 days', 'Review every week', localIso(6, 9), 'weekly'],
    ['Rent monthly on Mar 9', 'Rent monthly on', localIso(9, 9), 'monthly'],
    ['Taxes yearly next month', 'Taxes yearly', new Date(2026, 3, 1, 9).toISOString(), 'yearly'],
    ['Report every other week fri', 'Report every other week', localIso(6, 9), 'custom:week:2'],
    ['Sync biweekly at 10am', 'Sync biweekly at', localIso(5, 10), 'custom:week:2'],
  ])('%s', (text, title, dueDate, recurrence) => {
    expect(parseComposerText(text, { now })).toEqual({ title, ink: null, dueDate, recurrence });
  });
});

describe('repeat on a weekday', () => {
  test.each([
    ['water plants every monday', 'water plants', localIso(9, 9)],
    ['Water plants every Monday at 7am', 'Water plants', localIso(9, 7)],
    ['every fri 5pm call home', 'call home', localIso(6, 17)],
    ['Review every thurs', 'Review', localIso(5, 9)],
    // A bare weekday names today on that weekday; the repeat does not move it.
    ['Standup every wed', 'Standup', localIso(4, 9)],
    ['every sunday', 'every sunday', localIso(8, 9)],
  ])('%s', (text, title, dueDate) => {
    expect(parseComposerText(text, { inkCount: 4, now })).toEqual({
      title,
      ink: null,
      dueDate,
      recurrence: 'weekly',
    });
  });

  test('the ink tag still comes out', () => {
    expect(parseComposerText('Gym every tue #red', { inkCount: 4, now })).toEqual({
      title: 'Gym',
      ink: 'ember',
      dueDate: localIso(10, 9),
      recurrence: 'weekly',
    });
  });

  test('a weekday inside a longer word is no repeat', () => {
    expect(parseComposerText('feed every monkey', { now })).toEqual({
      title: 'feed every monkey',
      ink: null,
      dueDate: null,
      recurrence: 'none',
    });
  });
});

describe('phrases that keep their result', () => {
  // The date parser's own cases, submitted as they are: the title is the text without the phrase.
  test.each([
    ['Call dentist tomorrow at 2pm', 'Call dentist', localIso(5, 14)],
    ['5pm tomorrow report', 'report', localIso(5, 17)],
    ['Call mom at 5pm', 'Call mom at', localIso(4, 17)],
    ['Standup at 9am', 'Standup at', localIso(5, 9)],
    ['Review wed', 'Review', localIso(4, 9)],
    ['Review next wed', 'Review', localIso(11, 9)],
    ['Review fri', 'Review', localIso(6, 9)],
    ['Pay rent March 4', 'Pay rent', localIso(4, 9)],
    ['Pay rent March 3', 'Pay rent', new Date(2027, 2, 3, 9).toISOString()],
    ['Pay rent 3/3/2026', 'Pay rent', new Date(2027, 2, 3, 9).toISOString()],
    ['Pay rent 2026-03-03', 'Pay rent', localIso(3, 9)],
    ['Feb 30', 'Feb 30', new Date(2027, 2, 2, 9).toISOString()],
    ['in 90 min', 'in 90 min', localIso(4, 15, 30)],
    ['Nap half an hour', 'Nap', localIso(4, 14, 30)],
    ['Ship in 2 days', 'Ship', localIso(6, 9)],
    ['Lunch review after lunch', 'Lunch review', localIso(5, 13, 30)],
    ['Wrap up eod', 'Wrap up', localIso(4, 17)],
    ['Party tonight', 'Party', localIso(4, 21)],
    ['Rating (8/10): great', 'Rating (8/10): great', null],
    ['Score 2.5/10', 'Score 2.5/10', null],
    ['Book 8/10', 'Book', new Date(2026, 7, 10, 9).toISOString()],
    ['Call at 5', 'Call at 5', null],
    ['Jan 5 and jan 20', 'and jan 20', new Date(2027, 0, 5, 9).toISOString()],
  ])('%s', (text, title, dueDate) => {
    expect(parseComposerText(text, { now })).toEqual({
      title,
      ink: null,
      dueDate,
      recurrence: 'none',
    });
  });

  // Each repeat phrase stays in the title and gives its repeat.
  test.each([
    ['Stretch every day', 'daily'],
    ['Stretch daily', 'daily'],
    ['Stretch every weekdays', 'weekdays'],
    ['Stretch every week', 'weekly'],
    ['Stretch weekly', 'weekly'],
    ['Stretch biweekly', 'custom:week:2'],
    ['Stretch each fortnight', 'custom:week:2'],
    ['Stretch every month', 'monthly'],
    ['Stretch monthly', 'monthly'],
    ['Stretch every year', 'yearly'],
    ['Stretch yearly', 'yearly'],
    ['Stretch annually', 'yearly'],
    ['Stretch every other day', 'custom:day:2'],
    ['Stretch every other weeks', 'custom:week:2'],
  ])('%s', (text, recurrence) => {
    expect(parseComposerText(text, { now })).toEqual({
      title: text,
      ink: null,
      dueDate: null,
      recurrence,
    });
  });
});

describe('detectRecurrencePhrase', () => {
  test.each([
    ['every day', 'daily'],
    ['Daily standup', 'daily'],
    ['every   days', 'daily'],
    ['weekdays only', 'weekdays'],
    ['every weekday', 'weekdays'],
    ['every week', 'weekly'],
    ['weekly sync', 'weekly'],
    ['biweekly', 'custom:week:2'],
    ['once a fortnight', 'custom:week:2'],
    ['every month', 'monthly'],
    ['every year', 'yearly'],
    ['annually', 'yearly'],
    ['every other day', 'custom:day:2'],
    ['every other months', 'custom:month:2'],
    ['every 3 weeks', 'custom:week:3'],
    ['every 2.6days', 'custom:day:3'],
    ['every 0 days', 'custom:day:1'],
    ['everyday', 'none'],
    ['dailyish', 'none'],
    ['every weekend', 'none'],
    ['every monday', 'weekly'],
    ['every   Sat', 'weekly'],
    ['every monkey', 'none'],
  ])('%s gives %s', (text, recurrence) => expect(detectRecurrencePhrase(text)).toBe(recurrence));
});

describe('ink query', () => {
  test.each([
    ['#f', 2, { start: 0, end: 2, caret: 2, query: 'f' }],
    ['Buy #re milk', 7, { start: 4, end: 7, caret: 7, query: 're' }],
    ['Buy #re milk', 6, { start: 4, end: 7, caret: 6, query: 'r' }],
    ['#', 1, { start: 0, end: 1, caret: 1, query: '' }],
    ['a#b', 3, null],
    ['Buy #re milk', 9, null],
    ['#x', 0, null],
    ['no tag', 3, null],
  ] as const)('%s at %i', (text, caret, expected) =>
    expect(findInkQuery(text, caret)).toEqual(expected),
  );

  test.each([
    ['Buy #re milk', 7, 'Buy milk', 4],
    ['#f', 2, '', 0],
    ['Buy #re', 7, 'Buy ', 4],
    ['a #x\tb', 4, 'a b', 2],
  ])('choosing in %s', (text, caret, next, nextCaret) => {
    const query = findInkQuery(text, caret)!;
    expect(removeInkToken(text, query)).toEqual({ text: next, caret: nextCaret });
  });
});

describe('highlight marks', () => {
  test('ink tags and date phrases are marked; pieces stay plain text', () => {
    const text = 'Buy #red milk #sky tomorrow <b>';
    const marks = buildComposerMarks(text, { inkCount: 8, now });
    expect(marks.map((m) => [m.kind, text.slice(m.start, m.end), m.color ?? null])).toEqual([
      ['ink', '#red', '#FF6B6B'],
      ['ink', '#sky', '#38BDF8'],
      ['date', 'tomorrow', null],
    ]);
    const segments = segmentComposerText(text, marks);
    expect(segments.map((s) => s.text).join('')).toBe(text);
    expect(segments.at(-1)).toEqual({ text: ' <b>', mark: null });
  });

  test('an ink out of reach is not marked; the typed token takes the active suggestion', () => {
    const text = 'Call #blue #fo';
    const query = findInkQuery(text, text.length);
    const marks = buildComposerMarks(text, {
      inkCount: 4,
      now,
      activeQuery: query,
      activeSuggestionInk: 'forest',
    });
    expect(marks.map((m) => text.slice(m.start, m.end))).toEqual(['#fo']);
  });

  test('overlapping marks are cut where the earlier one ends', () => {
    const segments = segmentComposerText('abcdef', [
      { kind: 'ink', start: 0, end: 4, color: '#000000' },
      { kind: 'date', start: 2, end: 6 },
      { kind: 'date', start: 3, end: 4 },
    ]);
    expect(segments.map((s) => [s.text, s.mark?.kind ?? null])).toEqual([
      ['abcd', 'ink'],
      ['ef', 'date'],
    ]);
  });
});
