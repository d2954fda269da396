import { describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import { animateMarketingCursor, easeGlide, glidePoint, type FrameClock } from './glide';
import { marketingCursor } from './marketingCursor';

const A = { x: 100, y: 200 };
const B = { x: 300, y: 200 };

describe('the cursor glide', () => {
  it.each([
    [true, 0, 0],
    [true, 1, 1],
    [false, 0, 0],
    [false, 1, 1],
    [false, 0.5, 0.9375],
  ])('ease with overshoot %s at %d is %d', (overshoot, p, eased) => {
    expect(easeGlide(p, overshoot)).toBeCloseTo(eased, 10);
  });

  it('with overshoot passes beyond the target and comes back', () => {
    const xs = Array.from({ length: 101 }, (_, i) => glidePoint(A, B, i / 100).x);
    expect(Math.max(...xs)).toBeGreaterThan(B.x + 5);
    expect(xs.at(-1)).toBeCloseTo(B.x, 10);
  });

  it('without overshoot never passes the target', () => {
    const xs = Array.from(
      { length: 101 },
      (_, i) => glidePoint(A, B, i / 100, { overshoot: false }).x,
    );
    expect(Math.max(...xs)).toBeLessThanOrEqual(B.x + 1e-9);
  });

  it.each([
    ['rightwards', A, B],
    ['leftwards', B, A],
  ])('a horizontal glide %s with curve 20 bows downwards and ends straight', (_name, from, to) => {
    const middle = glidePoint(from, to, 0.3, { curvePx: 20, overshoot: false });
    expect(middle.y).toBeGreaterThan(from.y + 1);
    const end = glidePoint(from, to, 1, { curvePx: 20, overshoot: false });
    expect(end).toEqual(to);
  });

  it('a straight glide stays on its line', () => {
    const point = glidePoint(A, B, 0.4, { overshoot: false });
    expect(point.y).toBe(A.y);
  });

  it('runs frame by frame and ends exactly on the target, not pressed', async () => {
    let clock = 0;
    const seen: number[] = [];
    const frames: FrameClock = {
      now: () => clock,
      nextFrame: async () => {
        clock += 100;
        seen.push(get(marketingCursor).x);
        return clock;
      },
    };
    await animateMarketingCursor({ from: A, to: { x: 301.5, y: 250 }, durationMs: 450 }, frames);
    expect(get(marketingCursor)).toEqual({ visible: true, x: 301.5, y: 250, pressed: false });
    expect(seen[0]).toBe(A.x);
    expect(seen.length).toBe(5);
  });
});
