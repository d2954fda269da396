// The two inline marks the inbox peek shows, as styled runs of plain text. The peek renders
// the runs as text nodes, so nothing a user or another device wrote becomes markup.

export interface PeekRun {
  text: string;
  bold: boolean;
  italic: boolean;
}

const BOLD = /\*\*(.*?)\*\*/g;
const ITALIC = /\*([^\s*](?:[^*]*[^\s*])?)\*/g;

interface StyledChar {
  ch: string;
  bold: boolean;
  italic: boolean;
}

/** Removes each match's delimiters and marks the characters inside it with `mark`. */
function applyMark(
  chars: StyledChar[],
  pattern: RegExp,
  delimiter: number,
  mark: (char: StyledChar) => StyledChar,
): StyledChar[] {
  const text = chars.map((char) => char.ch).join('');
  const out: StyledChar[] = [];
  // One character at a time: spreading a long line into push() overflows the call stack.
  const copy = (from: number, to: number, map?: (char: StyledChar) => StyledChar) => {
    for (let i = from; i < to; i += 1) out.push(map ? map(chars[i]) : chars[i]);
  };
  let cursor = 0;
  for (const match of text.matchAll(pattern)) {
    const start = match.index;
    const inner = match[1];
    copy(cursor, start);
    copy(start + delimiter, start + delimiter + inner.length, mark);
    cursor = start + match[0].length;
  }
  copy(cursor, chars.length);
  return out;
}

export function peekRuns(text: string): PeekRun[] {
  // Code-unit characters keep indices aligned with the regular expressions' matches.
  let chars: StyledChar[] = Array.from({ length: text.length }, (_, i) => ({
    ch: text[i],
    bold: false,
    italic: false,
  }));
  chars = applyMark(chars, BOLD, 2, (char) => ({ ...char, bold: true }));
  chars = applyMark(chars, ITALIC, 1, (char) => ({ ...char, italic: true }));

  const runs: PeekRun[] = [];
  for (const char of chars) {
    const last = runs[runs.length - 1];
    if (last && last.bold === char.bold && last.italic === char.italic) last.text += char.ch;
    else runs.push({ text: char.ch, bold: char.bold, italic: char.italic });
  }
  return runs;
}
