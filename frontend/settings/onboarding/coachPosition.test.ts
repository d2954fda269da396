import { describe, expect, it } from 'vitest';
import { positionCoachMark, type CoachRect } from './coachPosition';

function rect(left: number, top: number, width: number, height: number): CoachRect {
  return { left, top, width, height, right: left + width, bottom: top + height };
}

const W = 400;
const H = 600;
const BUBBLE = { width: 200, height: 100 };

describe('positionCoachMark', () => {
  it.each([
    {
      name: 'below an anchor with room',
      anchor: rect(150, 100, 100, 40),
      placement: 'bottom',
      want: { left: 100, top: 156, arrowX: 100, arrowY: -6 },
    },
    {
      name: 'above an anchor with room',
      anchor: rect(150, 300, 100, 40),
      placement: 'top',
      want: { left: 100, top: 184, arrowX: 100, arrowY: 94 },
    },
    {
      name: 'preferred below an anchor at the bottom: flipped above',
      anchor: rect(150, 540, 100, 40),
      placement: 'bottom',
      want: { left: 100, top: 424, arrowY: 94 },
    },
    {
      name: 'preferred above an anchor at the top: flipped below',
      anchor: rect(150, 20, 100, 30),
      placement: 'top',
      want: { left: 100, top: 66, arrowY: -6 },
    },
    {
      name: 'an unknown placement counts as bottom',
      anchor: rect(150, 100, 100, 40),
      placement: 'diagonal',
      want: { top: 156, arrowY: -6 },
    },
    {
      name: 'left of an anchor with room',
      anchor: rect(300, 250, 60, 40),
      placement: 'left',
      want: { left: 84, top: 220, arrowY: 50 },
    },
    {
      name: 'preferred left without room: flipped right',
      anchor: rect(20, 250, 60, 40),
      placement: 'left',
      want: { left: 96, top: 220, arrowY: 50 },
    },
    {
      // Held inside the window on the left it would cover the anchor: above it instead.
      name: 'preferred right, no room on either side: above the anchor',
      anchor: rect(100, 250, 250, 40),
      placement: 'right',
      want: { left: 125, top: 134, arrowX: 100, arrowY: 94, arrowShown: true },
    },
    {
      name: 'an anchor at the left edge: bubble 12 px in, arrow under the anchor centre',
      anchor: rect(0, 100, 60, 30),
      placement: 'bottom',
      want: { left: 12, top: 146, arrowX: 18 },
    },
    {
      name: 'an anchor in the corner: the arrow stays 14 px from the bubble edge',
      anchor: rect(0, 100, 10, 30),
      placement: 'bottom',
      want: { left: 12, arrowX: 14 },
    },
    {
      name: 'an anchor at the right edge: the arrow stays 14 px from the far edge',
      anchor: rect(394, 100, 6, 30),
      placement: 'bottom',
      want: { left: 188, arrowX: 186 },
    },
    {
      name: 'an anchor taller than the window: covered as little as can be, without an arrow',
      anchor: rect(150, 40, 100, 520),
      placement: 'bottom',
      want: { left: 12, top: 250, arrowShown: false },
    },
  ])('$name', ({ anchor, placement, want }) => {
    const got = positionCoachMark(anchor, BUBBLE, placement, W, H);
    expect(got).toMatchObject({ maxWidth: 320, ...want });
  });

  // A bubble as wide as a 400 px window allows, beside what a step must keep visible.
  const WIDE = { width: 320, height: 135 };
  it.each([
    {
      name: 'the composer’s open "#" menu: above the menu, the arrow hidden so far away',
      anchor: rect(12, 475, 376, 44),
      keepClear: [rect(12, 475, 376, 44), rect(200, 340, 188, 130)],
      placement: 'top',
      height: 530,
      want: { left: 40, top: 189, arrowShown: false },
    },
    {
      name: 'the first ink with the palette and the new card: above the card',
      anchor: rect(120, 440, 30, 30),
      keepClear: [rect(110, 432, 180, 46), rect(12, 270, 376, 76)],
      placement: 'top',
      height: 530,
      want: { left: 12, top: 119, arrowShown: false },
    },
    {
      name: 'the theme pills 400 px wide, no room at the sides: just above them',
      anchor: rect(28, 440, 344, 110),
      keepClear: [rect(28, 440, 344, 110)],
      placement: 'left',
      height: 600,
      want: { left: 40, top: 289, arrowX: 160, arrowY: 129, arrowShown: true },
    },
    {
      name: 'a text area filling the view: only its text stays clear',
      anchor: rect(0, 90, 400, 510),
      keepClear: [rect(16, 100, 300, 24)],
      placement: 'top',
      height: 600,
      want: { left: 40, top: 453, arrowShown: false },
    },
  ])('$name', ({ anchor, keepClear, placement, height, want }) => {
    const got = positionCoachMark(anchor, WIDE, placement, W, height, keepClear);
    expect(got).toMatchObject(want);
    const bubble = rect(got.left, got.top, WIDE.width, WIDE.height);
    for (const clear of keepClear) {
      const apart =
        bubble.right <= clear.left ||
        clear.right <= bubble.left ||
        bubble.bottom <= clear.top ||
        clear.bottom <= bubble.top;
      expect(apart).toBe(true);
    }
  });

  it.each([
    { width: 250, maxWidth: 240 },
    { width: 300, maxWidth: 276 },
    { width: 400, maxWidth: 320 },
    { width: 1200, maxWidth: 320 },
  ])('a window $width px wide allows $maxWidth px', ({ width, maxWidth }) => {
    expect(positionCoachMark(rect(10, 10, 20, 20), BUBBLE, 'bottom', width, H).maxWidth).toBe(
      maxWidth,
    );
  });

  it('lets the upper bound win in a window smaller than the bubble', () => {
    const got = positionCoachMark(rect(10, 10, 20, 20), { width: 300, height: 20 }, 'top', 250, 40);
    expect(got.left).toBe(250 - 300 - 12);
    expect(got.top).toBe(40 - 20 - 12);
  });

  it('keeps a narrow bubble’s arrow at its far bound', () => {
    const got = positionCoachMark(
      rect(100, 100, 40, 20),
      { width: 20, height: 10 },
      'bottom',
      W,
      H,
    );
    expect(got.arrowX).toBe(6);
  });
});
