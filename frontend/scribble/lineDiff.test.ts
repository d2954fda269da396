import { describe, expect, it } from 'vitest';
import { diffLines } from './lineDiff';

// Reference length of a longest common subsequence, by dynamic programming.
function lcsLength(a: string[], b: string[]): number {
  const row = new Array(b.length + 1).fill(0);
  for (const x of a) {
    let diag = 0;
    for (let j = 1; j <= b.length; j += 1) {
      const up = row[j];
      row[j] = x === b[j - 1] ? diag + 1 : Math.max(row[j], row[j - 1]);
      diag = up;
    }
  }
  return row[b.length];
}

function expectValidMatches(a: string[], b: string[], matches: Array<[number, number]>) {
  for (let i = 0; i < matches.length; i += 1) {
    const [x, y] = matches[i];
    expect(a[x]).toBe(b[y]);
    if (i > 0) {
      expect(x).toBeGreaterThan(matches[i - 1][0]);
      expect(y).toBeGreaterThan(matches[i - 1][1]);
    }
  }
}

describe('diffLines', () => {
  it.each([
    [[], [], []],
    [['a'], [], []],
    [[], ['a'], []],
    [
      ['a', 'b', 'c'],
      ['a', 'x', 'b'],
      [
        [0, 0],
        [1, 2],
      ],
    ],
    [
      ['a', 'b'],
      ['x', 'a', 'b'],
      [
        [0, 1],
        [1, 2],
      ],
    ],
    // Several subsequences are longest here; any one will do.
    [['a', 'b', 'c'], ['c', 'b', 'a'], null],
  ] as Array<[string[], string[], Array<[number, number]> | null]>)(
    '%j -> %j',
    (a, b, expected) => {
      const matches = diffLines(a, b);
      expectValidMatches(a, b, matches);
      expect(matches.length).toBe(lcsLength(a, b));
      if (expected) expect(matches).toEqual(expected);
    },
  );

  it('finds a longest common subsequence of random line lists', () => {
    let seed = 7;
    const next = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed;
    };
    for (let round = 0; round < 300; round += 1) {
      const a = Array.from({ length: next() % 12 }, () => 'abc'[next() % 3]);
      const b = Array.from({ length: next() % 12 }, () => 'abc'[next() % 3]);
      const matches = diffLines(a, b);
      expectValidMatches(a, b, matches);
      expect(matches.length).toBe(lcsLength(a, b));
    }
  });

  it('leaves the middle unmatched past the edit limit', () => {
    const a = ['head', 'x', 'y', 'z', 'tail'];
    const b = ['head', 'z', 'q', 'r', 's', 'x', 'tail'];
    expect(diffLines(a, b, 1)).toEqual([
      [0, 0],
      [4, 6],
    ]);
  });
});
