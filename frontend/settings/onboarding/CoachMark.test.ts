import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import CoachMark from './CoachMark.svelte';

// Animation frames run only when the test says so.
let frames: Map<number, FrameRequestCallback>;
let nextFrame: number;

function runFrame() {
  const due = Array.from(frames.entries());
  frames.clear();
  for (const [, callback] of due) callback(performance.now());
}

async function settle() {
  await tick();
  await Promise.resolve();
  await tick();
}

const SELECTOR = '[data-onboarding="target"]';
let lookups: number;

function addAnchor(name = 'target', box = { left: 100, top: 50, width: 40, height: 20 }) {
  const element = document.createElement('button');
  element.dataset.onboarding = name;
  element.getBoundingClientRect = () =>
    ({ ...box, right: box.left + box.width, bottom: box.top + box.height }) as DOMRect;
  element.scrollIntoView = vi.fn();
  document.body.append(element);
  return element;
}

const highlightedElements = () =>
  Array.from(document.querySelectorAll('[data-onboarding-highlighted="true"]'));

beforeEach(() => {
  frames = new Map();
  nextFrame = 1;
  lookups = 0;
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    const id = nextFrame++;
    frames.set(id, callback);
    return id;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  const querySelector = Document.prototype.querySelector;
  vi.spyOn(Document.prototype, 'querySelector').mockImplementation(function (
    this: Document,
    selector: string,
  ) {
    if (selector.startsWith('[data-onboarding=')) lookups += 1;
    return querySelector.call(this, selector);
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('CoachMark anchor search', () => {
  it('finds an anchor rendered two frames late, highlights it and stands below it', async () => {
    render(CoachMark, { props: { open: true, anchor: SELECTOR, title: 'Hello', body: 'There' } });
    await settle();
    expect(lookups).toBe(1);
    runFrame();
    expect(lookups).toBe(2);
    const anchor = addAnchor();
    runFrame();
    await settle();
    expect(lookups).toBe(3);
    expect(highlightedElements()).toEqual([anchor]);
    expect(anchor.scrollIntoView).toHaveBeenCalledWith({ block: 'nearest', inline: 'nearest' });
    // jsdom lays nothing out: the bubble measures 0 by 0 in a 1024 by 768 window.
    const bubble = screen.getByRole('dialog', { name: 'Hello' });
    expect(bubble.style.left).toBe('120px');
    expect(bubble.style.top).toBe('86px');
    expect(frames.size).toBe(0);
  });

  it('gives up after 24 frames, then tries once per resize or scroll', async () => {
    render(CoachMark, { props: { open: true, anchor: SELECTOR, title: 'Hello', body: 'There' } });
    await settle();
    for (let i = 0; i < 30; i += 1) runFrame();
    expect(lookups).toBe(25);
    expect(frames.size).toBe(0);
    const bubble = screen.getByRole('dialog');
    expect([bubble.style.left, bubble.style.top]).toEqual(['0px', '0px']);

    window.dispatchEvent(new Event('resize'));
    expect(lookups).toBe(26);
    expect(frames.size).toBe(0);

    const anchor = addAnchor();
    document.body.dispatchEvent(new Event('scroll'));
    await settle();
    expect(lookups).toBe(27);
    expect(highlightedElements()).toEqual([anchor]);
  });

  it('keeps exactly one highlight as the anchor moves, and none once closed', async () => {
    const first = addAnchor('first');
    const second = addAnchor('second');
    const view = render(CoachMark, {
      props: {
        open: true,
        anchor: '[data-onboarding="first"]',
        title: 'One',
        body: '',
      },
    });
    await settle();
    expect(highlightedElements()).toEqual([first]);
    await view.rerender({ anchor: '[data-onboarding="second"]' });
    await settle();
    expect(highlightedElements()).toEqual([second]);
    await view.rerender({ anchor: '[data-onboarding="missing"]' });
    await settle();
    expect(highlightedElements()).toEqual([]);
    await view.rerender({ anchor: '[data-onboarding="first"]' });
    await settle();
    expect(highlightedElements()).toEqual([first]);
    await view.rerender({ open: false });
    await settle();
    expect(highlightedElements()).toEqual([]);
    expect(frames.size).toBe(0);
  });

  it('gives a static anchor a position to stack with and takes it back', async () => {
    const anchor = addAnchor();
    const view = render(CoachMark, {
      props: { open: true, anchor: SELECTOR, title: 'T', body: '' },
    });
    await settle();
    expect(anchor.style.position).toBe('relative');
    await view.rerender({ open: false });
    await settle();
    expect(anchor.style.position).toBe('');
  });
});

describe('CoachMark following the page', () => {
  function boxed<T extends HTMLElement>(
    element: T,
    box: { left: number; top: number; width: number; height: number },
  ) {
    element.getBoundingClientRect = () =>
      ({ ...box, right: box.left + box.width, bottom: box.top + box.height }) as DOMRect;
    return element;
  }

  beforeEach(() => {
    // jsdom lays nothing out: the bubble gets a size of its own.
    const measure = HTMLElement.prototype.getBoundingClientRect;
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (
      this: HTMLElement,
    ) {
      if (this.classList.contains('coach')) {
        return { left: 0, top: 0, right: 200, bottom: 100, width: 200, height: 100 } as DOMRect;
      }
      return measure.call(this);
    });
  });

  it('moves off a menu that opens under it, and drops the arrow so far away', async () => {
    // As wide as the window, like the composer: no room beside it.
    addAnchor('target', { left: 12, top: 640, width: 1000, height: 40 });
    render(CoachMark, {
      props: {
        open: true,
        anchor: SELECTOR,
        placement: 'top',
        keepClear: [SELECTOR, '.menu'],
        title: 'Capture',
        body: '',
      },
    });
    const bubble = screen.getByRole('dialog', { name: 'Capture' });
    const arrow = bubble.querySelector('.coach__arrow')!;
    await vi.waitFor(() => expect(bubble.style.top).toBe('524px'));
    expect(arrow.classList.contains('coach__arrow--hidden')).toBe(false);

    const menu = boxed(document.createElement('div'), {
      left: 12,
      top: 510,
      width: 1000,
      height: 120,
    });
    menu.className = 'menu';
    document.body.append(menu);
    await vi.waitFor(() => expect(bubble.style.top).toBe('394px'));
    expect(arrow.classList.contains('coach__arrow--hidden')).toBe(true);

    menu.remove();
    await vi.waitFor(() => expect(bubble.style.top).toBe('524px'));
  });

  it('follows an anchor drawn anew in another place', async () => {
    const first = addAnchor('target', { left: 100, top: 50, width: 40, height: 20 });
    render(CoachMark, { props: { open: true, anchor: SELECTOR, title: 'Hello', body: '' } });
    const bubble = screen.getByRole('dialog', { name: 'Hello' });
    await vi.waitFor(() => expect(bubble.style.top).toBe('86px'));
    first.remove();
    const second = addAnchor('target', { left: 100, top: 300, width: 40, height: 20 });
    await vi.waitFor(() => expect(bubble.style.top).toBe('336px'));
    expect(highlightedElements()).toEqual([second]);
  });
});

describe('CoachMark bubble', () => {
  it('shows meta, title, body and its buttons, secondary first', async () => {
    const onPrimary = vi.fn();
    const onSecondary = vi.fn();
    const onDismiss = vi.fn();
    render(CoachMark, {
      props: {
        open: true,
        anchor: SELECTOR,
        meta: 'Step 2 of 5',
        title: 'Drag Ink onto a task',
        body: 'Grab a droplet.',
        primaryLabel: 'Next',
        onPrimary,
        secondaryLabel: 'Skip tour',
        onSecondary,
        onDismiss,
      },
    });
    const bubble = screen.getByRole('dialog', { name: 'Drag Ink onto a task' });
    expect(bubble.querySelector('.coach__meta')?.textContent).toBe('Step 2 of 5');
    expect(bubble.querySelector('.coach__arrow')?.getAttribute('aria-hidden')).toBe('true');
    expect(document.querySelector('.coach-overlay')?.contains(bubble)).toBe(true);
    const buttons = Array.from(bubble.querySelectorAll('button')).map((b) => b.textContent?.trim());
    expect(buttons).toEqual(['Skip tour', 'Next']);
    await fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Skip tour' }));
    await fireEvent.keyDown(bubble, { key: 'Escape' });
    expect(onPrimary).toHaveBeenCalledTimes(1);
    expect(onSecondary).toHaveBeenCalledTimes(1);
    expect(onDismiss).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('falls back to onDismiss for the secondary button and shows no primary without a label', async () => {
    const onDismiss = vi.fn();
    render(CoachMark, {
      props: {
        open: true,
        title: 'T',
        body: 'B',
        secondaryLabel: 'Skip tour',
        onDismiss,
      },
    });
    expect(screen.getAllByRole('button')).toHaveLength(1);
    expect(document.querySelector('.coach__meta')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Skip tour' }));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it('is not shown while closed', () => {
    render(CoachMark, { props: { open: false, title: 'T', body: 'B' } });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
