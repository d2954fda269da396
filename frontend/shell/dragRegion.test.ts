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

const fire = (id: string, type: string, init: MouseEventInit = {}) =>
  document
    .getElementById(id)!
    .dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...init }));
const press = (id: string, init: MouseEventInit = {}) =>
  fire(id, 'mousedown', { detail: 1, buttons: 1, screenX: 100, screenY: 20, ...init });
const moveTo = (id: string, screenX: number, screenY: number, buttons = 1) =>
  fire(id, 'mousemove', { buttons, screenX, screenY });

describe('drag regions', () => {
  it('starts a window drag once the pointer moves away from a press on the region', () => {
    press('left');
    moveTo('left', 102, 22);
    expect(appWindow.startDragging).not.toHaveBeenCalled();
    moveTo('board', 108, 20);
    expect(appWindow.startDragging).toHaveBeenCalledOnce();
    // One press, one move.
    moveTo('board', 140, 40);
    expect(appWindow.startDragging).toHaveBeenCalledOnce();
    press('text');
    moveTo('text', 100, 30);
    expect(appWindow.startDragging).toHaveBeenCalledTimes(2);
  });

  it('leaves the pointer to the page on a press alone, so a double click reaches it', () => {
    press('text');
    fire('text', 'mouseup');
    press('text', { detail: 2 });
    fire('text', 'mouseup');
    expect(appWindow.internalToggleMaximize).toHaveBeenCalledOnce();
    expect(appWindow.startDragging).not.toHaveBeenCalled();
  });

  it.each([
    ['after the release', () => fire('text', 'mouseup')],
    ['once the button is up without a release seen', () => moveTo('text', 100, 20, 0)],
  ])('moves nothing on a move %s', (_name, end) => {
    press('text');
    end();
    moveTo('text', 140, 40);
    expect(appWindow.startDragging).not.toHaveBeenCalled();
  });

  it.each<[string, string, MouseEventInit]>([
    ['a control marked out', 'tab', {}],
    ['outside any region', 'board', {}],
    ['the secondary button', 'text', { button: 2, buttons: 2 }],
  ])('ignores %s', (_name, id, init) => {
    press(id, init);
    moveTo(id, 140, 40, init.buttons ?? 1);
    press(id, { ...init, detail: 2 });
    expect(appWindow.startDragging).not.toHaveBeenCalled();
    expect(appWindow.internalToggleMaximize).not.toHaveBeenCalled();
  });

  it('stops when removed', () => {
    stop();
    press('text');
    moveTo('text', 140, 40);
    press('text', { detail: 2 });
    expect(appWindow.startDragging).not.toHaveBeenCalled();
    expect(appWindow.internalToggleMaximize).not.toHaveBeenCalled();
  });
});
