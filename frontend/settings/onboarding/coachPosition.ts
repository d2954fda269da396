// Where a coach bubble stands beside its anchor: the preferred side unless it lacks room (then
// the opposite side), held inside the window, with the arrow kept under the anchor. A bubble
// there that would cover its anchor or what the step needs beside it (a menu, a card) moves to
// the nearest place that covers none of them, or else the one that covers the least.

export type CoachPlacement = 'top' | 'bottom' | 'left' | 'right';

export interface CoachRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

export interface CoachPosition {
  left: number;
  top: number;
  maxWidth: number;
  arrowX: number;
  arrowY: number;
  /** The arrow shows only on an edge that faces the anchor from close by. */
  arrowShown: boolean;
}

export const COACH_MARGIN = 12;
export const COACH_GAP = 16;
export const COACH_MAX_WIDTH = 320;
export const COACH_MIN_WIDTH = 240;
const ARROW_INSET = 14;
/** Farther than this from its anchor, an arrow would seem to point at whatever lies between. */
const ARROW_REACH = 2 * COACH_GAP;
const SIDES: readonly CoachPlacement[] = ['top', 'bottom', 'left', 'right'];
const OPPOSITE: Record<CoachPlacement, CoachPlacement> = {
  top: 'bottom',
  bottom: 'top',
  left: 'right',
  right: 'left',
};

/** The position before any anchor was found. */
export const INITIAL_COACH_POSITION: CoachPosition = Object.freeze({
  left: 0,
  top: 0,
  maxWidth: COACH_MAX_WIDTH,
  arrowX: 16,
  arrowY: 0,
  arrowShown: true,
});

/** Lower bound first, then the upper one, so a range too small yields the upper bound. */
function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

export function chooseCoachSide(
  placement: string | null | undefined,
  anchor: CoachRect,
  bubble: Pick<CoachRect, 'width' | 'height'>,
  viewportWidth: number,
  viewportHeight: number,
): CoachPlacement {
  const above = anchor.top - COACH_MARGIN;
  const below = viewportHeight - anchor.bottom - COACH_MARGIN;
  const onLeft = anchor.left - COACH_MARGIN;
  const onRight = viewportWidth - anchor.right - COACH_MARGIN;
  switch (placement) {
    case 'top':
      return above < bubble.height + COACH_GAP ? 'bottom' : 'top';
    case 'left':
      return onLeft < bubble.width + COACH_GAP ? 'right' : 'left';
    case 'right':
      return onRight < bubble.width + COACH_GAP ? 'left' : 'right';
    default:
      return below < bubble.height + COACH_GAP ? 'top' : 'bottom';
  }
}

type Size = Pick<CoachRect, 'width' | 'height'>;

function asSide(placement: string | null | undefined): CoachPlacement {
  return placement === 'top' || placement === 'left' || placement === 'right'
    ? placement
    : 'bottom';
}

/** The bubble's corner on `side` of `reference`, centred on the anchor the other way. */
function besideRect(
  side: CoachPlacement,
  reference: CoachRect,
  anchor: CoachRect,
  bubble: Size,
): { left: number; top: number } {
  const centreX = anchor.left + anchor.width / 2;
  const centreY = anchor.top + anchor.height / 2;
  switch (side) {
    case 'top':
      return { left: centreX - bubble.width / 2, top: reference.top - bubble.height - COACH_GAP };
    case 'left':
      return { left: reference.left - bubble.width - COACH_GAP, top: centreY - bubble.height / 2 };
    case 'right':
      return { left: reference.right + COACH_GAP, top: centreY - bubble.height / 2 };
    default:
      return { left: centreX - bubble.width / 2, top: reference.bottom + COACH_GAP };
  }
}

function held(
  corner: { left: number; top: number },
  bubble: Size,
  viewportWidth: number,
  viewportHeight: number,
): { left: number; top: number } {
  return {
    left: clamp(corner.left, COACH_MARGIN, viewportWidth - bubble.width - COACH_MARGIN),
    top: clamp(corner.top, COACH_MARGIN, viewportHeight - bubble.height - COACH_MARGIN),
  };
}

function overlap(
  corner: { left: number; top: number },
  bubble: Size,
  rect: CoachRect,
  slack = 0,
): number {
  const width =
    Math.min(corner.left + bubble.width, rect.right + slack) -
    Math.max(corner.left, rect.left - slack);
  const height =
    Math.min(corner.top + bubble.height, rect.bottom + slack) -
    Math.max(corner.top, rect.top - slack);
  return width > 0 && height > 0 ? width * height : 0;
}

/** The arrow on the edge that faces the anchor, or none when the bubble is not beside it. */
function arrowFor(
  corner: { left: number; top: number },
  bubble: Size,
  anchor: CoachRect,
): Pick<CoachPosition, 'arrowX' | 'arrowY' | 'arrowShown'> {
  const right = corner.left + bubble.width;
  const bottom = corner.top + bubble.height;
  const alongX = () =>
    clamp(anchor.left + anchor.width / 2 - corner.left, ARROW_INSET, bubble.width - ARROW_INSET);
  const alongY = () =>
    clamp(anchor.top + anchor.height / 2 - corner.top, ARROW_INSET, bubble.height - ARROW_INSET);
  if (bottom <= anchor.top) {
    return {
      arrowX: alongX(),
      arrowY: bubble.height - 6,
      arrowShown: anchor.top - bottom <= ARROW_REACH,
    };
  }
  if (corner.top >= anchor.bottom) {
    return { arrowX: alongX(), arrowY: -6, arrowShown: corner.top - anchor.bottom <= ARROW_REACH };
  }
  if (right <= anchor.left) {
    return {
      arrowX: bubble.width,
      arrowY: alongY(),
      arrowShown: anchor.left - right <= ARROW_REACH,
    };
  }
  if (corner.left >= anchor.right) {
    return { arrowX: 0, arrowY: alongY(), arrowShown: corner.left - anchor.right <= ARROW_REACH };
  }
  return { arrowX: alongX(), arrowY: -6, arrowShown: false };
}

