import { describe, expect, it } from 'vitest';
import { placeInside } from './placement';

const WINDOW = { width: 400, height: 600 };
const MENU = { width: 210, height: 130 };

describe('placeInside', () => {
  it.each([
    ['fits below and right of the point', { x: 40, y: 60 }, { left: 40, top: 60 }],
    ['flips left at the right edge', { x: 384, y: 60 }, { left: 174, top: 60 }],
    ['flips up at the bottom edge', { x: 40, y: 560 }, { left: 40, top: 430 }],
    ['flips both ways in the bottom right corner', { x: 396, y: 596 }, { left: 186, top: 466 }],
    ['keeps the margin to the right edge exactly', { x: 182, y: 0 }, { left: 182, top: 0 }],
    [
      'shifts against the far edge when neither side has room',
      { x: 200, y: 60 },
      {
        left: 182,
        top: 60,
      },
    ],
  ])('%s', (_name, anchor, expected) => {
    expect(placeInside(anchor, MENU, WINDOW)).toEqual(expected);
  });

  it('starts a box wider than the window at the margin', () => {
    expect(placeInside({ x: 100, y: 10 }, { width: 500, height: 20 }, WINDOW)).toEqual({
      left: 8,
      top: 10,
    });
  });
});
