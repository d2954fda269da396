import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import WelcomeOverlay from './WelcomeOverlay.svelte';
import { WELCOME_TOUR_MOMENTS } from './tourMoments';

afterEach(cleanup);

function setup(props: Record<string, unknown> = {}) {
  const handlers = { onDismiss: vi.fn(), onStartTour: vi.fn(), onLoadDemoDay: vi.fn() };
  const view = render(WelcomeOverlay, { open: true, ...handlers, ...props });
  const buttons = () =>
    Array.from(document.querySelectorAll<HTMLButtonElement>('.welcome-overlay__actions button'));
  return { ...handlers, view, buttons };
}

describe('WelcomeOverlay', () => {
  it('is a dialog labelled by its heading, showing two moments and the rest as a count', () => {
    setup();
    const dialog = screen.getByRole('dialog', { name: 'Your thoughts, beautifully organized' });
    expect(dialog.textContent).toContain('Welcome to Quorvel');
    expect(dialog.textContent).toContain(
      'Start with a demo day, then learn the Ink loop in under a minute.',
    );
    const moments = Array.from(dialog.querySelectorAll('.welcome-overlay__moments li'));
    expect(moments.map((li) => li.querySelector('strong')?.textContent)).toEqual([
      'Capture in one line',
      'Tag and filter with Ink',
    ]);
    expect(dialog.textContent).toContain('Plus 3 more tour moments when you start.');
    const progress = screen.getByRole('status', { name: 'Tour progress preview' });
    expect(progress.textContent).toContain('Tour');
    expect(progress.textContent).toContain('5 steps');
    const dots = progress.querySelectorAll('.welcome-overlay__dot');
    expect(dots).toHaveLength(WELCOME_TOUR_MOMENTS.length);
    expect(progress.querySelectorAll('.welcome-overlay__dot--active')).toHaveLength(1);
    expect(dots[0].classList.contains('welcome-overlay__dot--active')).toBe(true);
    expect(dialog.textContent).toContain('Tip: press Cmd/Ctrl+K to search tasks and Scribble.');
  });

  it('lists the five tour moments in order', () => {
    expect(WELCOME_TOUR_MOMENTS.map((moment) => moment.title)).toEqual([
      'Capture in one line',
      'Tag and filter with Ink',
      'Scribble \u2192 Task',
      'Make it yours',
      'Plan by date',
    ]);
  });

  it.each([
    {
      state: 'fresh',
      props: {},
      labels: ['Start with demo day', 'Load demo only', 'Skip for now'],
      disabled: [false, false, false],
    },
    {
      state: 'loading',
      props: { demoLoading: true },
      labels: ['Setting up...', 'Load demo only', 'Skip for now'],
      disabled: [true, true, false],
    },
    {
      state: 'loaded',
      props: { demoLoaded: true },
      labels: ['Start quick tour', 'Demo day ready', 'Skip for now'],
      disabled: [false, true, false],
    },
  ])('$state: its buttons', ({ props, labels, disabled }) => {
    const s = setup(props);
    expect(s.buttons().map((b) => b.textContent?.trim())).toEqual(labels);
    expect(s.buttons().map((b) => b.disabled)).toEqual(disabled);
  });

  it('calls each handler from its button', async () => {
    const s = setup();
    const [start, demo, skip] = s.buttons();
    await fireEvent.click(start);
    await fireEvent.click(demo);
    await fireEvent.click(skip);
    expect(s.onStartTour).toHaveBeenCalledTimes(1);
    expect(s.onLoadDemoDay).toHaveBeenCalledTimes(1);
    expect(s.onDismiss).toHaveBeenCalledTimes(1);
  });

  it('dismisses on Escape inside the dialog and on a press on the backdrop, not on the card', async () => {
    const s = setup();
    const dialog = screen.getByRole('dialog');
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    s.buttons()[0].dispatchEvent(escape);
    expect(escape.defaultPrevented).toBe(true);
    expect(s.onDismiss).toHaveBeenCalledTimes(1);

    await fireEvent.pointerDown(dialog);
    expect(s.onDismiss).toHaveBeenCalledTimes(1);
    await fireEvent.pointerDown(document.querySelector('.welcome-overlay') as HTMLElement);
    expect(s.onDismiss).toHaveBeenCalledTimes(2);
    // It does not close itself.
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('takes the focus when it opens and shows nothing while closed', async () => {
    const s = setup({ open: false });
    expect(screen.queryByRole('dialog')).toBeNull();
    await s.view.rerender({ open: true });
    await tick();
    await tick();
    expect(document.activeElement).toBe(screen.getByRole('dialog'));
  });
});
