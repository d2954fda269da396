// Values the board derives from its state, the task list and the settings.
import type { ClientTask } from '$tasks/types';
import type { AuthStatus } from '$sync/auth';
import { collectActiveInkColors } from '$ink/atmosphere';
import { clampInkPaletteCount, INKS_BY_ID } from '$ink/inks';
import { filterTasksByInk } from '$tasks/taskSections';
import { sortByCompletionDesc } from '$tasks/calendar';
import type { InkDragState, InkFilter } from '$ink/dragState';

/** How many inks the palette offers: the setting, 4 when absent, never more than 8. */
export function paletteSize(settings: { inkPaletteCount?: unknown } | null | undefined): number {
  return clampInkPaletteCount(settings?.inkPaletteCount);
}

/**
 * The inks tinting the list: open inked tasks under the filter, every tenth one once the list
 * holds more than 100, so a long list costs no more than a short one.
 */
export function activeInkColors(tasks: readonly ClientTask[], filter: InkFilter): string[] {
  return collectActiveInkColors(filterTasksByInk(tasks, filter));
}

/** The history panel's tasks: completed ones, newest completion first. */
export function completedNewestFirst(tasks: readonly ClientTask[]): ClientTask[] {
  return sortByCompletionDesc(tasks.filter((task) => task.isCompleted));
}

export const ACCENT_FALLBACK = 'var(--accent-color)';

/** The dragged ink's swatch while a known ink is dragged, else the accent. */
export function dragAccent(drag: InkDragState): string {
  const ink = drag.active && drag.inkId ? INKS_BY_ID[drag.inkId] : undefined;
  return ink ? ink.swatch : ACCENT_FALLBACK;
}

/**
 * Without a working sign-in the board says once that the work stays on this machine. On a first
 * start it waits until the welcome is answered and its tour is over, so that it never covers them.
 */
export function offlineNoticeShown(
  snoozed: boolean,
  status: AuthStatus,
  onboardingShown: boolean,
): boolean {
  if (snoozed || onboardingShown) return false;
  return status === 'signed-out' || status === 'error' || status === 'disabled';
}
