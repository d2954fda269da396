import { afterEach, describe, expect, it, vi } from 'vitest';
import { closeOnBackdropKey, modalDialog } from './modalDialog';

/** A page with a button behind, and a dialog built from `html` holding a dialog element. */
function page(html = '<button id="first">First</button><button id="last">Last</button>') {
  document.body.innerHTML = `
    <button id="opener">Open</button>
    <button id="behind">Behind</button>
    <div id="layer"><div id="dialog" role="dialog">${html}</div></div>`;
  const get = (id: string) => document.getElementById(id) as HTMLElement;
  return { get, layer: get('layer'), dialog: get('dialog') };
}

function key(target: EventTarget, init: KeyboardEventInit): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

const settle = () => new Promise<void>((done) => setTimeout(done));
const active = () => document.activeElement?.id;

const opened: { destroy?: () => void }[] = [];
function open(root: HTMLElement, options: Parameters<typeof modalDialog>[1] = {}) {
  const handle = modalDialog(root, options);
  opened.push(handle);
  return handle;
}

afterEach(() => {
  for (const handle of opened.splice(0)) handle.destroy?.();
  document.body.innerHTML = '';
});

describe('modal dialog', () => {
  it('takes the focus in, and gives it back to its opener when it goes', async () => {
    const { get, layer, dialog } = page();
    get('opener').focus();
    const handle = open(layer);
    await settle();
    expect(document.activeElement).toBe(dialog);
    expect(dialog.tabIndex).toBe(-1);
    handle.destroy?.();
    expect(active()).toBe('opener');
  });

  it('goes back to its opener when its contents took the focus before it was set up', async () => {
    const { get, layer } = page();
    get('opener').focus();
    get('first').focus();
    const handle = open(layer);
    await settle();
    expect(active()).toBe('first');
    handle.destroy?.();
    expect(active()).toBe('opener');
  });

  it('puts the focus where the dialog asks', async () => {
    const { get, layer } = page();
    open(layer, { initialFocus: () => get('last') });
    await settle();
    expect(active()).toBe('last');
  });

  it('wraps Tab and Shift+Tab at its ends', async () => {
    const { get, layer } = page();
    open(layer);
    await settle();
    get('last').focus();
    expect(key(get('last'), { key: 'Tab' }).defaultPrevented).toBe(true);
    expect(active()).toBe('first');
    expect(key(get('first'), { key: 'Tab', shiftKey: true }).defaultPrevented).toBe(true);
    expect(active()).toBe('last');
    // Between the ends the browser moves the focus itself.
    get('first').focus();
    expect(key(get('first'), { key: 'Tab' }).defaultPrevented).toBe(false);
  });

  it('brings the focus back when something behind takes it', async () => {
    const { get, layer } = page();
    open(layer);
    await settle();
    get('last').focus();
    get('behind').focus();
    expect(active()).toBe('last');
  });

  it('runs Escape as its own action and keeps every key from the page behind', async () => {
    const { get, layer } = page();
    const onEscape = vi.fn();
    const heard = vi.fn();
    window.addEventListener('keydown', heard);
    open(layer, { onEscape });
    await settle();
    const escape = key(get('first'), { key: 'Escape' });
    key(get('first'), { key: 'n' });
    window.removeEventListener('keydown', heard);
    expect(onEscape).toHaveBeenCalledTimes(1);
    expect(escape.defaultPrevented).toBe(true);
    expect(heard).not.toHaveBeenCalled();
  });

  it('leaves an Escape that the dialog handled itself alone', async () => {
    const { get, layer } = page('<input id="field" />');
    const onEscape = vi.fn();
    get('field').addEventListener('keydown', (event) => event.preventDefault());
    open(layer, { onEscape });
    await settle();
    key(get('field'), { key: 'Escape' });
    expect(onEscape).not.toHaveBeenCalled();
  });

  it('answers keys pressed while the focus fell to the page', async () => {
    const { get, layer } = page();
    const onEscape = vi.fn();
    open(layer, { onEscape });
    await settle();
    (document.activeElement as HTMLElement).blur();
    key(document.body, { key: 'Escape' });
    expect(onEscape).toHaveBeenCalledTimes(1);
    key(document.body, { key: 'Tab' });
    expect(active()).toBe('first');
  });

  it('stacks: the top dialog holds the keys, and each goes back where it came from', async () => {
    const { get, layer } = page();
    const below = vi.fn();
    const above = vi.fn();
    get('opener').focus();
    const first = open(layer, { onEscape: below });
    await settle();
    get('first').focus();

    const second = document.createElement('div');
    second.innerHTML = '<div role="alertdialog"><button id="inner">Inner</button></div>';
    document.body.append(second);
    const top = open(second, { onEscape: above });
    await settle();
    key(get('inner'), { key: 'Escape' });
    expect(above).toHaveBeenCalledTimes(1);
    expect(below).not.toHaveBeenCalled();
    get('first').focus();
    expect(second.contains(document.activeElement)).toBe(true);

    top.destroy?.();
    expect(active()).toBe('first');
    first.destroy?.();
    expect(active()).toBe('opener');
  });

  it('hands its way back to a dialog opened from it when it goes first', async () => {
    const { get, layer } = page();
    get('opener').focus();
    const first = open(layer);
    await settle();
    get('first').focus();
    const second = document.createElement('div');
    second.innerHTML = '<div role="dialog"><button id="inner">Inner</button></div>';
    document.body.append(second);
    const top = open(second);
    await settle();

    first.destroy?.();
    layer.remove();
    top.destroy?.();
    expect(active()).toBe('opener');
  });

  it('lets go while it fades out, so the page can place the focus', async () => {
    const { get, layer, dialog } = page();
    open(layer);
    await settle();
    dialog.inert = true;
    get('behind').focus();
    expect(active()).toBe('behind');
  });
});

describe('backdrop keys', () => {
  it.each([
    { name: 'Enter on the backdrop', keyName: 'Enter', fromInside: false, closes: true },
    { name: 'Space on the backdrop', keyName: ' ', fromInside: false, closes: true },
    { name: 'another key on the backdrop', keyName: 'a', fromInside: false, closes: false },
    { name: 'Enter bubbling from inside', keyName: 'Enter', fromInside: true, closes: false },
  ])('$name', ({ keyName, fromInside, closes }) => {
    document.body.innerHTML = '<button id="backdrop"><span id="inside"></span></button>';
    const backdrop = document.getElementById('backdrop') as HTMLElement;
    const close = vi.fn();
    backdrop.addEventListener('keydown', closeOnBackdropKey(close));
    const event = key(fromInside ? (document.getElementById('inside') as HTMLElement) : backdrop, {
      key: keyName,
    });
    expect(close).toHaveBeenCalledTimes(closes ? 1 : 0);
    expect(event.defaultPrevented).toBe(closes);
  });
});
