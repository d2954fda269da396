// Which task the "Run pulse test" button pulses, and how the row names it.
import type { ClientTask } from '$tasks/types';

const LABEL_LIMIT = 44;

export function pulseTestTarget(tasks: readonly ClientTask[]): ClientTask | null {
  return tasks.find((task) => !task.isCompleted) ?? tasks[0] ?? null;
}

export function pulseTargetLabel(target: ClientTask | null): string {
  if (!target) return 'No active tasks yet';
  const title = typeof target.title === 'string' ? target.title.trim() : '';
  const label = title || 'Untitled task';
  return label.length > LABEL_LIMIT ? `${label.slice(0, LABEL_LIMIT)}…` : label;
}
