// The preview re-renders the whole page on every keystroke, but a keystroke changes one
// line: the inline parse of a line and the marks of a text piece are kept by their text, so
// unchanged lines cost a map lookup. Both results depend on nothing but their arguments (the
// date finder's instants are not drawn, only where its phrases lie).
import { splitInkTokens, type InlineTextSegment } from './inlineSegments';
import { parseInlineMarkdown, type InlineNode } from './markdown';

/** Entries kept per cache; a page of a few thousand lines fits, a paste of a book does not. */
const LIMIT = 20_000;

function remember<V>(cache: Map<string, V>, key: string, make: () => V): V {
  const found = cache.get(key);
  if (found !== undefined) return found;
  const value = make();
  if (cache.size >= LIMIT) cache.delete(cache.keys().next().value as string);
  cache.set(key, value);
  return value;
}

const inlineCache = new Map<string, InlineNode[]>();
const segmentCaches = new Map<number | null, Map<string, InlineTextSegment[]>>();

/** parseInlineMarkdown of one line; the nodes are shared, so callers must not change them. */
export function inlineNodesOf(line: string): InlineNode[] {
  return remember(inlineCache, line, () => parseInlineMarkdown(line));
}

/** splitInkTokens of one text piece; the segments are shared, so callers must not change them. */
export function inkSegmentsOf(text: string, inkCount: number | null): InlineTextSegment[] {
  let cache = segmentCaches.get(inkCount);
  if (!cache) {
    cache = new Map();
    segmentCaches.set(inkCount, cache);
  }
  return remember(cache, text, () => splitInkTokens(text, inkCount));
}
