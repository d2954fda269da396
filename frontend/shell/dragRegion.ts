// Moves the borderless window from the page: a primary press on an element marked as a drag
// region, then a move of the pointer, starts a native move; a double click toggles
// maximisation. The nearest marked ancestor decides, so buttons inside a drag region opt out
// with the value "false".
import type { AppWindow } from './runtime/window';

export const DRAG_REGION_ATTRIBUTE = 'data-quorvel-drag-region';

/**
 * How far (CSS pixels) the pointer may stray from a press before the window moves. A native move
 * hands the pointer to the window manager, which then takes the release and the next press: a
 * move started by the press alone would swallow the second click of every double click.
 */
export const DRAG_START_DISTANCE = 4;

export function installDragRegions(
  root: Document,
  appWindow: Pick<AppWindow, 'startDragging' | 'internalToggleMaximize'>,
): () => void {
  let press: { x: number; y: number } | null = null;

  const run = (step: Promise<void>) =>
    step.catch((error: unknown) => console.warn('Failed to move window:', error));

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const target = event.target instanceof Element ? event.target : null;
    const region = target?.closest(`[${DRAG_REGION_ATTRIBUTE}]`);
    if (!region || region.getAttribute(DRAG_REGION_ATTRIBUTE) === 'false') return;
    event.preventDefault();
    if (event.detail === 2) {
      press = null;
      run(appWindow.internalToggleMaximize());
      return;
    }
    press = { x: event.screenX, y: event.screenY };
  };

  const onMouseMove = (event: MouseEvent) => {
    if (!press) return;
    if ((event.buttons & 1) === 0) {
      press = null;
      return;
    }
    const distance = Math.hypot(event.screenX - press.x, event.screenY - press.y);
    if (distance <= DRAG_START_DISTANCE) return;
    press = null;
    run(appWindow.startDragging());
  };

  const onMouseUp = (event: MouseEvent) => {
    if (event.button === 0) press = null;
  };

  root.addEventListener('mousedown', onMouseDown);
  root.addEventListener('mousemove', onMouseMove);
  root.addEventListener('mouseup', onMouseUp);
  return () => {
    root.removeEventListener('mousedown', onMouseDown);
    root.removeEventListener('mousemove', onMouseMove);
    root.removeEventListener('mouseup', onMouseUp);
  };
}
