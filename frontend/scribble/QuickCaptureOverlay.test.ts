import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import QuickCaptureOverlay from './QuickCaptureOverlay.svelte';
import { parseDuration } from './motion';

function press(target: Element, init: KeyboardEventInit): boolean {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute('style');
  vi.restoreAllMocks();
});

function setup(props: Record<string, unknown> = {}) {
  const callbacks = {
    onChange: vi.fn(),
    onConfirm: vi.fn(),
    onConfirmTask: vi.fn(),
    onCancel: vi.fn(),
  };
  const view = render(QuickCaptureOverlay, { open: true, ...callbacks, ...props });
  const field = () => screen.getByPlaceholderText('Capture a task…') as HTMLTextAreaElement;
  return { ...callbacks, view, field };
}

describe('keys', () => {
  it.each([
    { name: 'Enter', init: {}, prevented: true, task: 1, scribble: 0, cancel: 0 },
    {
      name: 'Ctrl+Enter',
      init: { ctrlKey: true },
      prevented: true,
      task: 0,
      scribble: 1,
      cancel: 0,
    },
    {
      name: 'Meta+Enter',
      init: { metaKey: true },
      prevented: true,
      task: 0,
      scribble: 1,
      cancel: 0,
    },
    {
      name: 'Shift+Enter',
      init: { shiftKey: true },
      prevented: false,
      task: 0,
      scribble: 0,
      cancel: 0,
    },
    {
      name: 'Ctrl+Shift+Enter',
      init: { ctrlKey: true, shiftKey: true },
      prevented: false,
      task: 0,
      scribble: 0,
      cancel: 0,
    },
    {
      name: 'Alt+Enter',
      init: { altKey: true },
      prevented: false,
      task: 0,
      scribble: 0,
      cancel: 0,
    },
    {
      name: 'Enter while composing',
      init: { isComposing: true },
      prevented: false,
      task: 0,
      scribble: 0,
      cancel: 0,
    },
    {
      name: 'Ctrl+Enter while composing',
      init: { ctrlKey: true, isComposing: true },
      prevented: false,
      task: 0,
      scribble: 0,
      cancel: 0,
    },
    {
      name: 'Escape while composing',
      key: 'Escape',
      init: { isComposing: true },
      prevented: true,
      task: 0,
      scribble: 0,
      cancel: 1,
    },
  ])('$name', ({ key = 'Enter', init, prevented, task, scribble, cancel }) => {
    const s = setup({ value: 'buy milk' });
    expect(press(s.field(), { key, ...init })).toBe(prevented);
    expect(s.onConfirmTask).toHaveBeenCalledTimes(task);
    expect(s.onConfirm).toHaveBeenCalledTimes(scribble);
    expect(s.onCancel).toHaveBeenCalledTimes(cancel);
    if (task) expect(s.onConfirmTask).toHaveBeenCalledWith('buy milk');
    if (scribble) expect(s.onConfirm).toHaveBeenCalledWith('buy milk');
  });

  it('confirms nothing between compositionstart and compositionend', async () => {
    const s = setup({ value: 'にほん' });
    await fireEvent.compositionStart(s.field());
    await fireEvent.keyDown(s.field(), { key: 'Enter' });
    expect(s.onConfirmTask).not.toHaveBeenCalled();
    await fireEvent.compositionEnd(s.field());
    await fireEvent.keyDown(s.field(), { key: 'Enter' });
    expect(s.onConfirmTask).toHaveBeenCalledWith('にほん');
  });

  it.each([{ shiftKey: false }, { shiftKey: true }])(
    'Tab (shift $shiftKey) keeps focus in the field',
    async (init) => {
      const s = setup();
      await tick();
      await Promise.resolve();
      const outside = document.createElement('button');
      document.body.append(outside);
      outside.focus();
      expect(press(s.field(), { key: 'Tab', ...init })).toBe(true);
      expect(document.activeElement).toBe(s.field());
      outside.remove();
    },
  );

  it('reports every input with the whole text', async () => {
    const s = setup();
    s.field().value = 'a\nb';
    await fireEvent.input(s.field());
    expect(s.onChange).toHaveBeenCalledWith('a\nb');
  });

  it('a press on the backdrop cancels; one on the card does not', async () => {
    const s = setup();
    await fireEvent.pointerDown(s.field());
    expect(s.onCancel).not.toHaveBeenCalled();
    await fireEvent.pointerDown(screen.getByRole('dialog', { name: 'Quick capture' }));
    expect(s.onCancel).toHaveBeenCalledTimes(1);
  });
});

