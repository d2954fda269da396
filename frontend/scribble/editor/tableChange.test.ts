import { describe, expect, it } from 'vitest';
import { tablesMayHaveChanged } from './tableChange';

describe('tablesMayHaveChanged', () => {
  const page = 'intro line\n| a | b |\n| --- | --- |\n| 1 | 2 |\nplain words';
  it.each([
    ['the first look', null, page, true],
    ['no change', page, page, false],
    ['a letter typed in a plain line', page, page.replace('plain words', 'plain wordsX'), false],
    ['a letter typed in a table row', page, page.replace('| 1 |', '| 1X |'), true],
    ['a new line', page, page.replace('intro line', 'intro\nline'), true],
    [
      'a plain line turned into a space table row',
      page,
      page.replace('plain words', 'plain  words'),
      true,
    ],
    ['a pipe typed in a plain line', page, page.replace('intro line', 'intro | line'), true],
  ])('%s', (_name, before, after, expected) => {
    expect(tablesMayHaveChanged(before, after)).toBe(expected);
  });
});
