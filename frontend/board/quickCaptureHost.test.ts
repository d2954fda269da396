import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  PEEK_FLASH_MS,
  PEEK_HIDE_DELAY_MS,
  PULSE_MS,
  QuickCaptureHost,
  defaultShortcutLabel,
  type QuickCaptureHostDeps,
} from './quickCaptureHost.svelte';
import type { QuickCaptureResult } from '$scribble/quickCapture';

function setup(overrides: Partial<QuickCaptureHostDeps> = {}) {
  let scribbleTab = false;
  let handler: (() => void) | null = null;
  const unlisten = vi.fn();
  const deps = {
    submitQuickCapture: vi.fn(async (): Promise<QuickCaptureResult> => ({
      target: 'scribble',
      linesAdded: 1,
    })),
    logMetricEvent: vi.fn(),
    showToast: vi.fn(),
    isShellRuntime: vi.fn(() => true),
    tryInvokeCommand: vi.fn(async () => null) as QuickCaptureHostDeps['tryInvokeCommand'],
    listenToShellEvent: vi.fn(async (_event: string, fn: () => void) => {
      handler = fn;
      return unlisten;
    }),
    isScribbleTabActive: () => scribbleTab,
    documentRef: () => document,
    platform: () => 'Linux x86_64',
    ...overrides,
  };
  const host = new QuickCaptureHost(deps);
  return {
    host,
    deps,
    unlisten,
    emit: () => handler?.(),
    setScribbleTab: (value: boolean) => (scribbleTab = value),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('shortcut information and switch', () => {
  it.each([
    { platform: 'MacIntel', label: 'Option + Space' },
    { platform: 'macOS', label: 'Option + Space' },
    { platform: 'Linux x86_64', label: 'Ctrl + Shift + Space' },
  ])('starts with "$label" on $platform', ({ platform, label }) => {
    expect(defaultShortcutLabel(platform)).toBe(label);
    expect(setup({ platform: () => platform }).host.shortcutLabel).toBe(label);
  });

  it.each([
    {
      answer: { enabled: false, display_label: 'Ctrl+Shift+Space' },
      label: 'Ctrl+Shift+Space',
      enabled: false,
    },
    { answer: { enabled: false }, label: 'Ctrl + Shift + Space', enabled: false },
    { answer: null, label: 'Ctrl + Shift + Space', enabled: true },
  ])('takes what the shell answers: $answer', async ({ answer, label, enabled }) => {
    const { host } = setup({ tryInvokeCommand: vi.fn(async () => answer) as never });
    await host.loadQuickCaptureShortcutInfo();
    expect({ label: host.shortcutLabel, enabled: host.enabled }).toEqual({ label, enabled });
  });

  it('outside the shell only the shown flag changes', async () => {
    const { host, deps } = setup({ isShellRuntime: () => false });
    await host.loadQuickCaptureShortcutInfo();
    await host.onToggleQuickCapture(false);
    expect(host.enabled).toBe(false);
    expect(deps.tryInvokeCommand).not.toHaveBeenCalled();
  });

  it('inside the shell refuses a second switch while one runs', async () => {
    let release!: (value: unknown) => void;
    const call = vi.fn(() => new Promise((resolve) => (release = resolve)));
    const { host } = setup({ tryInvokeCommand: call as never });
    const first = host.onToggleQuickCapture(false);
    expect(host.toggleBusy).toBe(true);
    await host.onToggleQuickCapture(true);
    expect(call).toHaveBeenCalledTimes(1);
    expect(call).toHaveBeenCalledWith('set_quick_capture_enabled_command', { enabled: false });
    release({ enabled: false, display_label: 'Ctrl + Shift + Space' });
    await first;
    expect(host.enabled).toBe(false);
    expect(host.toggleBusy).toBe(false);
  });
});

describe('the shortcut event', () => {
  it('opens, logs "quick_capture_opened", and pulses when already open', async () => {
    const { host, deps, emit } = setup();
    host.mount();
    await vi.waitFor(() => expect(deps.listenToShellEvent).toHaveBeenCalled());
    await Promise.resolve();
    host.text = 'stale';
    host.errorMessage = 'old';
    emit();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.open).toBe(true);
    expect(host.text).toBe('');
    expect(host.errorMessage).toBeNull();
    expect(deps.logMetricEvent).toHaveBeenCalledWith('quick_capture_opened', {
      source: 'shortcut',
    });
    emit();
    await vi.advanceTimersByTimeAsync(20);
    expect(host.pulse).toBe(true);
    await vi.advanceTimersByTimeAsync(PULSE_MS);
    expect(host.pulse).toBe(false);
    expect(deps.logMetricEvent).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: 'switched off', enabled: false, modal: false, opens: false },
    { name: 'a modal dialog is open', enabled: true, modal: true, opens: false },
    { name: 'nothing in the way', enabled: true, modal: false, opens: true },
  ])('$name', async ({ enabled, modal, opens }) => {
    const { host } = setup();
    host.enabled = enabled;
    if (modal) {
      const dialog = document.createElement('div');
      dialog.setAttribute('aria-modal', 'true');
      document.body.append(dialog);
    }
    await host.trigger();
    expect(host.open).toBe(opens);
  });

  it('does not listen outside the shell, and stops listening at unmount', async () => {
    const outside = setup({ isShellRuntime: () => false });
    outside.host.mount();
    expect(outside.deps.listenToShellEvent).not.toHaveBeenCalled();
    const inside = setup();
    const stop = inside.host.mount();
    await vi.waitFor(() => expect(inside.deps.listenToShellEvent).toHaveBeenCalled());
    await Promise.resolve();
    stop();
    expect(inside.unlisten).toHaveBeenCalled();
  });

  it('logs a failure to listen', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { host } = setup({
      listenToShellEvent: vi.fn(async () => {
        throw new Error('no event plug-in');
      }),
    });
    host.mount();
    await vi.waitFor(() =>
      expect(error).toHaveBeenCalledWith(
        'Failed to attach quick capture listener:',
        expect.any(Error),
      ),
    );
  });
});

