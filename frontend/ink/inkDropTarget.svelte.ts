/**
 * An element that takes a dropped ink (a task card): it hears the pointer drag's hover and apply
 * events, the platform's drag and drop, and the release of a primed ink over it, and tells its
 * owner which ink to apply. `hover` and `hint` are what it shows meanwhile.
 */
import {
  APPLY_INK_EVENT,
  getActiveInk,
  getActiveInkPointer,
  getActivePrimeInk,
  HOVER_INK_EVENT,
  setInkDragProperty,
  subscribeInkDragState,
  type ApplyInkDetail,
  type HoverInkDetail,
} from './dragState';
import { resolveInkFromTransfer } from './inkTransfer';

export interface InkDropTargetOwner {
  /**
   * Applies a dropped ink; `source` names how it came ("drop", "pointer", "pointer-global", ...),
   * or is undefined for an apply event that named none (a scripted walkthrough).
   */
  apply: (inkId: string, source: string | undefined) => void;
  /** Whether the target itself is the source of the running drag (its release is its own). */
  ownsDrag: () => boolean;
}

export class InkDropTarget {
  /** An ink is held over the target. */
  hover = $state(false);
  /** The target's mark beckons. */
  hint = $state(false);
  readonly #owner: InkDropTargetOwner;

  constructor(owner: InkDropTargetOwner) {
    this.#owner = owner;
  }

  /** Listens for the pointer drag's events on the element and for the drag's end. */
  connect(element: HTMLElement): () => void {
    element.addEventListener(HOVER_INK_EVENT, this.#hoverInk);
    element.addEventListener(APPLY_INK_EVENT, this.#applyInk);
    const stopDragState = subscribeInkDragState((state) => {
      if (!state.active) this.hint = false;
    });
    return () => {
      element.removeEventListener(HOVER_INK_EVENT, this.#hoverInk);
      element.removeEventListener(APPLY_INK_EVENT, this.#applyInk);
      stopDragState();
    };
  }

  #hoverInk = (event: Event): void => {
    event.stopPropagation();
    const detail = (event as CustomEvent<HoverInkDetail>).detail;
    this.hover = !!detail?.active;
    this.hint = !!detail?.active;
  };

  #applyInk = (event: Event): void => {
    event.stopPropagation();
    const detail = (event as CustomEvent<ApplyInkDetail>).detail;
    if (!detail?.inkId) return;
    this.#owner.apply(detail.inkId, detail.source);
    clearDropped();
  };

  readonly dragEnter = (event: DragEvent): void => {
    if (!getActiveInk()) {
      console.debug('[Quorvel] dragenter ignored');
      return;
    }
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    this.hover = true;
    this.hint = true;
  };

  readonly dragOver = (event: DragEvent): void => {
    if (!getActiveInk()) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    this.hover = true;
  };

  readonly dragLeave = (): void => {
    this.hover = false;
    this.hint = false;
  };

  readonly drop = (event: DragEvent): void => {
    const inkId = resolveInkFromTransfer(event.dataTransfer);
    this.hint = false;
    if (!inkId) {
      this.hover = false;
      console.debug('[Quorvel] No ink resolved for drop');
      return;
    }
    event.preventDefault();
    event.stopPropagation();
    this.#owner.apply(inkId, 'drop');
    clearDropped();
  };

  readonly pointerEnter = (event: PointerEvent): void => {
    if (getActiveInk() && pointerMatches(event)) this.hover = true;
  };

  readonly pointerLeave = (event: PointerEvent): void => {
    if (getActiveInk() && pointerMatches(event)) {
      this.hover = false;
      this.hint = false;
    }
  };

  readonly pointerUp = (event: PointerEvent): void => {
    // The target's own drag ends through its source.
    if (this.#owner.ownsDrag()) return;
    if (getActivePrimeInk() && pointerMatches(event)) this.#applyPrimed(event, 'pointer');
  };

  readonly mouseEnter = (): void => {
    if (getActiveInkPointer() === -1) this.hover = true;
  };

  readonly mouseLeave = (): void => {
    if (getActiveInkPointer() === -1) this.hover = false;
  };

  readonly mouseUp = (event: MouseEvent): void => {
    if (getActivePrimeInk() && getActiveInkPointer() === -1) this.#applyPrimed(event, 'mouse');
  };

  /** A release over the target while an ink is primed applies that ink. */
  #applyPrimed(event: Event, source: 'pointer' | 'mouse'): void {
    const primed = getActivePrimeInk();
    if (!primed) return;
    event.preventDefault();
    event.stopPropagation();
    setInkDragProperty('drag', null);
    setInkDragProperty('prime', null);
    this.#owner.apply(primed, source);
    setInkDragProperty('origin', null);
    setInkDragProperty('pointer', null);
  }
}

function pointerMatches(event: PointerEvent): boolean {
  const shared = getActiveInkPointer();
  return shared === null || shared === event.pointerId;
}

/** The drop is taken: the drag state names no drag any more. */
function clearDropped(): void {
  setInkDragProperty('origin', null);
  setInkDragProperty('drag', null);
  setInkDragProperty('prime', null);
  setInkDragProperty('pointer', null);
}
