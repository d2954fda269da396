import { describe, expect, it } from 'vitest';
import { mergeLines } from './lineMerge';

describe('mergeLines', () => {
  it.each([
    ['capture above, typing below', 'a\nb', 'a\nb typed', 'captured\na\nb', 'captured\na\nb typed'],
    ['two captures above, a new line typed at the end', 'a', 'a\nnew', 'x\ny\na', 'x\ny\na\nnew'],
    ['only the store changed', 'a\nb', 'a\nb', 'a\nb\nc', 'a\nb\nc'],
    ['only the editor changed', 'a\nb', 'a\nB', 'a\nb', 'a\nB'],
    ['both made the same change', 'a', 'a\nz', 'a\nz', 'a\nz'],
    [
      'both changed one line: both versions stay',
      'a\nb\nc',
      'a\nb mine\nc',
      'a\nb theirs\nc',
      'a\nb theirs\nb mine\nc',
    ],
    ['the store emptied a line the editor kept', 'a\nb', 'a\nb', 'a', 'a'],
    ['from an empty page', '', 'typed', 'captured\n', 'captured\ntyped'],
  ])('%s', (_name, base, mine, theirs, expected) => {
    expect(mergeLines(base, mine, theirs)).toBe(expected);
  });
});