describe('confirmations', () => {
  it.each([
    {
      name: 'one line',
      result: { target: 'scribble', linesAdded: 1 },
      toast: 'Captured to Scribble',
      peek: true,
    },
    {
      name: 'two lines',
      result: { target: 'scribble', linesAdded: 2 },
      toast: 'Captured 2 scribbles',
      peek: true,
    },
    { name: 'no line', result: { target: 'scribble', linesAdded: 0 }, toast: null, peek: false },
  ] as const)('to the inbox: $name', async ({ result, toast, peek }) => {
    const { host, deps } = setup({ submitQuickCapture: vi.fn(async () => result) });
    await host.openQuickCaptureOverlay();
    host.setText('a\nb');
    await host.confirmQuickCaptureToScribble();
    expect(deps.submitQuickCapture).toHaveBeenCalledWith('a\nb', { target: 'scribble' });
    expect(vi.mocked(deps.showToast).mock.calls).toEqual(toast ? [[toast]] : []);
    expect(host.open).toBe(false);
    expect(host.text).toBe('');
    expect(host.busy).toBe(false);
    expect(host.peekShown).toBe(peek);
    if (peek) {
      await vi.advanceTimersByTimeAsync(PEEK_FLASH_MS - 1);
      expect(host.peekShown).toBe(true);
      await vi.advanceTimersByTimeAsync(1);
      expect(host.peekShown).toBe(false);
    }
  });

  it.each([
    { name: 'a task came back', task: { id: 't' }, toast: 'Added task' },
    { name: 'no task came back', task: null, toast: 'Could not add task' },
  ])('as a task: $name', async ({ task, toast }) => {
    const { host, deps } = setup({
      submitQuickCapture: vi.fn(async () => ({ target: 'task', task }) as QuickCaptureResult),
    });
    host.openQuickCaptureOverlay();
    await host.confirmQuickCaptureAsTask('buy milk');
    expect(deps.submitQuickCapture).toHaveBeenCalledWith('buy milk', { target: 'task' });
    expect(deps.showToast).toHaveBeenCalledWith(toast);
    expect(host.open).toBe(false);
  });

  it.each([
    {
      kind: 'scribble',
      log: 'Failed to save quick capture entry:',
      message: 'Could not save your scribble. Please try again.',
      toast: 'Could not save quick capture',
    },
    {
      kind: 'task',
      log: 'Failed to save quick capture entry as task:',
      message: 'Could not add your task. Please try again.',
      toast: 'Could not add task',
    },
  ])('a failing $kind capture keeps the overlay open with its message', async (row) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { host, deps } = setup({
      submitQuickCapture: vi.fn(async () => {
        throw new Error('boom');
      }),
    });
    host.openQuickCaptureOverlay();
    if (row.kind === 'task') await host.confirmQuickCaptureAsTask('x');
    else await host.confirmQuickCaptureToScribble('x');
    expect(error).toHaveBeenCalledWith(row.log, expect.any(Error));
    expect(host.errorMessage).toBe(row.message);
    expect(deps.showToast).toHaveBeenCalledWith(row.toast);
    expect(host.open).toBe(true);
    expect(host.busy).toBe(false);
    host.setText('y');
    expect(host.errorMessage).toBeNull();
  });

  it.each(['', '   ', '\n\t'])('refuses blank text %j without submitting', async (text) => {
    const { host, deps } = setup();
    host.openQuickCaptureOverlay();
    await host.confirmQuickCaptureToScribble(text);
    expect(host.errorMessage).toBe('Type something before capturing.');
    await host.confirmQuickCaptureAsTask(text);
    expect(deps.submitQuickCapture).not.toHaveBeenCalled();
    expect(host.open).toBe(true);
  });

  it('closing clears text, error, busy and pulse', () => {
    const { host } = setup();
    host.openQuickCaptureOverlay();
    Object.assign(host, { text: 'x', errorMessage: 'e', busy: true, pulse: true });
    host.closeQuickCaptureOverlay();
    expect([host.open, host.text, host.errorMessage, host.busy, host.pulse]).toEqual([
      false,
      '',
      null,
      false,
      false,
    ]);
  });
});

