import { describe, expect, it } from 'vitest';
import {
  applyTextEdit,
  diffAsEdit,
  mapPosition,
  toggleInlineMarker,
  type InlineMarker,
} from './inlineMarker';

// "|" marks the caret, "[...]" a selection, in the input and in the expected result.
function parse(marked: string): { text: string; start: number; end: number } {
  const open = marked.indexOf('[');
  if (open !== -1) {
    const close = marked.indexOf(']');
    return {
      text: marked.slice(0, open) + marked.slice(open + 1, close) + marked.slice(close + 1),
      start: open,
      end: close - 1,
    };
  }
  const caret = marked.indexOf('|');
  return { text: marked.slice(0, caret) + marked.slice(caret + 1), start: caret, end: caret };
}

function show(text: string, start: number, end: number): string {
  if (start === end) return text.slice(0, start) + '|' + text.slice(start);
  return text.slice(0, start) + '[' + text.slice(start, end) + ']' + text.slice(end);
}

describe('toggleInlineMarker', () => {
  const cases: [string, InlineMarker, string, string][] = [
    ['bold wraps a selection and selects inside', '**', 'say [hello] now', 'say **[hello]** now'],
    [
      'bold removes markers around the word at the caret',
      '**',
      'say **he|llo** now',
      'say [hello] now',
    ],
    ['bold between two blanks inserts four stars', '**', 'a | b', 'a **|** b'],
    ['bold on an empty text inserts the pair', '**', '|', '**|**'],
    ['italic with three stars each side removes one', '*', '***wo|rd***', '**[word]**'],
    ['italic with two stars each side adds one', '*', '**wo|rd**', '***[word]***'],
    ['italic wraps a plain word at the caret', '*', 'a wo|rd', 'a *[word]*'],
    ['highlight toggles off', '==', 'x ==[mark]== y', 'x [mark] y'],
    ['a whole list line keeps its prefix outside', '**', '[- buy milk]', '- **[buy milk]**'],
    ['a selection ending in a line break stops before it', '**', '[one\n]two', '**[one]**\ntwo'],
    ['multi-line bold wraps once', '**', '[one\ntwo]', '**[one\ntwo]**'],
    [
      'highlight over two whole list lines wraps each after its prefix',
      '==',
      '[- one\n- two]',
      '[- ==one==\n- ==two==]',
    ],
    [
      'a second highlight over them restores both',
      '==',
      '[- ==one==\n- ==two==]',
      '[- one\n- two]',
    ],
    ['a wrapped whole list line is unwrapped', '**', '[**- item**]', '- [item]'],
  ];

  it.each(cases)('%s', (_name, marker, input, expected) => {
    const { text, start, end } = parse(input);
    const edit = toggleInlineMarker(text, start, end, marker);
    const after = applyTextEdit(text, edit);
    expect(show(after, edit.selectionStart, edit.selectionEnd)).toBe(expected);
  });
});

describe('diffAsEdit and mapPosition', () => {
  it.each([
    ['abc', 'abXc', 3, 4],
    ['abc', 'abc\nnew', 1, 1],
    ['line\nmine', 'captured\nline\nmine', 7, 16],
  ])('%j to %j moves %i to %i', (before, after, position, expected) => {
    const edit = diffAsEdit(before, after);
    expect(applyTextEdit(before, edit)).toBe(after);
    expect(mapPosition(position, edit)).toBe(expected);
  });

  // A long page compared a slice at a time: the change is found wherever it sits, also on and
  // next to the slice edges. No character repeats, so each change has one smallest form.
  const page = Array.from({ length: 9000 }, (_, i) => String.fromCharCode(0x4e00 + i)).join('');
  it.each([
    ['at the start', 0, 0, 'Z'],
    ['just before a slice edge', 4095, 4095, 'Z'],
    ['on a slice edge', 4096, 4096, 'Z'],
    ['just after a slice edge', 4097, 4097, 'ZZ'],
    ['in the middle', 7001, 7001, 'Z'],
    ['at the end', page.length, page.length, 'Z'],
    ['a removal across a slice edge', 4090, 4100, ''],
    ['a replacement near the end', page.length - 20, page.length - 3, 'Q'],
  ])('on a long page finds a change %s', (_name, from, to, insert) => {
    const after = page.slice(0, from) + insert + page.slice(to);
    const edit = diffAsEdit(page, after);
    expect({ from: edit.from, to: edit.to, insert: edit.insert }).toEqual({ from, to, insert });
    expect(applyTextEdit(page, edit)).toBe(after);
  });

  it('finds no change between equal long pages', () => {
    const edit = diffAsEdit(page, page.slice());
    expect(edit.insert).toBe('');
    expect(edit.to - edit.from).toBe(0);
  });
});
