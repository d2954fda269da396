import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installDragRegions } from './dragRegion';

const appWindow = {
  startDragging: vi.fn(async () => {}),
  internalToggleMaximize: vi.fn(async () => {}),
};
let stop: () => void;

beforeEach(() => {
  document.body.innerHTML = `
    <header data-quorvel-drag-region="true">
      <div id="left" data-quorvel-drag-region="true"><span id="text">Quorvel</span>
        <nav data-quorvel-drag-region="false"><button id="tab">Tasks</button></nav>
      </div>
    </header>
    <main id="board"></main>`;
  stop = installDragRegions(document, appWindow);
});

afterEach(() => {
  stop();
  vi.clearAllMocks();
});

const press = (id: string, init: MouseEventInit = {}) =>
  document.getElementById(id)!.dispatchEvent(
    new MouseEvent('mousedown', {
      bubbles: true,
      cancelable: true,
      button: 0,
      detail: 1,
      ...init,
    }),
  );

describe('drag regions', () => {
  it('starts a window drag from the region and its plain content', () => {
    press('left');
    press('text');
    expect(appWindow.startDragging).toHaveBeenCalledTimes(2);
  });

  it('toggles maximisation on a double click', () => {
    press('text', { detail: 2 });
    expect(appWindow.internalToggleMaximize).toHaveBeenCalledOnce();
    expect(appWindow.startDragging).not.toHaveBeenCalled();
  });

  it.each([
    ['a control marked out', 'tab', {}],
    ['outside any region', 'board', {}],
    ['the secondary button', 'text', { button: 2 }],
  ])('ignores %s', (_name, id, init) => {
    press(id, init);
    expect(appWindow.startDragging).not.toHaveBeenCalled();
    expect(appWindow.internalToggleMaximize).not.toHaveBeenCalled();
  });

  it('stops when removed', () => {
    stop();
    press('text');
    expect(appWindow.startDragging).not.toHaveBeenCalled();
  });
});