describe('peek', () => {
  it('never shows on the Scribble tab', () => {
    const { host, setScribbleTab } = setup();
    setScribbleTab(true);
    host.flashScribblePeek();
    host.revealScribblePeek();
    expect(host.peekShown).toBe(false);
  });

  it('stays while the pointer is over it and hides 120 ms after it leaves', async () => {
    const { host } = setup();
    host.flashScribblePeek();
    host.onPeekPointerEnter();
    await vi.advanceTimersByTimeAsync(PEEK_FLASH_MS + 10);
    expect(host.peekShown).toBe(true);
    host.onPeekPointerLeave();
    await vi.advanceTimersByTimeAsync(PEEK_HIDE_DELAY_MS - 1);
    expect(host.peekShown).toBe(true);
    host.onPeekPointerEnter();
    await vi.advanceTimersByTimeAsync(PEEK_HIDE_DELAY_MS);
    expect(host.peekShown).toBe(true);
    host.onPeekPointerLeave();
    await vi.advanceTimersByTimeAsync(PEEK_HIDE_DELAY_MS);
    expect(host.peekShown).toBe(false);
  });

  it('a flash that ends on the Scribble tab leaves the peek to the tab change', async () => {
    const { host, setScribbleTab } = setup();
    host.flashScribblePeek(1000);
    setScribbleTab(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(host.peekShown).toBe(true);
    host.hideScribblePeek();
    expect(host.peekShown).toBe(false);
  });
});