/** How far the bubble stands from the anchor (0 when they touch or overlap). */
function distance(corner: { left: number; top: number }, bubble: Size, anchor: CoachRect): number {
  const dx = Math.max(anchor.left - (corner.left + bubble.width), corner.left - anchor.right, 0);
  const dy = Math.max(anchor.top - (corner.top + bubble.height), corner.top - anchor.bottom, 0);
  return Math.hypot(dx, dy);
}

/**
 * The bubble's place. `keepClear` lists what must stay visible and clickable: by default the
 * anchor alone; a step adds what it needs beside its anchor (its open menu, the card to drop
 * on), or leaves the anchor out when it fills the view (a text area the user writes in).
 */
export function positionCoachMark(
  anchor: CoachRect,
  bubble: Size,
  placement: string | null | undefined,
  viewportWidth: number,
  viewportHeight: number,
  keepClear: readonly CoachRect[] = [anchor],
): CoachPosition {
  const plain = sideBySide(anchor, bubble, placement, viewportWidth, viewportHeight);
  const covered = (corner: { left: number; top: number }, slack = 0) =>
    keepClear.reduce((sum, rect) => sum + overlap(corner, bubble, rect, slack), 0);
  // A little air around what stays clear, so the bubble does not sit flush against it.
  const clear = (corner: { left: number; top: number }) => covered(corner, COACH_GAP / 2) === 0;
  if (clear(plain)) return { ...plain, arrowShown: overlap(plain, bubble, anchor) === 0 };

  // Beside the anchor and beside each thing to keep clear, preferred side first.
  const preferred = asSide(placement);
  const sides = [
    preferred,
    OPPOSITE[preferred],
    ...SIDES.filter((side) => side !== preferred && side !== OPPOSITE[preferred]),
  ];
  const candidates = [plain as { left: number; top: number }];
  for (const reference of [anchor, ...keepClear]) {
    for (const side of sides) {
      candidates.push(
        held(besideRect(side, reference, anchor, bubble), bubble, viewportWidth, viewportHeight),
      );
    }
  }
  const free = candidates.filter(clear);
  // Nearest the anchor; among places as near (a text area it lies on), nearest the work.
  const nearness = (corner: { left: number; top: number }) => [
    distance(corner, bubble, anchor),
    Math.min(...keepClear.map((rect) => distance(corner, bubble, rect))),
  ];
  const nearer = (a: number[], b: number[]) => a[0] < b[0] || (a[0] === b[0] && a[1] < b[1]);
  const best = free.length
    ? free.reduce((a, b) => (nearer(nearness(b), nearness(a)) ? b : a))
    : candidates.reduce((a, b) => (covered(b) < covered(a) ? b : a));
  return {
    left: best.left,
    top: best.top,
    maxWidth: plain.maxWidth,
    ...arrowFor(best, bubble, anchor),
  };
}

/** The place beside the anchor alone: the preferred side, or its opposite without room. */
function sideBySide(
  anchor: CoachRect,
  bubble: Size,
  placement: string | null | undefined,
  viewportWidth: number,
  viewportHeight: number,
): Omit<CoachPosition, 'arrowShown'> {
  const maxWidth = clamp(
    Math.min(COACH_MAX_WIDTH, viewportWidth - 2 * COACH_MARGIN),
    COACH_MIN_WIDTH,
    COACH_MAX_WIDTH,
  );
  const side = chooseCoachSide(placement, anchor, bubble, viewportWidth, viewportHeight);
  const centreX = anchor.left + anchor.width / 2;
  const centreY = anchor.top + anchor.height / 2;
  let left: number;
  let top: number;
  let arrowY: number;
  switch (side) {
    case 'top':
      left = centreX - bubble.width / 2;
      top = anchor.top - bubble.height - COACH_GAP;
      arrowY = bubble.height - 6;
      break;
    case 'left':
      left = anchor.left - bubble.width - COACH_GAP;
      top = centreY - bubble.height / 2;
      arrowY = bubble.height / 2;
      break;
    case 'right':
      left = anchor.right + COACH_GAP;
      top = centreY - bubble.height / 2;
      arrowY = bubble.height / 2;
      break;
    default:
      left = centreX - bubble.width / 2;
      top = anchor.bottom + COACH_GAP;
      arrowY = -6;
  }
  left = clamp(left, COACH_MARGIN, viewportWidth - bubble.width - COACH_MARGIN);
  top = clamp(top, COACH_MARGIN, viewportHeight - bubble.height - COACH_MARGIN);
  let arrowX: number;
  if (side === 'top' || side === 'bottom') {
    arrowX = clamp(centreX - left, ARROW_INSET, bubble.width - ARROW_INSET);
  } else {
    // The arrow sits on the facing edge, level with the bubble's middle.
    arrowX = side === 'left' ? bubble.width : 0;
  }
  return { left, top, maxWidth, arrowX, arrowY };
}
