/** How far a dated task has come through the last 48 hours before it is due. */
import type { ClientTask } from './types';

export const TIMELINE_WINDOW_MS = 172_800_000;

export type TimelineState = 'default' | 'overdue' | 'completed';

export interface TimelineProgress {
  active: boolean;
  state: TimelineState;
  progress: number;
  assistive: string;
}

export function getTimelineProgress(
  task: Pick<ClientTask, 'isCompleted'>,
  start: Date,
  due: Date | null,
  now: Date = new Date(),
): TimelineProgress {
  if (!due || Number.isNaN(due.getTime())) {
    return task.isCompleted
      ? { active: false, state: 'completed', progress: 100, assistive: 'Task completed' }
      : { active: false, state: 'default', progress: 0, assistive: 'Task timeline progress' };
  }
  if (task.isCompleted) {
    return { active: true, state: 'completed', progress: 100, assistive: 'Task completed' };
  }
  const dueMs = due.getTime();
  const nowMs = now.getTime();
  if (dueMs <= nowMs) {
    return { active: true, state: 'overdue', progress: 100, assistive: 'Task is overdue' };
  }
  const startMs = Number.isNaN(start.getTime()) ? nowMs : start.getTime();
  const windowStart = Math.max(startMs, dueMs - TIMELINE_WINDOW_MS);
  const span = dueMs - windowStart;
  if (span <= 0) {
    return {
      active: true,
      state: 'default',
      progress: 0,
      assistive: 'Task timeline not available',
    };
  }
  const elapsed = Math.min(span, Math.max(0, nowMs - windowStart));
  const progress = Math.min(100, Math.max(0, (elapsed / span) * 100));
  return {
    active: true,
    state: 'default',
    progress,
    assistive: `Task progress ${Math.round(progress)} percent`,
  };
}
