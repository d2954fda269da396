/**
 * An ink dragged off a task by the platform's drag and drop (a plain browser, where the shell's
 * pointer drag is not used): the transfer carries the ink, the droplet follows the drag, and the
 * drag state names it until it ends.
 */
import {
  calibrateDropletGrabPoint,
  dropletPositionFor,
  moveInkDroplet,
  placeDropletGrabPoint,
} from './droplet';
import { writeInkTransfer } from './inkTransfer';
import { announceInkDrag, endEveryInkDrag } from './pointerInkDrag';

export class PlatformInkDrag {
  #active = false;
  #calibrated = false;

  get active(): boolean {
    return this.#active;
  }

  /** The drag of a task's ink begins on its element. */
  start(
    element: HTMLElement,
    event: DragEvent,
    inkId: string,
    taskId: string,
    color: string,
  ): void {
    this.#active = true;
    this.#calibrated = false;
    placeDropletGrabPoint(element, event);
    if (event.dataTransfer) {
      writeInkTransfer(event.dataTransfer, inkId, taskId);
      event.dataTransfer.effectAllowed = 'copy';
    }
    const at = { x: event.clientX, y: event.clientY };
    announceInkDrag(inkId, -1, `task:${taskId}`, at, color);
    window.addEventListener('dragover', this.#follow, { passive: true });
  }

  /** The drag ends (dropped anywhere, or ended by another hand): no droplet or state is left. */
  end(): void {
    if (!this.#active) return;
    this.#active = false;
    window.removeEventListener('dragover', this.#follow);
    endEveryInkDrag();
  }

  #follow = (event: DragEvent): void => {
    if (!this.#active) return;
    // The droplet is measured once drawn, on the first move after it shows.
    if (!this.#calibrated)
      this.#calibrated = calibrateDropletGrabPoint({ x: event.clientX, y: event.clientY });
    moveInkDroplet(dropletPositionFor(event.clientX, event.clientY));
  };
}