describe('content', () => {
  it('is absent while closed and is a labelled modal dialog while open', async () => {
    const s = setup({ open: false });
    expect(screen.queryByRole('dialog')).toBeNull();
    await s.view.rerender({ open: true });
    const dialog = screen.getByRole('dialog', { name: 'Quick capture' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.getAttribute('data-quick-capture-overlay')).toBe('true');
    expect(document.getElementById('quick-capture-card')?.className).toContain(
      'quick-capture-card',
    );
    expect(s.field().getAttribute('rows')).toBe('1');
    expect(s.field().getAttribute('aria-describedby')).toBe('quick-capture-sr-hint');
    expect(document.getElementById('quick-capture-sr-hint')?.textContent?.trim()).toBe(
      'Press Enter to add a task. Press Command or Control and Enter to capture to Scribble inbox. Press Escape to close.',
    );
  });

  it.each([
    { value: '', badges: false },
    { value: '   \n ', badges: false },
    { value: 'x', badges: true },
  ])('badges for "$value": $badges', ({ value, badges }) => {
    setup({ value });
    const found = screen.queryByText('↵ task');
    expect(found !== null).toBe(badges);
    if (found) {
      expect(found.parentElement?.getAttribute('aria-hidden')).toBe('true');
      expect(screen.getByText('⌘↵ scribble')).toBeTruthy();
      expect(screen.getByText('esc close')).toBeTruthy();
    }
  });

  it('shows the error as a status line, disables the field while busy, and pulses', () => {
    setup({ errorMessage: 'Could not add your task. Please try again.', busy: true, pulse: true });
    expect(screen.getByRole('status').textContent).toBe(
      'Could not add your task. Please try again.',
    );
    expect((screen.getByPlaceholderText('Capture a task…') as HTMLTextAreaElement).disabled).toBe(
      true,
    );
    expect(document.getElementById('quick-capture-card')?.classList).toContain(
      'quick-capture-card--pulse',
    );
  });

  it('puts the caret at the end on each opening', async () => {
    const s = setup({ value: 'first' });
    await tick();
    await Promise.resolve();
    expect(document.activeElement).toBe(s.field());
    expect(s.field().selectionStart).toBe(5);
    s.field().setSelectionRange(0, 0);
    s.field().blur();
    await s.view.rerender({ open: false });
    await s.view.rerender({ open: true, value: 'second line' });
    await tick();
    await Promise.resolve();
    expect(document.activeElement).toBe(s.field());
    expect(s.field().selectionStart).toBe('second line'.length);
    expect(s.field().selectionEnd).toBe('second line'.length);
  });
});

describe('motion', () => {
  function reducedMotion(reduce: boolean) {
    vi.spyOn(window, 'matchMedia').mockImplementation(
      (query: string) =>
        ({
          matches: reduce && query === '(prefers-reduced-motion: reduce)',
          media: query,
          addEventListener: () => {},
          removeEventListener: () => {},
        }) as unknown as MediaQueryList,
    );
  }

  it.each([
    { value: '', ms: 0 },
    { value: ' 0.15s ', ms: 150 },
    { value: '200ms', ms: 200 },
    { value: '3s', ms: 3000 },
    { value: '42', ms: 42 },
    { value: 'fast', ms: 0 },
  ])('reads "$value" as $ms ms', ({ value, ms }) => {
    expect(parseDuration(value)).toBe(ms);
  });

  it.each([
    { reduce: true, lingers: false, breathes: false },
    { reduce: false, lingers: true, breathes: true },
  ])('reduced motion $reduce: closing lingers $lingers', async ({ reduce, lingers, breathes }) => {
    document.documentElement.style.setProperty('--ink-motion-quick', '0.15s');
    document.documentElement.style.setProperty('--ink-motion-default', '0.2s');
    reducedMotion(reduce);
    const s = setup();
    expect(
      document
        .getElementById('quick-capture-card')
        ?.classList.contains('quick-capture-card--breathe'),
    ).toBe(breathes);
    await s.view.rerender({ open: false });
    await tick();
    expect(screen.queryByRole('dialog') !== null).toBe(lingers);
    await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });
});
