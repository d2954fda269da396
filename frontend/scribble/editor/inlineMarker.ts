// Bold, italic and highlight toggles of the scribble editor, worked out as one text replacement so
// that the editor can apply it as a single undoable edit of its text field.

export type InlineMarker = '**' | '*' | '==';

/** Replace text[from..to) with `insert`, then select selectionStart..selectionEnd of the result. */
export interface TextEdit {
  from: number;
  to: number;
  insert: string;
  selectionStart: number;
  selectionEnd: number;
}

const LIST_PREFIX = /^\s*(?:[*+-]|\d+[.)])\s+/;

function isWordStop(char: string): boolean {
  return /\s/.test(char) || char === '*' || char === '=' || char === '`';
}

function runOf(text: string, at: number, step: 1 | -1, char: string): number {
  let count = 0;
  for (let i = at; i >= 0 && i < text.length && text[i] === char; i += step) count += 1;
  return count;
}

function wrap(start: number, end: number, selected: string, marker: string): TextEdit {
  return {
    from: start,
    to: end,
    insert: marker + selected + marker,
    selectionStart: start + marker.length,
    selectionEnd: start + marker.length + selected.length,
  };
}

function unwrap(start: number, end: number, selected: string, marker: string): TextEdit {
  const from = start - marker.length;
  return {
    from,
    to: end + marker.length,
    insert: selected,
    selectionStart: from,
    selectionEnd: from + selected.length,
  };
}

function toggleHighlightLine(line: string): string {
  if (line.trim() === '') return line;
  const prefix = LIST_PREFIX.exec(line)?.[0] ?? '';
  const rest = line.slice(prefix.length);
  if (rest.length >= 4 && rest.startsWith('==') && rest.endsWith('==')) {
    return prefix + rest.slice(2, -2);
  }
  return prefix + '==' + rest + '==';
}

/** The edit that toggles `marker` around the selection start..end (or the word at the caret). */
export function toggleInlineMarker(
  text: string,
  selectionStart: number,
  selectionEnd: number,
  marker: InlineMarker,
): TextEdit {
  let start = Math.max(0, Math.min(selectionStart, selectionEnd, text.length));
  let end = Math.min(text.length, Math.max(selectionStart, selectionEnd));

  if (start === end && text.length > 0) {
    let left = start;
    let right = end;
    while (left > 0 && !isWordStop(text[left - 1])) left -= 1;
    while (right < text.length && !isWordStop(text[right])) right += 1;
    if (right > left) {
      start = left;
      end = right;
    }
  }

  let effectiveEnd = end;
  if (end > start && text[end - 1] === '\n' && !text.slice(start, end - 1).includes('\n')) {
    effectiveEnd = Math.max(start, end - 1);
  }

  const lineStart = text.lastIndexOf('\n', start - 1) + 1;
  const nextBreak = text.indexOf('\n', effectiveEnd);
  const lineEnd = nextBreak === -1 ? text.length : nextBreak;
  const singleLine = !text.slice(start, effectiveEnd).includes('\n');
  const wholeLine = singleLine && start === lineStart && effectiveEnd === lineEnd;
  const multiLine = start !== end && text.slice(start, effectiveEnd).includes('\n');

  if (marker === '==' && multiLine && start === lineStart && effectiveEnd === lineEnd) {
    const joined = text.slice(start, effectiveEnd).split('\n').map(toggleHighlightLine).join('\n');
    return {
      from: start,
      to: effectiveEnd,
      insert: joined,
      selectionStart: start,
      selectionEnd: start + joined.length,
    };
  }

  if (singleLine) {
    const prefix = LIST_PREFIX.exec(text.slice(lineStart, lineEnd))?.[0];
    if (prefix) {
      const p = lineStart + prefix.length;
      if (start <= p && p < effectiveEnd) start = p;
    }
  }

  if (wholeLine) {
    const line = text.slice(lineStart, lineEnd);
    if (line.length >= marker.length * 2 && line.startsWith(marker) && line.endsWith(marker)) {
      const inner = line.slice(marker.length, line.length - marker.length);
      const prefix = LIST_PREFIX.exec(inner)?.[0];
      if (prefix) {
        return {
          from: lineStart,
          to: lineEnd,
          insert: inner,
          selectionStart: lineStart + prefix.length,
          selectionEnd: lineStart + inner.length,
        };
      }
    }
  }

  const selected = text.slice(start, effectiveEnd);
  if (start === effectiveEnd && start === end) {
    return {
      from: start,
      to: start,
      insert: marker + marker,
      selectionStart: start + marker.length,
      selectionEnd: start + marker.length,
    };
  }

  if (marker === '*') {
    const before = runOf(text, start - 1, -1, '*');
    const after = runOf(text, effectiveEnd, 1, '*');
    if (before % 2 === 1 && after % 2 === 1) return unwrap(start, effectiveEnd, selected, '*');
    return wrap(start, effectiveEnd, selected, '*');
  }
  if (
    start >= marker.length &&
    text.slice(start - marker.length, start) === marker &&
    text.slice(effectiveEnd, effectiveEnd + marker.length) === marker
  ) {
    return unwrap(start, effectiveEnd, selected, marker);
  }
  return wrap(start, effectiveEnd, selected, marker);
}

/** The text after an edit. */
export function applyTextEdit(text: string, edit: TextEdit): string {
  return text.slice(0, edit.from) + edit.insert + text.slice(edit.to);
}

// Long pages are compared a slice at a time (the engine compares slices natively), then
// character by character in the last slice that differs.
function commonHead(a: string, b: string, limit: number): number {
  let head = 0;
  for (let step = 4096; step >= 16; step >>= 2) {
    while (head + step <= limit && a.slice(head, head + step) === b.slice(head, head + step)) {
      head += step;
    }
  }
  while (head < limit && a.charCodeAt(head) === b.charCodeAt(head)) head += 1;
  return head;
}

function commonTail(a: string, b: string, limit: number): number {
  let tail = 0;
  for (let step = 4096; step >= 16; step >>= 2) {
    while (
      tail + step <= limit &&
      a.slice(a.length - tail - step, a.length - tail) ===
        b.slice(b.length - tail - step, b.length - tail)
    ) {
      tail += step;
    }
  }
  while (tail < limit && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) {
    tail += 1;
  }
  return tail;
}

/** The smallest replacement that turns `before` into `after`. */
export function diffAsEdit(before: string, after: string): TextEdit {
  const shorter = Math.min(before.length, after.length);
  const head = commonHead(before, after, shorter);
  const tail = commonTail(before, after, shorter - head);
  const insert = after.slice(head, after.length - tail);
  return {
    from: head,
    to: before.length - tail,
    insert,
    selectionStart: head + insert.length,
    selectionEnd: head + insert.length,
  };
}

/** Where a position of `before` lands in `after`, given the edit between them. */
export function mapPosition(position: number, edit: TextEdit): number {
  if (position <= edit.from) return position;
  if (position >= edit.to) return position - (edit.to - edit.from) + edit.insert.length;
  return edit.from + edit.insert.length;
}
