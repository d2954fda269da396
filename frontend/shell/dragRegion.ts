// Moves the borderless window from the page: a primary press on an element marked as a drag
// region starts a native move, a double click toggles maximisation. The nearest marked
// ancestor decides, so buttons inside a drag region opt out with the value "false".
import type { AppWindow } from './runtime/window';

export const DRAG_REGION_ATTRIBUTE = 'data-quorvel-drag-region';

export function installDragRegions(
  root: Document,
  appWindow: Pick<AppWindow, 'startDragging' | 'internalToggleMaximize'>,
): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const target = event.target instanceof Element ? event.target : null;
    const region = target?.closest(`[${DRAG_REGION_ATTRIBUTE}]`);
    if (!region || region.getAttribute(DRAG_REGION_ATTRIBUTE) === 'false') return;
    event.preventDefault();
    const step =
      event.detail === 2 ? appWindow.internalToggleMaximize() : appWindow.startDragging();
    step.catch((error: unknown) => console.warn('Failed to move window:', error));
  };
  root.addEventListener('mousedown', onMouseDown);
  return () => root.removeEventListener('mousedown', onMouseDown);
}
