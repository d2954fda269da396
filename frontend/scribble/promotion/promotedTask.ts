// Title and due date of a task made from scribble text, before its ink tag is taken out.
import type { NaturalDateMatch } from '$tasks/naturalDates';

export interface PromotedTask {
  /** The title before ink-tag extraction. */
  title: string;
  dueDate: string | null;
  /** A date phrase became the due date. */
  usedSmart: boolean;
  /** The parse result carried a date. */
  hadMatch: boolean;
}

export function buildPromotedTask(
  source: string,
  parsed: Pick<NaturalDateMatch, 'isoDate' | 'cleanedText'> | null | undefined,
): PromotedTask {
  const trimmed = (typeof source === 'string' ? source : '').trim();
  const hadMatch = !!parsed && typeof parsed.isoDate === 'string' && parsed.isoDate !== '';
  if (!hadMatch || !parsed) {
    return { title: trimmed, dueDate: null, usedSmart: false, hadMatch: false };
  }
  const cleaned = typeof parsed.cleanedText === 'string' ? parsed.cleanedText.trim() : '';
  return { title: cleaned || trimmed, dueDate: parsed.isoDate, usedSmart: true, hadMatch: true };
}
