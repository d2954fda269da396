/**
 * The pointer drag of an ink, one protocol for every source (a palette dot, a card's mark): a
 * press becomes a drag once the pointer has travelled far enough, the droplet follows the
 * pointer, the drop target under it hears hover events, and the release applies the ink to the
 * target under the pointer. While it runs, the drag is named in the page-wide drag state.
 */
import {
  clearInkDragPropertiesEach,
  dispatchApplyInk,
  dispatchHoverInk,
  findInkTargetAt,
  setInkDragProperty,
  type InkPoint,
} from './dragState';
import {
  calibrateDropletGrabPoint,
  dropletPositionFor,
  hideInkDroplet,
  INK_DROPLET_HEIGHT,
  INK_DROPLET_WIDTH,
  moveInkDroplet,
  placeDropletGrabPoint,
  resetDropletGrabPoint,
  showInkDroplet,
} from './droplet';

export interface PointerInkDragSource {
  /** The source as the drag state and the apply event name it ("palette", "task:<id>"). */
  origin: () => string;
  /** The apply event's source ("pointer-global", "pointer-task"). */
  applySource: string;
  /** Pixels the pointer travels before a press becomes a drag; 0 drags from the press on. */
  startDistance: number;
  /** The droplet's colour for an ink. */
  colorOf: (inkId: string) => string;
  /** Hears the dragged ink when a drag begins and null when it ends. */
  onDragChange?: (inkId: string | null) => void;
}

interface Press {
  pointerId: number;
  x: number;
  y: number;
  element: HTMLElement;
  inkId: string;
}

/** The pointer an event belongs to; engines without pointer ids count as one pointer. */
export function pointerOf(event: PointerEvent): number {
  return typeof event.pointerId === 'number' ? event.pointerId : -1;
}

/** Whether a press that has moved from (x0, y0) to (x, y) has become a drag. */
export function pressBecomesDrag(press: InkPoint, at: InkPoint, startDistance: number): boolean {
  return Math.hypot(at.x - press.x, at.y - press.y) >= startDistance;
}

/** Names a drag that begins in the drag state and shows the droplet at the pointer. */
export function announceInkDrag(
  inkId: string,
  pointerId: number,
  origin: string,
  at: InkPoint,
  color: string,
): void {
  setInkDragProperty('drag', inkId);
  setInkDragProperty('prime', inkId);
  setInkDragProperty('pointer', pointerId);
  setInkDragProperty('origin', origin);
  showInkDroplet({
    ...dropletPositionFor(at.x, at.y),
    color,
    width: INK_DROPLET_WIDTH,
    height: INK_DROPLET_HEIGHT,
  });
}

/** Ends every ink drag of the page: the droplet goes, and the drag state is cleared. */
export function endEveryInkDrag(): void {
  hideInkDroplet();
  resetDropletGrabPoint();
  clearInkDragPropertiesEach();
}

export class PointerInkDrag {
  readonly #source: PointerInkDragSource;
  #press: Press | null = null;
  #dragging = false;
  #calibrated = false;
  #hovered: Element | null = null;

  constructor(source: PointerInkDragSource) {
    this.#source = source;
  }

  /** The ink being dragged, or null while nothing is dragged (a press alone drags nothing). */
  get inkId(): string | null {
    return this.#dragging ? (this.#press?.inkId ?? null) : null;
  }

  /** Whether a press or a drag of this source is under way. */
  get active(): boolean {
    return this.#press !== null;
  }

