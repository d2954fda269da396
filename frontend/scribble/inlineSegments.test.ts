import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NaturalDateSpan } from '$tasks/naturalDates';
import { markSmartDates, splitInkTokens, type InlineTextSegment } from './inlineSegments';

// Lets a test replace what the date finder answers, to show how drawing copes with it.
const finder = vi.hoisted(() => ({
  override: null as null | ((text: string) => NaturalDateSpan[]),
  calls: 0,
}));

vi.mock('$tasks/naturalDates', async (importOriginal) => {
  const actual = await importOriginal<typeof import('$tasks/naturalDates')>();
  return {
    ...actual,
    findNaturalDates: (text: string, now?: Date) => {
      finder.calls += 1;
      return finder.override ? finder.override(text) : actual.findNaturalDates(text, now);
    },
  };
});

const NOW = new Date('2026-03-04T10:00:00Z'); // a Wednesday

afterEach(() => {
  finder.override = null;
  finder.calls = 0;
});

const text = (t: string): InlineTextSegment => ({ type: 'text', text: t });
const smart = (t: string): InlineTextSegment => ({ type: 'smart', text: t });
const ink = (token: string, swatch: string): InlineTextSegment => ({ type: 'ink', token, swatch });

describe('splitInkTokens', () => {
  it.each([
    ['', null, [text('')]],
    ['plain words', null, [text('plain words')]],
    ['#ember', null, [ink('#ember', '#FF6B6B')]],
    ['#EMBER and #Red', null, [ink('#EMBER', '#FF6B6B'), text(' and '), ink('#Red', '#FF6B6B')]],
    ['x#red', null, [text('x#red')]],
    ['#1', null, [text('#1')]],
    ['#magenta', null, [text('#magenta')]],
    ['#sky', 4, [text('#sky')]],
    ['#sky', 8, [ink('#sky', '#38BDF8')]],
    ['#sky', null, [ink('#sky', '#38BDF8')]],
    ['a\t#forest-x', null, [text('a\t#forest-x')]],
    ['a\t#forest.', null, [text('a\t'), ink('#forest', '#3FA34D'), text('.')]],
    ['call mom friday', null, [text('call mom friday')]],
    ['call mom next friday', null, [text('call mom '), smart('next friday')]],
    [
      'meet tomorrow #red',
      null,
      [text('meet '), smart('tomorrow'), text(' '), ink('#red', '#FF6B6B')],
    ],
    ['#tomorrow', null, [text('#'), smart('tomorrow')]],
    ['at 3pm or jan 5', null, [text('at '), smart('3pm'), text(' or '), smart('jan 5')]],
  ] as Array<[string, number | null, InlineTextSegment[]]>)(
    '%j with inkCount %j',
    (input, count, expected) => {
      expect(splitInkTokens(input, count, NOW)).toEqual(expected);
    },
  );

  it('does not ask the date finder about pieces without a hint', () => {
    splitInkTokens('call mom friday after lunch eod #red', null, NOW);
    expect(finder.calls).toBe(0);
    splitInkTokens('call mom friday 2', null, NOW);
    expect(finder.calls).toBe(1);
  });
});

describe('markSmartDates when a phrase names no instant', () => {
  it('draws a huge duration as plain text', () => {
    expect(markSmartDates('in 99999999999 years', NOW)).toEqual([text('in 99999999999 years')]);
  });

  it('draws a span without an instant as plain text', () => {
    finder.override = () => [
      { start: 3, end: 20, raw: '99999999999 years', isoDate: null as unknown as string },
    ];
    expect(markSmartDates('in 99999999999 years', NOW)).toEqual([text('in 99999999999 years')]);
  });

  it('keeps drawing when the finder throws', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    finder.override = () => {
      throw new RangeError('Invalid time value');
    };
    expect(splitInkTokens('in 99999999999 years #red', null, NOW)).toEqual([
      text('in 99999999999 years '),
      ink('#red', '#FF6B6B'),
    ]);
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });

  it('clamps spans that reach past the piece', () => {
    finder.override = () => [
      { start: 6, end: 99, raw: 'x', isoDate: '2026-03-05T09:00:00.000Z' },
      { start: -4, end: 2, raw: 'y', isoDate: '2026-03-05T09:00:00.000Z' },
    ];
    expect(markSmartDates('ab cd 12', NOW)).toEqual([smart('ab'), text(' cd '), smart('12')]);
  });
});
