// The ink drag that the "ink" and "filter" walkthroughs play: the droplet follows the pressed
// cursor from A to B, then the ink is dropped on the target element.
import { INKS_BY_ID } from '$ink/inks';
import {
  INK_DROPLET_HEIGHT,
  INK_DROPLET_HOTSPOT,
  INK_DROPLET_OFFSET,
  INK_DROPLET_WIDTH,
  hideInkDroplet,
  moveInkDroplet,
  showInkDroplet,
} from '$ink/droplet';
import { moveMarketingCursor } from './marketingCursor';
import { browserFrames, type FrameClock, type Point } from './glide';
import { sleep } from './waits';

const DRAG_MS = 900;

export function dropletPoint(point: Point): Point {
  return {
    x: point.x - INK_DROPLET_HOTSPOT.x + INK_DROPLET_OFFSET.x,
    y: point.y - INK_DROPLET_HOTSPOT.y + INK_DROPLET_OFFSET.y,
  };
}

export async function playInkDrag(options: {
  from: Point;
  to: Point;
  target: Element;
  detail: Record<string, unknown>;
  firstWaitMs: number;
  inkId?: string;
  frames?: FrameClock;
}): Promise<void> {
  const frames = options.frames ?? browserFrames;
  const color = INKS_BY_ID[options.inkId ?? 'ember']?.swatch ?? '#FF6B6B';
  const start = dropletPoint(options.from);
  showInkDroplet({
    x: start.x,
    y: start.y,
    color,
    width: INK_DROPLET_WIDTH,
    height: INK_DROPLET_HEIGHT,
  });
  await sleep(options.firstWaitMs);
  const t0 = frames.now();
  for (;;) {
    const stamp = await frames.nextFrame();
    const p = Math.min(1, (stamp - t0) / DRAG_MS);
    const e = 1 - (1 - p) ** 3;
    const point = {
      x: options.from.x + (options.to.x - options.from.x) * e,
      y: options.from.y + (options.to.y - options.from.y) * e,
    };
    moveMarketingCursor({ ...point, pressed: true });
    moveInkDroplet({ ...dropletPoint(point), color });
    if (p >= 1) break;
  }
  await sleep(200);
  options.target.dispatchEvent(
    new CustomEvent('quorvel-apply-ink', { detail: options.detail, bubbles: true }),
  );
  hideInkDroplet();
  moveMarketingCursor({ x: options.to.x, y: options.to.y, pressed: false });
}