  /** A press on a source element: the pointer is held, and the drag begins at once or on moving. */
  press(element: HTMLElement, event: PointerEvent, inkId: string): void {
    if (this.#press) this.end();
    const pointerId = pointerOf(event);
    try {
      element.setPointerCapture?.(pointerId);
    } catch {
      // Capture is a nicety; the window listeners carry the drag.
    }
    this.#press = { pointerId, x: event.clientX, y: event.clientY, element, inkId };
    window.addEventListener('pointermove', this.move);
    window.addEventListener('pointerup', this.release);
    window.addEventListener('pointercancel', this.cancel);
    if (this.#source.startDistance <= 0) this.#begin(event);
  }

  readonly move = (event: PointerEvent): void => {
    const press = this.#press;
    if (!press || pointerOf(event) !== press.pointerId) return;
    const at = { x: event.clientX, y: event.clientY };
    if (!this.#dragging) {
      if (!pressBecomesDrag(press, at, this.#source.startDistance)) return;
      this.#begin(event);
    }
    this.#calibrate(at);
    moveInkDroplet(dropletPositionFor(at.x, at.y));
    this.#hover(at);
  };

  /**
   * The pointer is let go: over a drop target the ink is applied to it. Answers whether a drag
   * ended here (a source stops the release going further then).
   */
  readonly release = (event: PointerEvent): boolean => {
    const press = this.#press;
    if (!press || pointerOf(event) !== press.pointerId) return false;
    if (!this.#dragging) {
      this.#forget();
      return false;
    }
    const position = { x: event.clientX, y: event.clientY };
    const target = findInkTargetAt(position.x, position.y);
    if (target) {
      dispatchApplyInk(target, {
        inkId: press.inkId,
        source: this.#source.applySource,
        origin: this.#source.origin(),
        position,
      });
    }
    this.end();
    return true;
  };

  readonly cancel = (event: PointerEvent): void => {
    if (this.#press && pointerOf(event) === this.#press.pointerId) this.end();
  };

  /** Ends the press or drag of this source, whoever asks; a drag leaves no droplet or state. */
  end(): void {
    if (!this.#press) return;
    const dragged = this.#dragging;
    if (this.#hovered) {
      dispatchHoverInk(this.#hovered, { active: false, position: { x: 0, y: 0 }, inkId: null });
    }
    this.#forget();
    if (dragged) endEveryInkDrag();
  }

  #begin(event: PointerEvent): void {
    const press = this.#press;
    if (!press) return;
    const { inkId, pointerId, element } = press;
    this.#dragging = true;
    this.#calibrated = false;
    this.#source.onDragChange?.(inkId);
    placeDropletGrabPoint(element, event);
    const at = { x: event.clientX, y: event.clientY };
    announceInkDrag(inkId, pointerId, this.#source.origin(), at, this.#source.colorOf(inkId));
    // The droplet is measured once drawn; a frame that comes after a quick release must not
    // show it again.
    requestAnimationFrame?.(() => {
      if (this.#press === press && this.#dragging) this.#calibrate(at);
    });
  }

  #calibrate(at: InkPoint): void {
    if (!this.#calibrated) this.#calibrated = calibrateDropletGrabPoint(at);
  }

  #hover(position: InkPoint): void {
    const inkId = this.inkId;
    const target = findInkTargetAt(position.x, position.y);
    if (target !== this.#hovered) {
      if (this.#hovered) dispatchHoverInk(this.#hovered, { active: false, position, inkId: null });
      if (target) dispatchHoverInk(target, { active: true, position, inkId });
      this.#hovered = target;
    } else if (target) {
      dispatchHoverInk(target, { active: true, position, inkId });
    }
  }

  /** Lets go of the pointer and the listeners, and forgets the press. */
  #forget(): void {
    const press = this.#press;
    const dragged = this.#dragging;
    this.#press = null;
    this.#dragging = false;
    this.#hovered = null;
    window.removeEventListener('pointermove', this.move);
    window.removeEventListener('pointerup', this.release);
    window.removeEventListener('pointercancel', this.cancel);
    if (press) {
      try {
        if (press.element.hasPointerCapture?.(press.pointerId))
          press.element.releasePointerCapture(press.pointerId);
      } catch {
        // Already released.
      }
    }
    if (dragged) this.#source.onDragChange?.(null);
  }
}
