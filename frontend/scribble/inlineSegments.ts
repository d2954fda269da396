// Pieces of a drawn text node: plain text, "#" ink tokens carrying their colour, and date
// phrases (smart dates) found by the task composer's date finder.

import { INKS_BY_ID, resolveInkId } from '$ink/inks';
import { findNaturalDates, type NaturalDateSpan } from '$tasks/naturalDates';

export type InlineTextSegment =
  | { type: 'text'; text: string }
  | { type: 'ink'; token: string; swatch: string }
  | { type: 'smart'; text: string };

/** Cheap test that a piece may hold a date phrase; the finder itself is the costly step. */
export const SMART_DATE_HINT =
  /\d|today|tomorrow|tmrw|tonight|next|jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec/i;

/** A "#" and an ink name, at the start or after one white-space character. */
export const INK_TOKEN_PATTERN = /(^|\s)#([A-Za-z][\w-]*)/g;

function findSpans(piece: string, now: Date): NaturalDateSpan[] {
  try {
    return findNaturalDates(piece, now);
  } catch (error) {
    // A phrase the finder cannot turn into an instant must not stop drawing.
    console.warn('[scribble] date phrases not marked:', error);
    return [];
  }
}

export function markSmartDates(piece: string, now: Date = new Date()): InlineTextSegment[] {
  if (piece === '' || !SMART_DATE_HINT.test(piece)) return [{ type: 'text', text: piece }];
  // Only phrases that name an instant are marked; one without a date stays plain text.
  const spans = findSpans(piece, now)
    .filter((span) => typeof span.isoDate === 'string' && span.isoDate !== '')
    .sort((a, b) => a.start - b.start);
  if (spans.length === 0) return [{ type: 'text', text: piece }];

  const out: InlineTextSegment[] = [];
  let cursor = 0;
  for (const span of spans) {
    const start = Math.min(Math.max(span.start, cursor, 0), piece.length);
    const end = Math.min(Math.max(span.end, start), piece.length);
    if (start > cursor) out.push({ type: 'text', text: piece.slice(cursor, start) });
    if (end > start) out.push({ type: 'smart', text: piece.slice(start, end) });
    cursor = Math.max(cursor, end);
  }
  if (cursor < piece.length) out.push({ type: 'text', text: piece.slice(cursor) });
  return out;
}

export function splitInkTokens(
  text: string,
  inkCount: number | null = null,
  now: Date = new Date(),
): InlineTextSegment[] {
  if (text === '') return [{ type: 'text', text: '' }];
  if (!text.includes('#')) return markSmartDates(text, now);
  const out: InlineTextSegment[] = [];
  let last = 0;
  for (const match of text.matchAll(INK_TOKEN_PATTERN)) {
    const at = match.index ?? 0;
    if (at > last) out.push(...markSmartDates(text.slice(last, at), now));
    const lead = match[1];
    if (lead) out.push({ type: 'text', text: lead });
    const name = match[2];
    const inkId = resolveInkId(name, inkCount);
    const ink = inkId ? INKS_BY_ID[inkId] : undefined;
    if (ink) out.push({ type: 'ink', token: `#${name}`, swatch: ink.swatch });
    else out.push(...markSmartDates(`#${name}`, now));
    last = at + match[0].length;
  }
  if (last < text.length) out.push(...markSmartDates(text.slice(last), now));
  return mergeText(out);
}

// Adjacent plain pieces are drawn as one text node.
function mergeText(segments: InlineTextSegment[]): InlineTextSegment[] {
  const out: InlineTextSegment[] = [];
  for (const segment of segments) {
    const prev = out[out.length - 1];
    if (segment.type === 'text' && prev?.type === 'text') {
      out[out.length - 1] = { type: 'text', text: prev.text + segment.text };
    } else {
      out.push(segment);
    }
  }
  return out;
}
