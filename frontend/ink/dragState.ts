/**
 * The page-wide ink drag: four window properties that sources and targets share,
 * announced by the window event "quorvel-drag-state", plus the element events and
 * transfer types of every ink drag and drop.
 */
import { hideInkDroplet, type InkPoint } from './droplet';

export const DRAG_STATE_EVENT = 'quorvel-drag-state';
export const HOVER_INK_EVENT = 'quorvel-hover-ink';
export const APPLY_INK_EVENT = 'quorvel-apply-ink';
export const INK_APPLIED_EVENT = 'quorvel:ink-applied';
export const SCRIBBLE_DRAG_START_EVENT = 'quorvel-scribble-drag-start';
export const SCRIBBLE_DRAG_END_EVENT = 'quorvel-scribble-drag-end';
export const SCRIBBLE_PROMOTED_EVENT = 'quorvel-scribble-promoted';

export const SCRIBBLE_TRANSFER_TYPE = 'application/quorvel-scribble';
export const INK_SOURCE_TRANSFER_TYPE = 'application/quorvel-source';
export const TASK_TRANSFER_TYPE = 'application/quorvel-task';
/** Read in this order when an ink is dropped natively; all of them are written by a card drag. */
export const INK_TRANSFER_TYPES: readonly string[] = Object.freeze([
  'application/quorvel-ink',
  'text/quorvel-ink',
  'text/plain',
  'text',
  'text/plain;charset=utf-8',
  'public.utf8-plain-text',
  'public.text',
  'text/quorvel-filter',
]);

export const PALETTE_FILTER_TARGET = 'palette-filter';
/** Pixels a card's ink mark must travel before a press becomes a drag. */
export const INK_DRAG_START_DISTANCE = 6;

export type InkFilter = 'all' | 'none' | (string & {});

export interface InkDragState {
  active: boolean;
  inkId: string | null;
  origin: string | null;
}

export type { InkPoint } from './droplet';

export interface HoverInkDetail {
  active: boolean;
  position: InkPoint;
  inkId: string | null;
}

export interface ApplyInkDetail {
  inkId: string | null;
  source?: string;
  position?: InkPoint;
  origin?: string;
}

export interface InkAppliedDetail {
  taskId: string;
  inkId: string;
  /** The apply event's own source; none when a scripted apply named none. */
  source: string | undefined;
}

export interface ScribbleDragPayload {
  text: string;
  lineIds: string[];
  smartDue?: { isoDate: string | null; cleanedText: string } | null;
}

interface DragWindow {
  __QUORVEL_ACTIVE_INK_DRAG__?: string | null;
  __QUORVEL_ACTIVE_INK_PRIME__?: string | null;
  __QUORVEL_ACTIVE_INK_ORIGIN__?: string | null;
  __QUORVEL_ACTIVE_INK_POINTER__?: number | null;
  __QUORVEL_ACTIVE_SCRIBBLE__?: ScribbleDragPayload | null;
}

export type InkDragProperty = 'drag' | 'prime' | 'origin' | 'pointer';

const PROPERTY_NAMES = {
  drag: '__QUORVEL_ACTIVE_INK_DRAG__',
  prime: '__QUORVEL_ACTIVE_INK_PRIME__',
  origin: '__QUORVEL_ACTIVE_INK_ORIGIN__',
  pointer: '__QUORVEL_ACTIVE_INK_POINTER__',
} as const;

function dragWindow(): (Window & DragWindow) | null {
  return typeof window === 'undefined' ? null : (window as Window & DragWindow);
}

export function getActiveDragInk(): string | null {
  return dragWindow()?.__QUORVEL_ACTIVE_INK_DRAG__ ?? null;
}

export function getActivePrimeInk(): string | null {
  return dragWindow()?.__QUORVEL_ACTIVE_INK_PRIME__ ?? null;
}

export function getActiveInkOrigin(): string | null {
  return dragWindow()?.__QUORVEL_ACTIVE_INK_ORIGIN__ ?? null;
}

export function getActiveInkPointer(): number | null {
  const value = dragWindow()?.__QUORVEL_ACTIVE_INK_POINTER__;
  return typeof value === 'number' ? value : null;
}

/** The ink a target should take: the dragged ink, else the primed one. */
export function getActiveInk(): string | null {
  return getActiveDragInk() ?? getActivePrimeInk();
}

export function getActiveScribble(): ScribbleDragPayload | null {
  return dragWindow()?.__QUORVEL_ACTIVE_SCRIBBLE__ ?? null;
}

export function setActiveScribble(payload: ScribbleDragPayload | null): void {
  const target = dragWindow();
  if (target) target.__QUORVEL_ACTIVE_SCRIBBLE__ = payload;
}

