// Whether an edit of the page text can have changed any table: tables live on lines with a
// pipe, a tab or a run of blanks, so an edit within other lines that keeps the line count
// leaves every table (and its drawn height) as it was.
import { diffAsEdit } from './inlineMarker';

const TABLE_LIKE = /[|\t\u00a0]| {2}/;

function lineSpan(text: string, from: number, to: number): string {
  const start = text.lastIndexOf('\n', from - 1) + 1;
  const next = text.indexOf('\n', to);
  return text.slice(start, next === -1 ? text.length : next);
}

function lineBreaks(text: string): number {
  let count = 0;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) count += 1;
  return count;
}

export function tablesMayHaveChanged(before: string | null, after: string): boolean {
  if (before === null) return true;
  if (before === after) return false;
  const edit = diffAsEdit(before, after);
  const removed = before.slice(edit.from, edit.to);
  if (lineBreaks(removed) !== lineBreaks(edit.insert)) return true;
  const oldLines = lineSpan(before, edit.from, edit.to);
  const newLines = lineSpan(after, edit.from, edit.from + edit.insert.length);
  return TABLE_LIKE.test(oldLines) || TABLE_LIKE.test(newLines);
}
