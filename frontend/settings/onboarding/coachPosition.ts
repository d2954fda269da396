// Where a coach bubble stands beside its anchor: the preferred side unless it lacks room (then
// the opposite side, untested), held inside the window, with the arrow kept under the anchor.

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
}

export const COACH_MARGIN = 12;
export const COACH_GAP = 16;
export const COACH_MAX_WIDTH = 320;
export const COACH_MIN_WIDTH = 240;
const ARROW_INSET = 14;

/** The position before any anchor was found. */
export const INITIAL_COACH_POSITION: CoachPosition = Object.freeze({
  left: 0,
  top: 0,
  maxWidth: COACH_MAX_WIDTH,
  arrowX: 16,
  arrowY: 0,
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

export function positionCoachMark(
  anchor: CoachRect,
  bubble: Pick<CoachRect, 'width' | 'height'>,
  placement: string | null | undefined,
  viewportWidth: number,
  viewportHeight: number,
): CoachPosition {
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
