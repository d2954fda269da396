/**
 * Dragging a task's ink off into empty space removes it. The board decides this on the
 * window, in the capture phase, before any card's handlers see the release, and before the
 * palette's own drop listener clears the drag state that names the task.
 */
import { get, type Readable } from 'svelte/store';
import type { ClientTask } from '$tasks/types';
import { setTaskInk } from '$tasks/taskStore';
import { INKS_BY_ID } from '$ink/inks';
import {
  clearActiveInkDrag,
  getActiveInk,
  getActiveInkOrigin,
  getActiveInkPointer,
  isInsideInkTarget,
} from '$ink/dragState';
import { showToast } from '$shell/toast';

function draggedTaskId(): string | null {
  const origin = getActiveInkOrigin();
  return origin && origin.startsWith('task:') && getActiveInk()
    ? origin.slice('task:'.length)
    : null;
}

export async function removeDraggedTaskInk(
  taskId: string,
  tasks: readonly ClientTask[],
): Promise<void> {
  const task = tasks.find((candidate) => candidate.id === taskId);
  const label = task?.ink ? INKS_BY_ID[task.ink]?.label : undefined;
  clearActiveInkDrag();
  try {
    await setTaskInk(taskId, null);
    showToast(label ? `Removed ${label} ink` : 'Ink removed');
  } catch (error) {
    console.error('Failed to remove ink:', error);
    showToast('Could not remove ink');
  }
}

export function installInkDragOut(tasks: Readable<ClientTask[]>): () => void {
  const onDragOver = (event: DragEvent) => {
    if (draggedTaskId() && !isInsideInkTarget(event.target as Element | null))
      event.preventDefault();
  };
  const onDrop = (event: DragEvent) => {
    const taskId = draggedTaskId();
    if (!taskId || isInsideInkTarget(event.target as Element | null)) return;
    event.preventDefault();
    void removeDraggedTaskInk(taskId, get(tasks));
  };
  const onPointerEnd = (event: PointerEvent) => {
    const taskId = draggedTaskId();
    // A platform drag cancels the pointer as it starts; its end comes as a drop instead.
    if (!taskId || getActiveInkPointer() === -1) return;
    const under = document.elementFromPoint(event.clientX, event.clientY);
    if (isInsideInkTarget(under)) return;
    void removeDraggedTaskInk(taskId, get(tasks));
  };
  window.addEventListener('dragover', onDragOver);
  window.addEventListener('drop', onDrop, true);
  window.addEventListener('pointerup', onPointerEnd, true);
  window.addEventListener('pointercancel', onPointerEnd, true);
  return () => {
    window.removeEventListener('dragover', onDragOver);
    window.removeEventListener('drop', onDrop, true);
    window.removeEventListener('pointerup', onPointerEnd, true);
    window.removeEventListener('pointercancel', onPointerEnd, true);
  };
}
