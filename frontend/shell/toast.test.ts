import { afterEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { onToast, showToast, TOAST_EVENT } from './toast';
import { createToastDisplay } from './toastDisplay';

afterEach(() => vi.useRealTimers());

describe('toast bus', () => {
  it('delivers non-empty messages until unsubscribed', () => {
    const seen: string[] = [];
    const stop = onToast((message) => seen.push(message));
    showToast('Saved');
    showToast('');
    window.dispatchEvent(new CustomEvent(TOAST_EVENT, { detail: null }));
    window.dispatchEvent(new CustomEvent(TOAST_EVENT, { detail: { message: 42 } }));
    stop();
    showToast('After');
    expect(seen).toEqual(['Saved']);
  });
});

describe('toasts shown before the host listens', () => {
  it('reach the first host once, and only while no host listens', async () => {
    vi.resetModules();
    const { onToast, showToast } = await import('./toast');
    showToast('Early');
    const first: string[] = [];
    const stop = onToast((message) => first.push(message));
    showToast('Live');
    const second: string[] = [];
    const stopSecond = onToast((message) => second.push(message));
    stop();
    stopSecond();
    expect(first).toEqual(['Early', 'Live']);
    expect(second).toEqual([]);
  });
});

describe('toast display', () => {
  it('shows, starts leaving at 1,560 ms and hides at 1,800 ms', () => {
    vi.useFakeTimers();
    const display = createToastDisplay();
    display.show('Task added');
    expect(get(display)).toMatchObject({ message: 'Task added', visible: true, leaving: false });
    vi.advanceTimersByTime(1559);
    expect(get(display).leaving).toBe(false);
    vi.advanceTimersByTime(1);
    expect(get(display)).toMatchObject({ visible: true, leaving: true });
    vi.advanceTimersByTime(240);
    expect(get(display)).toMatchObject({ message: null, visible: false, leaving: false });
  });

  it('gives a second toast its full time and a new element', () => {
    vi.useFakeTimers();
    const display = createToastDisplay();
    display.show('First');
    vi.advanceTimersByTime(1000);
    display.show('Second');
    expect(get(display)).toMatchObject({ message: 'Second', counter: 2 });
    vi.advanceTimersByTime(1559);
    expect(get(display)).toMatchObject({ message: 'Second', visible: true, leaving: false });
    vi.advanceTimersByTime(1);
    expect(get(display).leaving).toBe(true);
    vi.advanceTimersByTime(240);
    expect(get(display).visible).toBe(false);
  });
});
