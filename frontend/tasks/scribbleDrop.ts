/** Scribble text dropped on an ink dot becomes a task with that ink. */
import { logMetricEvent } from '$shell/metrics';
import { showToast } from '$shell/toast';
import { SCRIBBLE_PROMOTED_EVENT } from '$ink/dragState';
import type { DroppedScribble } from '$ink/inkTransfer';
import { registerScribbleDrop } from '$ink/scribbleDrop';
import { addTask } from './taskStore';

export async function promoteDroppedScribble(
  dropped: DroppedScribble,
  inkId: string,
): Promise<void> {
  const phrase = dropped.smartDue ?? null;
  const cleaned = phrase?.cleanedText?.trim() ?? '';
  const title = phrase && cleaned ? cleaned : dropped.text.trim();
  const dueDate = phrase?.isoDate ?? null;
  try {
    await addTask(title, { ink: inkId, dueDate });
    void logMetricEvent('smart_scribble_parsed', {
      method: 'drag',
      hasDue: dueDate !== null,
      hadMatch: phrase !== null,
    });
    if (dropped.lineIds.length > 0) {
      window.dispatchEvent(
        new CustomEvent(SCRIBBLE_PROMOTED_EVENT, { detail: { lineIds: dropped.lineIds } }),
      );
    }
    showToast('Task created from scribble');
  } catch (error) {
    console.error('[InkPalette] Failed to promote scribble text:', error);
    showToast('Could not create a task from that text.');
  }
}

/** Lets the ink palette make tasks of dropped scribble text. */
export function installScribbleDrop(): () => void {
  return registerScribbleDrop(promoteDroppedScribble);
}
