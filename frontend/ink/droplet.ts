/**
 * The droplet that follows an ink drag: its store, its shape and the grab point
 * that keeps the spot the user pressed under the pointer.
 */
import { writable, type Readable } from 'svelte/store';

/** A point in page pixels. */
export interface InkPoint {
  x: number;
  y: number;
}

export const INK_DROPLET_WIDTH = 36;
export const INK_DROPLET_HEIGHT = 54;
export const INK_DROPLET_PATH = 'M50 12C36 19 22 40 29 59S53 88 66 81s29-18 23-36S64 12 50 12Z';
export const INK_DROPLET_HOTSPOT: Readonly<InkPoint> = Object.freeze({
  x: INK_DROPLET_WIDTH / 2,
  y: INK_DROPLET_HEIGHT * 0.3,
});
export const INK_DROPLET_OFFSET: Readonly<InkPoint> = Object.freeze({ x: 0, y: 6 });

export interface InkDropletState {
  visible: boolean;
  x: number;
  y: number;
  color: string;
  width: number;
  height: number;
}

export function getInkDropletDefaults(): InkDropletState {
  return {
    visible: false,
    x: -9999,
    y: -9999,
    color: 'var(--accent-color)',
    width: INK_DROPLET_WIDTH,
    height: INK_DROPLET_HEIGHT,
  };
}

const cursor = writable<InkDropletState>(getInkDropletDefaults());
export const inkDropletCursor: Readable<InkDropletState> = { subscribe: cursor.subscribe };

let dropletElement: Element | null = null;

export function showInkDroplet(
  state: Omit<InkDropletState, 'visible'> & { visible?: boolean },
): void {
  cursor.set({ ...getInkDropletDefaults(), ...state, visible: true });
}

export function moveInkDroplet(fields: Partial<InkDropletState>): void {
  cursor.update((current) => ({ ...current, ...fields, visible: true }));
}

export function hideInkDroplet(): void {
  cursor.set(getInkDropletDefaults());
}

/** The board hands in the element that draws the droplet; null unregisters. */
export function registerInkDropletElement(element: Element | null): void {
  dropletElement = element;
}

export function getInkDropletRect(): DOMRect | null {
  return dropletElement ? dropletElement.getBoundingClientRect() : null;
}

// The grab point is shared: one drag runs at a time, palette or card.
let grabPoint: InkPoint = { ...INK_DROPLET_HOTSPOT };

export function getDropletGrabPoint(): InkPoint {
  return { ...grabPoint };
}

export function resetDropletGrabPoint(): void {
  grabPoint = { ...INK_DROPLET_HOTSPOT };
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

interface PressLike {
  clientX?: number;
  clientY?: number;
  offsetX?: number;
  offsetY?: number;
}

/** Where inside a pressed element of the given box the droplet box is held. */
export function computeDropletGrabPoint(
  box: { left: number; top: number; width: number; height: number } | null,
  press: PressLike | null,
): InkPoint {
  if (!box || !(box.width > 0) || !(box.height > 0)) return { ...INK_DROPLET_HOTSPOT };
  const hasOffset =
    press !== null && Number.isFinite(press.offsetX) && Number.isFinite(press.offsetY);
  let offsetX: number;
  let offsetY: number;
  if (hasOffset) {
    offsetX = press!.offsetX as number;
    offsetY = press!.offsetY as number;
  } else {
    offsetX = (press?.clientX ?? box.left + box.width / 2) - box.left;
    offsetY = (press?.clientY ?? box.top + box.height / 2) - box.top;
  }
  offsetX = clamp(offsetX, 0, box.width);
  offsetY = clamp(offsetY, 0, box.height);
  return {
    x: clamp(offsetX + (INK_DROPLET_WIDTH - box.width) / 2, 0, INK_DROPLET_WIDTH),
    y: clamp(offsetY + (INK_DROPLET_HEIGHT - box.height) / 2, 0, INK_DROPLET_HEIGHT),
  };
}

/** Sets the grab point from a press on an element and answers it. */
export function placeDropletGrabPoint(element: Element | null, press: PressLike | null): InkPoint {
  const box = element ? element.getBoundingClientRect() : null;
  grabPoint = computeDropletGrabPoint(box, press);
  return getDropletGrabPoint();
}

/** The droplet box's top-left corner for a pointer at (x, y). */
export function dropletPositionFor(x: number, y: number): InkPoint {
  return {
    x: x - grabPoint.x + INK_DROPLET_OFFSET.x,
    y: y - grabPoint.y + INK_DROPLET_OFFSET.y,
  };
}

function viewportZoom(): number {
  if (typeof window === 'undefined') return 1;
  const scale = window.visualViewport?.scale;
  if (typeof scale === 'number' && scale > 0) return scale;
  const ratio = window.devicePixelRatio;
  return typeof ratio === 'number' && ratio > 0 ? ratio : 1;
}

/**
 * Measures the rendered droplet against the pointer and corrects the grab point.
 * Answers false when the droplet is not rendered yet (try again on the next move).
 */
export function calibrateDropletGrabPoint(pointer: InkPoint): boolean {
  const rect = getInkDropletRect();
  if (!rect) return false;
  let x = pointer.x - rect.left + INK_DROPLET_OFFSET.x;
  let y = pointer.y - rect.top + INK_DROPLET_OFFSET.y;
  const outside =
    x < -0.5 || x > INK_DROPLET_WIDTH + 0.5 || y < -0.5 || y > INK_DROPLET_HEIGHT + 0.5;
  if (outside) {
    const zoom = viewportZoom();
    x /= zoom;
    y /= zoom;
  }
  x = clamp(x, 0, INK_DROPLET_WIDTH);
  y = clamp(y, 0, INK_DROPLET_HEIGHT);
  if (Math.abs(x - grabPoint.x) > 0.5 || Math.abs(y - grabPoint.y) > 0.5) {
    grabPoint = { x, y };
    moveInkDroplet(dropletPositionFor(pointer.x, pointer.y));
  }
  return true;
}