export function readInkDragState(): InkDragState {
  const inkId = getActiveInk();
  return { active: inkId !== null, inkId, origin: getActiveInkOrigin() };
}

export function publishInkDragState(): void {
  const target = dragWindow();
  if (!target) return;
  target.dispatchEvent(
    new CustomEvent<InkDragState>(DRAG_STATE_EVENT, { detail: readInkDragState() }),
  );
}

/** Writes one property without announcing it. */
export function writeInkDragProperty(
  property: InkDragProperty,
  value: string | number | null,
): void {
  const target = dragWindow();
  if (!target) return;
  (target as unknown as Record<string, unknown>)[PROPERTY_NAMES[property]] = value;
}

/** Writes one property and announces the new state. */
export function setInkDragProperty(property: InkDragProperty, value: string | number | null): void {
  writeInkDragProperty(property, value);
  publishInkDragState();
}

/** Clears the four properties, announcing after each write. */
export function clearInkDragPropertiesEach(): void {
  for (const property of ['drag', 'prime', 'pointer', 'origin'] as const) {
    setInkDragProperty(property, null);
  }
}

/** Clears the four properties and announces once. */
export function clearInkDragPropertiesOnce(): void {
  for (const property of ['drag', 'prime', 'pointer', 'origin'] as const) {
    writeInkDragProperty(property, null);
  }
  publishInkDragState();
}

export function clearActiveInkDrag(): void {
  for (const property of ['drag', 'prime', 'pointer', 'origin'] as const) {
    writeInkDragProperty(property, null);
  }
  hideInkDroplet();
  publishInkDragState();
}

// Every subscriber hangs off one window listener: a list subscribes once per card.
const dragStateListeners = new Set<(state: InkDragState) => void>();
let stopWindowListener: (() => void) | null = null;

function listenOnWindow(target: Window): () => void {
  const handler = (event: Event) => {
    const detail = (event as CustomEvent<InkDragState | null>).detail;
    const state = detail ?? readInkDragState();
    // As with the platform's own listeners, one removed during the call is not called.
    for (const listener of [...dragStateListeners]) {
      if (dragStateListeners.has(listener)) listener(state);
    }
  };
  target.addEventListener(DRAG_STATE_EVENT, handler);
  return () => target.removeEventListener(DRAG_STATE_EVENT, handler);
}

/** Calls the listener with every announced state, and once now with the current one. */
export function subscribeInkDragState(listener: (state: InkDragState) => void): () => void {
  const target = dragWindow();
  if (!target) return () => {};
  // A listener added twice still counts once per subscription.
  const own = (state: InkDragState) => listener(state);
  dragStateListeners.add(own);
  stopWindowListener ??= listenOnWindow(target);
  // Only the new subscriber needs the current state: announcing it to every subscriber would
  // make a list of n cards do n * n calls while it mounts.
  listener(readInkDragState());
  return () => {
    if (!dragStateListeners.delete(own)) return;
    if (dragStateListeners.size === 0) {
      stopWindowListener?.();
      stopWindowListener = null;
    }
  };
}

/** The drop target an element stands in: nearest "data-ink-target", else nearest "data-task-id". */
export function findInkTarget(element: Element | null | undefined): HTMLElement | null {
  if (!element || typeof element.closest !== 'function') return null;
  return (
    (element.closest('[data-ink-target]') as HTMLElement | null) ??
    (element.closest('[data-task-id]') as HTMLElement | null)
  );
}

/** The target under a point, looking through every element stacked there, topmost first. */
export function findInkTargetAt(x: number, y: number): HTMLElement | null {
  if (typeof document === 'undefined') return null;
  const stack =
    typeof document.elementsFromPoint === 'function'
      ? document.elementsFromPoint(x, y)
      : [document.elementFromPoint?.(x, y)].filter((item): item is Element => !!item);
  for (const element of stack) {
    const target = findInkTarget(element);
    if (target) return target;
  }
  return null;
}

export function dispatchHoverInk(target: Element, detail: HoverInkDetail): void {
  target.dispatchEvent(new CustomEvent<HoverInkDetail>(HOVER_INK_EVENT, { detail, bubbles: true }));
}

export function dispatchApplyInk(target: Element, detail: ApplyInkDetail): void {
  target.dispatchEvent(new CustomEvent<ApplyInkDetail>(APPLY_INK_EVENT, { detail, bubbles: true }));
}

/** True for an element inside anything marked as a drop target. */
export function isInsideInkTarget(element: Element | null | undefined): boolean {
  return (
    !!element && typeof element.closest === 'function' && !!element.closest('[data-ink-target]')
  );
}
