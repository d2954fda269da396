// Matching lines of two versions of a text: the pairs (old index, new index) of a longest common
// subsequence, ascending. Equal lines at both ends are matched directly; the middle goes through
// Myers' O((N+M)D) search, which stays cheap for the small edits of typing and pasting.

/** Past this many inserted plus deleted lines in the middle, the middle is left unmatched. */
export const MAX_EDIT_DISTANCE = 1000;

export type LineMatch = [oldIndex: number, newIndex: number];

export function diffLines(
  before: readonly string[],
  after: readonly string[],
  maxEdits = MAX_EDIT_DISTANCE,
): LineMatch[] {
  let head = 0;
  const shorter = Math.min(before.length, after.length);
  while (head < shorter && before[head] === after[head]) head += 1;
  let tail = 0;
  while (
    tail < shorter - head &&
    before[before.length - 1 - tail] === after[after.length - 1 - tail]
  ) {
    tail += 1;
  }

  const matches: LineMatch[] = [];
  for (let i = 0; i < head; i += 1) matches.push([i, i]);
  const middle = myersMatches(
    before.slice(head, before.length - tail),
    after.slice(head, after.length - tail),
    maxEdits,
  );
  for (const [a, b] of middle) matches.push([a + head, b + head]);
  for (let i = tail; i > 0; i -= 1) matches.push([before.length - i, after.length - i]);
  return matches;
}

function myersMatches(a: readonly string[], b: readonly string[], maxEdits: number): LineMatch[] {
  const n = a.length;
  const m = b.length;
  if (n === 0 || m === 0) return [];
  const max = Math.min(n + m, maxEdits);
  const offset = max + 1;
  const v = new Int32Array(2 * max + 3);
  // trace[d] holds v for diagonals -d-1 .. d+1 as it stood before round d.
  const trace: Int32Array[] = [];
  let found = false;
  for (let d = 0; d <= max && !found; d += 1) {
    trace.push(v.slice(offset - d - 1, offset + d + 2));
    for (let k = -d; k <= d; k += 2) {
      let x =
        k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1])
          ? v[offset + k + 1]
          : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x += 1;
        y += 1;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = true;
        break;
      }
    }
  }
  if (!found) return [];

  const matches: LineMatch[] = [];
  let x = n;
  let y = m;
  for (let d = trace.length - 1; d >= 0; d -= 1) {
    const saved = trace[d];
    const at = (k: number) => saved[k + d + 1];
    const k = x - y;
    const prevK = k === -d || (k !== d && at(k - 1) < at(k + 1)) ? k + 1 : k - 1;
    const prevX = at(prevK);
    const prevY = prevX - prevK;
    while (x > prevX && y > prevY) {
      x -= 1;
      y -= 1;
      matches.push([x, y]);
    }
    if (d > 0) {
      x = prevX;
      y = prevY;
    }
  }
  return matches.reverse();
}
