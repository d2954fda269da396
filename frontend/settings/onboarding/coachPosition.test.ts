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
      name: 'preferred right without room: flipped left, then held inside the window',
      anchor: rect(100, 250, 250, 40),
      placement: 'right',
      want: { left: 12, top: 220, arrowY: 50 },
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
      name: 'the flipped side is not tested again: held inside the window',
      anchor: rect(150, 40, 100, 520),
      placement: 'bottom',
      want: { top: 12, arrowY: 94 },
    },
  ])('$name', ({ anchor, placement, want }) => {
    const got = positionCoachMark(anchor, BUBBLE, placement, W, H);
    expect(got).toMatchObject({ maxWidth: 320, ...want });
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
