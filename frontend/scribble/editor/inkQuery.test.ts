import { describe, expect, it } from 'vitest';
import { detectInkQuery, isDismissedTag } from './inkQuery';

describe('detectInkQuery', () => {
  it.each([
    ['#', 1, { start: 0, end: 1, caret: 1, query: '' }],
    ['#la', 3, { start: 0, end: 3, caret: 3, query: 'la' }],
    ['call #lag now', 9, { start: 5, end: 9, caret: 9, query: 'lag' }],
    ['call #lagoon now', 8, { start: 5, end: 12, caret: 8, query: 'la' }],
    ['a\n#e', 4, { start: 2, end: 4, caret: 4, query: 'e' }],
  ])('%j at %i', (text, caret, expected) => {
    expect(detectInkQuery(text, caret)).toEqual(expected);
  });

  it.each([
    ['no caret', '#red', 0],
    ['no hash', 'plain', 3],
    ['hash after a letter', 'a#red', 4],
    ['caret past the tag', '#red now', 7],
    ['caret beyond the text', '#r', 5],
  ])('%s gives nothing', (_name, text, caret) => {
    expect(detectInkQuery(text, caret)).toBeNull();
  });

  it('a dismissed tag stays dismissed while the caret stays in it', () => {
    const dismissed = detectInkQuery('#re', 3);
    expect(isDismissedTag(dismissed, detectInkQuery('#re', 2))).toBe(true);
    expect(isDismissedTag(dismissed, detectInkQuery('#re x #', 7))).toBe(false);
    expect(isDismissedTag(dismissed, null)).toBe(false);
  });
});
