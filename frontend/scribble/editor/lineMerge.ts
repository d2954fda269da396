// Three-way merge of a page's lines, for content that changed under the editor while its own
// typing was not saved yet: lines only one side changed take that side's version; where both
// changed the same lines, the store's new lines come first and the editor's follow, so nothing the
// user typed and nothing captured is lost.
import { diffLines } from '../lineDiff';

function matchMap(base: readonly string[], other: readonly string[]): Int32Array {
  const map = new Int32Array(base.length).fill(-1);
  for (const [b, o] of diffLines(base, other)) map[b] = o;
  return map;
}

function sameLines(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((line, i) => line === b[i]);
}

export function mergeLines(base: string, mine: string, theirs: string): string {
  if (mine === theirs || theirs === base) return mine;
  if (mine === base) return theirs;
  const b = base.split('\n');
  const m = mine.split('\n');
  const t = theirs.split('\n');
  const toMine = matchMap(b, m);
  const toTheirs = matchMap(b, t);

  const out: string[] = [];
  let bAt = 0;
  let mAt = 0;
  let tAt = 0;
  const takeChunk = (bEnd: number, mEnd: number, tEnd: number) => {
    const bc = b.slice(bAt, bEnd);
    const mc = m.slice(mAt, mEnd);
    const tc = t.slice(tAt, tEnd);
    if (sameLines(mc, bc)) out.push(...tc);
    else if (sameLines(tc, bc) || sameLines(mc, tc)) out.push(...mc);
    else {
      // Captures arrive at the top, so the store's new lines go first, then the editor's.
      for (const line of tc) if (!bc.includes(line) && !mc.includes(line)) out.push(line);
      out.push(...mc);
    }
  };
  // Base lines kept by both sides are the anchors; between two anchors each side's chunk is merged.
  for (let i = 0; i < b.length; i += 1) {
    const mi = toMine[i];
    const ti = toTheirs[i];
    if (mi < mAt || ti < tAt || mi === -1 || ti === -1) continue;
    takeChunk(i, mi, ti);
    out.push(b[i]);
    bAt = i + 1;
    mAt = mi + 1;
    tAt = ti + 1;
  }
  takeChunk(b.length, m.length, t.length);
  return out.join('\n');
}
