import { describe, expect, test } from 'vitest';
import { changedLines, datedSpanCount, DatePhraseWatch } from './datePhrases';

const NOW = new Date('2026-03-04T14:00:00.000Z');
const LONG = Array.from(
  { length: 400 },
  (_, i) => `plain words about item ${'x'.repeat(i % 7)}`,
).join('\n');
const MIDDLE = LONG.indexOf('\n', LONG.length / 2);

type Step = { pageId: string; text: string };

/** Each text typed one character at a time at `at` of `base`. */
function typed(pageId: string, base: string, at: number, insert: string): Step[] {
  return [...insert].map((_, i) => ({
    pageId,
    text: base.slice(0, at) + insert.slice(0, i + 1) + base.slice(at),
  }));
}

/** What the metric must send: the whole text counted at every step, once per page. */
function reference(steps: Step[]): [string, number, number][] {
  const sent = new Set<string>();
  const out: [string, number, number][] = [];
  steps.forEach(({ pageId, text }, index) => {
    if (sent.has(pageId)) return;
    const count = datedSpanCount(text, NOW);
    if (count === 0) return;
    sent.add(pageId);
    out.push([pageId, count, index]);
  });
  return out;
}

function watched(steps: Step[]): [string, number, number][] {
  const out: [string, number, number][] = [];
  let index = 0;
  const watch = new DatePhraseWatch((pageId, count) => out.push([pageId, count, index]));
  for (; index < steps.length; index += 1) watch.check(steps[index].pageId, steps[index].text, NOW);
  return out;
}

describe('DatePhraseWatch', () => {
  const withDates = 'lunch tomorrow\ngym on monday';
  const cases: [string, Step[]][] = [
    ['a page shown with dates', [{ pageId: 'a', text: withDates }]],
    [
      'typing a phrase into the middle of a long page',
      [{ pageId: 'a', text: LONG }, ...typed('a', LONG, MIDDLE, ' due tomorrow at 5pm')],
    ],
    [
      'a deletion that joins a phrase',
      [
        { pageId: 'a', text: `${LONG}\ncall tomxorrow` },
        { pageId: 'a', text: `${LONG}\ncall tomorrow` },
      ],
    ],
    [
      'a pasted block with two phrases',
      [
        { pageId: 'a', text: LONG },
        {
          pageId: 'a',
          text: `${LONG.slice(0, MIDDLE)}\nlunch tomorrow\nsee you friday${LONG.slice(MIDDLE)}`,
        },
      ],
    ],
    [
      'a phrase at the very start, then more on the same page',
      [
        { pageId: 'a', text: LONG },
        ...typed('a', LONG, 0, 'today '),
        { pageId: 'a', text: `today next week ${LONG}` },
      ],
    ],
    [
      'pages switched back and forth, each reported once',
      [
        { pageId: 'a', text: 'nothing here' },
        { pageId: 'b', text: withDates },
        { pageId: 'a', text: 'nothing here' },
        ...typed('a', 'nothing here', 0, 'friday '),
        { pageId: 'b', text: `${withDates} and tonight` },
      ],
    ],
  ];
  test.each(cases)('%s: sent as the whole text reads at each change', (_name, steps) => {
    const expected = reference(steps);
    expect(expected.length).toBeGreaterThan(0);
    expect(watched(steps)).toEqual(expected);
  });

  test('sends nothing without a page or a dated phrase', () => {
    const sent: unknown[] = [];
    const watch = new DatePhraseWatch((...args) => sent.push(args));
    watch.check(null, withDates, NOW);
    watch.check('a', LONG, NOW);
    watch.check('a', `${LONG} 12`, NOW);
    expect(sent).toEqual([]);
  });
});

describe('changedLines', () => {
  test.each([
    ['one changed line among many', 'a\nb\nc\nd\ne', 'a\nb\nC\nd\ne', 'b\nC\nd'],
    ['the first line', 'a\nb\nc', 'A\nb\nc', 'A\nb'],
    ['the last line', 'a\nb\nc', 'a\nb\nC', 'b\nC'],
    ['a joined line', 'a\nb\nc\nd', 'a\nbc\nd', 'a\nbc\nd'],
    ['an inserted line break', 'a\nbc\nd', 'a\nb\nc\nd', 'a\nb\nc\nd'],
    ['a page that starts with a blank line', '\nb\nc', 'x\nb\nc', 'x\nb'],
    [
      'a letter typed into a run of the same letter',
      'w\nx\naa\ny\nz',
      'w\nx\naaa\ny\nz',
      'x\naaa\ny',
    ],
    ['a whole line deleted', 'v\nw\nx\ny\nz', 'v\nw\ny\nz', 'w\ny\nz'],
    ['everything replaced', 'abc\ndef', 'xyz', 'xyz'],
    ['nothing changed', 'a\nb', 'a\nb', 'a\nb'],
  ])('%s', (_name, before, after, lines) => {
    expect(changedLines(before, after)).toBe(lines);
  });
});
