// The cursor's glide between two points: an eased quadratic curve whose bend fades out, with
// an optional overshoot that runs past the target and settles back.
import { moveMarketingCursor, showMarketingCursor } from './marketingCursor';

export interface Point {
  x: number;
  y: number;
}

export interface GlideOptions {
  from: Point;
  to: Point;
  durationMs?: number;
  curvePx?: number;
  overshoot?: boolean;
}

const BACK = 1.70158;

/** Progress p (0..1) eased: back-out with overshoot, quartic ease-out without. */
export function easeGlide(p: number, overshoot: boolean): number {
  if (overshoot) return 1 + (BACK + 1) * (p - 1) ** 3 + BACK * (p - 1) ** 2;
  return 1 - (1 - p) ** 4;
}

/** The cursor's point at progress p of a glide. */
export function glidePoint(
  from: Point,
  to: Point,
  p: number,
  options: { curvePx?: number; overshoot?: boolean } = {},
): Point {
  const clamped = Math.min(1, Math.max(0, p));
  const b = easeGlide(clamped, options.overshoot ?? true);
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const length = Math.max(1, Math.hypot(dx, dy));
  const bend = (options.curvePx ?? 0) * (dx >= 0 ? 1 : -1) * (1 - clamped);
  const control = {
    x: (from.x + to.x) / 2 + bend * (-dy / length),
    y: (from.y + to.y) / 2 + bend * (dx / length),
  };
  const a = (1 - b) ** 2;
  const c = 2 * (1 - b) * b;
  const d = b ** 2;
  return {
    x: a * from.x + c * control.x + d * to.x,
    y: a * from.y + c * control.y + d * to.y,
  };
}

export interface FrameClock {
  now(): number;
  nextFrame(): Promise<number>;
}

export const browserFrames: FrameClock = {
  now: () => performance.now(),
  nextFrame: () => new Promise((resolve) => requestAnimationFrame(resolve)),
};

export async function animateMarketingCursor(
  options: GlideOptions,
  frames: FrameClock = browserFrames,
): Promise<void> {
  const duration = options.durationMs ?? 800;
  const t0 = frames.now();
  showMarketingCursor({ x: options.from.x, y: options.from.y, pressed: false });
  for (;;) {
    const stamp = await frames.nextFrame();
    const elapsed = stamp - t0;
    const p = Math.min(1, Math.max(0, elapsed / duration));
    if (p >= 1 && elapsed > duration) {
      moveMarketingCursor({ x: options.to.x, y: options.to.y, pressed: false });
      return;
    }
    const point = glidePoint(options.from, options.to, p, options);
    moveMarketingCursor({ x: point.x, y: point.y, pressed: false });
  }
}
