import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/svelte';
import ToastHost from './ToastHost.svelte';
import { showToast } from '../toast';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('ToastHost', () => {
  it('shows a toast and removes it after its time', async () => {
    vi.useFakeTimers();
    render(ToastHost);
    await act(() => showToast('Task added'));
    const toast = screen.getByRole('status');
    expect(toast.textContent).toContain('Task added');
    expect(toast.getAttribute('aria-live')).toBe('polite');
    await act(() => vi.advanceTimersByTime(1560));
    expect(screen.getByRole('status').classList.contains('toast--leaving')).toBe(true);
    await act(() => vi.advanceTimersByTime(240));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('ignores an empty message', async () => {
    render(ToastHost);
    await act(() => showToast(''));
    expect(screen.queryByRole('status')).toBeNull();
  });
});
