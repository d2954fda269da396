import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { get } from 'svelte/store';
import { inkDropletCursor, resetDropletGrabPoint } from './droplet';
import {
  APPLY_INK_EVENT,
  clearActiveInkDrag,
  HOVER_INK_EVENT,
  readInkDragState,
  type ApplyInkDetail,
  type HoverInkDetail,
} from './dragState';
import { PointerInkDrag, pressBecomesDrag } from './pointerInkDrag';

function pointer(type: string, x: number, y: number, pointerId = 1): PointerEvent {
  const event = new MouseEvent(type, { clientX: x, clientY: y, bubbles: true });
  Object.defineProperty(event, 'pointerId', { value: pointerId });
  return event as PointerEvent;
}

// A card-like source and a target; jsdom lays nothing out, so the target stands under x ≥ 100.
let source: HTMLElement;
let target: HTMLElement;
let heard: { type: string; detail: HoverInkDetail | ApplyInkDetail }[];

beforeEach(() => {
  document.body.innerHTML = `<button id="mark"></button><article data-task-id="t2"></article>`;
  source = document.getElementById('mark')!;
  target = document.querySelector('article')!;
  heard = [];
  for (const type of [HOVER_INK_EVENT, APPLY_INK_EVENT]) {
    target.addEventListener(type, (event) =>
      heard.push({ type, detail: (event as CustomEvent).detail }),
    );
  }
  document.elementsFromPoint = (x: number) => (x >= 100 ? [target] : [document.body]);
  vi.stubGlobal('requestAnimationFrame', () => 0);
});

afterEach(() => {
  clearActiveInkDrag();
  resetDropletGrabPoint();
  vi.unstubAllGlobals();
});

function cardDrag(changes: (string | null)[] = []): PointerInkDrag {
  return new PointerInkDrag({
    origin: () => 'task:t1',
    applySource: 'pointer-task',
    startDistance: 6,
    colorOf: () => '#123456',
    onDragChange: (inkId) => changes.push(inkId),
  });
}

describe('pointer ink drag', () => {
  test.each([
    ['short of the distance', { x: 3, y: 4 }, false],
    ['exactly the distance', { x: 6, y: 0 }, true],
    ['beyond it on a slant', { x: 5, y: 5 }, true],
  ])('a press moved %s', (_name, at, expected) => {
    expect(pressBecomesDrag({ x: 0, y: 0 }, at, 6)).toBe(expected);
  });

  test('a press that never travels far enough drags nothing and applies nothing', () => {
    const changes: (string | null)[] = [];
    const drag = cardDrag(changes);
    drag.press(source, pointer('pointerdown', 10, 10), 'sky');
    window.dispatchEvent(pointer('pointermove', 13, 12));
    expect(drag.inkId).toBeNull();
    expect(readInkDragState().active).toBe(false);
    expect(drag.release(pointer('pointerup', 13, 12))).toBe(false);
    expect(drag.active).toBe(false);
    expect(changes).toEqual([]);
    expect(heard).toEqual([]);
  });

  test('a drag names itself, hovers the target under it and applies the ink there', () => {
    const changes: (string | null)[] = [];
    const drag = cardDrag(changes);
    drag.press(source, pointer('pointerdown', 10, 10), 'sky');
    window.dispatchEvent(pointer('pointermove', 30, 10));
    expect(readInkDragState()).toEqual({ active: true, inkId: 'sky', origin: 'task:t1' });
    expect(get(inkDropletCursor)).toMatchObject({ visible: true, color: '#123456' });
    window.dispatchEvent(pointer('pointermove', 120, 10));
    window.dispatchEvent(pointer('pointerup', 120, 10));
    expect(heard).toEqual([
      {
        type: HOVER_INK_EVENT,
        detail: { active: true, position: { x: 120, y: 10 }, inkId: 'sky' },
      },
      {
        type: APPLY_INK_EVENT,
        detail: {
          inkId: 'sky',
          source: 'pointer-task',
          origin: 'task:t1',
          position: { x: 120, y: 10 },
        },
      },
      {
        type: HOVER_INK_EVENT,
        detail: { active: false, position: { x: 0, y: 0 }, inkId: null },
      },
    ]);
    expect(changes).toEqual(['sky', null]);
    expect(readInkDragState().active).toBe(false);
    expect(get(inkDropletCursor).visible).toBe(false);
  });

  test('another pointer neither moves nor ends the drag; a cancel ends it without applying', () => {
    const drag = new PointerInkDrag({
      origin: () => 'palette',
      applySource: 'pointer-global',
      startDistance: 0,
      colorOf: () => '#123456',
    });
    drag.press(source, pointer('pointerdown', 10, 10), 'ember');
    expect(drag.inkId).toBe('ember');
    window.dispatchEvent(pointer('pointerup', 120, 10, 2));
    expect(drag.inkId).toBe('ember');
    window.dispatchEvent(pointer('pointercancel', 120, 10));
    expect(drag.active).toBe(false);
    expect(heard.filter((entry) => entry.type === APPLY_INK_EVENT)).toEqual([]);
    expect(readInkDragState().active).toBe(false);
    expect(get(inkDropletCursor).visible).toBe(false);
  });
});
