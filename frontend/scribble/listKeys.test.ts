import { describe, expect, test } from 'vitest';
import { listKeys } from './listKeys';

describe('listKeys', () => {
  test.each([
    ['distinct ids are their own keys', ['a', 'b', 'c'], ['a', 'b', 'c']],
    ['a repeated id is keyed by its position', ['a', 'b', 'a', 'a'], ['a', 'b', 2, 3]],
    ['an id that reads as a number stays text', ['1', '1', 'x'], ['1', 1, 'x']],
    ['no ids', [], []],
  ])('%s', (_name, ids, keys) => {
    const found = listKeys(ids);
    expect(found).toEqual(keys);
    expect(new Set(found).size).toBe(ids.length);
  });
});
