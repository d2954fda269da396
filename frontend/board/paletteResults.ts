// The command palette's search over the task list and the scribble inbox.
import type { ClientTask } from '$tasks/types';
import { INBOX_PAGE_ID, type ScribbleWorkspace } from '$scribble/workspace';

export const MAX_TASK_RESULTS = 8;
export const MAX_SCRIBBLE_RESULTS = 4;

export interface PaletteResult {
  type: 'task' | 'scribble';
  id: string;
  title: string;
}

/** Tasks first (up to 8, list order), then non-blank inbox lines (up to 4). */
export function paletteResults(
  query: string,
  tasks: readonly Pick<ClientTask, 'id' | 'title'>[],
  workspace: Pick<ScribbleWorkspace, 'pages'> | null | undefined,
): PaletteResult[] {
  const needle = query.trim().toLowerCase();
  const matches = (text: string) => needle === '' || text.toLowerCase().includes(needle);
  const results: PaletteResult[] = [];
  for (const task of tasks) {
    if (results.length >= MAX_TASK_RESULTS) break;
    if (matches(task.title)) results.push({ type: 'task', id: task.id, title: task.title });
  }
  const inbox = workspace?.pages.find((page) => page.id === INBOX_PAGE_ID);
  let found = 0;
  for (const line of inbox?.document.lines ?? []) {
    if (found >= MAX_SCRIBBLE_RESULTS) break;
    if (line.text.trim() === '' || !matches(line.text)) continue;
    results.push({ type: 'scribble', id: `scribble-current-${found}`, title: line.text });
    found += 1;
  }
  return results;
}

/** One step up or down, held at the first and the last result. */
export function moveHighlight(index: number, step: 1 | -1, count: number): number {
  if (count <= 0) return 0;
  return Math.min(count - 1, Math.max(0, index + step));
}
