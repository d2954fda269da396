// Where a menu or popover opened at a point is drawn so that it lies wholly inside the window.

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** The gap kept between a placed box and the window's edges. */
export const WINDOW_MARGIN = 8;

function placeOnAxis(at: number, length: number, room: number, margin: number): number {
  if (at + length <= room - margin) return at;
  if (at - length >= margin) return at - length;
  return Math.max(margin, room - margin - length);
}

/**
 * The top-left corner for a box of `size` opened at `anchor` inside `bounds` (both from the
 * window's top-left corner): below and right of the anchor where it fits, else flipped to the
 * anchor's other side, else shifted against the far edge. A box larger than the bounds starts at
 * the margin.
 */
export function placeInside(
  anchor: Point,
  size: Size,
  bounds: Size,
  margin = WINDOW_MARGIN,
): { left: number; top: number } {
  return {
    left: placeOnAxis(anchor.x, size.width, bounds.width, margin),
    top: placeOnAxis(anchor.y, size.height, bounds.height, margin),
  };
}
