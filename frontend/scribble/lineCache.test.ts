import { describe, expect, it } from 'vitest';
import { splitInkTokens } from './inlineSegments';
import { inkSegmentsOf, inlineNodesOf } from './lineCache';
import { parseInlineMarkdown } from './markdown';

describe('line cache', () => {
  const lines = [
    'Call the **supplier** about *invoice* 4 before friday #ember',
    '- draft the report tomorrow at 3pm',
    'plain words only',
    '',
  ];

  it('answers what the uncached functions answer, the same object on a repeat', () => {
    for (const line of lines) {
      const nodes = inlineNodesOf(line);
      expect(nodes).toEqual(parseInlineMarkdown(line));
      expect(inlineNodesOf(line)).toBe(nodes);
      for (const inkCount of [null, 1, 4]) {
        const segments = inkSegmentsOf(line, inkCount);
        expect(segments).toEqual(splitInkTokens(line, inkCount));
        expect(inkSegmentsOf(line, inkCount)).toBe(segments);
      }
    }
  });

  it('keeps the ink count apart: a tag beyond the count is not an ink', () => {
    const text = 'see #orchid';
    const none = inkSegmentsOf(text, 4);
    const all = inkSegmentsOf(text, null);
    expect(none).toEqual(splitInkTokens(text, 4));
    expect(all).toEqual(splitInkTokens(text, null));
    expect(none).not.toEqual(all);
  });

  it('forgets the oldest lines once it holds its limit', () => {
    const first = inlineNodesOf('line 0 of many');
    for (let i = 1; i <= 20_000; i++) inlineNodesOf(`line ${i} of many`);
    const again = inlineNodesOf('line 0 of many');
    expect(again).toEqual(first);
    expect(again).not.toBe(first);
  });
});
