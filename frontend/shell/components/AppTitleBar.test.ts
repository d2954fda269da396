import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { writable } from 'svelte/store';
import AppTitleBar from './AppTitleBar.svelte';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { resetBridgeForTests } from '../shellBridge';

let shell: FakeShell | null = null;

afterEach(() => {
  cleanup();
  shell?.uninstall();
  shell = null;
  resetBridgeForTests();
  vi.restoreAllMocks();
});

const button = (name: string) => screen.getByRole('button', { name });

function nativeShell(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const state = { onTop: true, maximized: false };
  const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
    get_always_on_top_state: () => state.onTop,
    set_always_on_top_state: (args) => (state.onTop = Boolean(args.value)),
    toggle_maximize_window: () => (state.maximized = !state.maximized),
    minimize_window: () => null,
    close_window: () => null,
    'plugin:window|is_maximized': () => state.maximized,
    ...overrides,
  };
  shell = installFakeShell(handlers);
  return { state, shell };
}

describe('AppTitleBar in a plain browser', () => {
  it('draws its tabs and buttons and calls back without touching native code', async () => {
    const onSelectTab = vi.fn();
    const openSettings = vi.fn();
    const openAuth = vi.fn();
    render(AppTitleBar, { activeTab: 'scribble', onSelectTab, openSettings, openAuth });
    const nav = screen.getByRole('navigation', { name: 'Workspace view' });
    const tabs = [...nav.querySelectorAll('button')];
    expect(tabs.map((tab) => [tab.textContent, tab.dataset.onboarding])).toEqual([
      ['Tasks', 'tab-tasks'],
      ['Scribble', 'tab-scribble'],
      ['Calendar', 'tab-calendar'],
    ]);
    expect(tabs[1].classList.contains('titlebar__nav-item--active')).toBe(true);
    await fireEvent.click(tabs[2]);
    expect(onSelectTab).toHaveBeenCalledWith('calendar');
    expect(tabs[1].classList.contains('titlebar__nav-item--active')).toBe(true);
    await fireEvent.click(button('Open settings'));
    await fireEvent.click(button('Check sync status'));
    expect(openSettings).toHaveBeenCalledOnce();
    expect(openAuth).toHaveBeenCalledOnce();
    for (const name of ['Toggle sticky mode', 'Minimize', 'Maximize window', 'Close window']) {
      await fireEvent.click(button(name));
    }
    expect(button('Toggle sticky mode').getAttribute('aria-pressed')).toBe('false');
  });

  it.each([
    ['authenticated', 'Manage sync account', false],
    ['signed-out', 'Sign in to enable sync', true],
    ['loading', 'Check sync status', false],
    ['error', 'Check sync status', true],
    ['disabled', 'Check sync status', true],
  ] as const)('labels the account button for %s', (status, label, danger) => {
    render(AppTitleBar, { auth: writable({ status }) });
    expect(button(label).classList.contains('titlebar__auth--danger')).toBe(danger);
  });

  it('marks its own surface as a drag region and its controls as not', async () => {
    const { container, rerender } = render(AppTitleBar);
    const header = container.querySelector('header')!;
    expect(header.getAttribute('data-quorvel-drag-region')).toBe('true');
    expect(button('Minimize').getAttribute('data-quorvel-drag-region')).toBe('false');
    expect(screen.getByRole('navigation').getAttribute('data-quorvel-drag-region')).toBe('false');
    await rerender({ disableWindowDrag: true });
    expect(header.classList.contains('disable-drag')).toBe(true);
    expect(header.getAttribute('data-quorvel-drag-region')).toBe('false');
  });

  it('hides the window buttons on macOS', () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(
      'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)',
    );
    const { container } = render(AppTitleBar);
    return waitFor(() => {
      expect(container.querySelector('header')!.classList.contains('macos')).toBe(true);
      expect(screen.queryByRole('button', { name: 'Close window' })).toBeNull();
    });
  });

  it('slides the pill under the active tab', async () => {
    const lefts: Record<string, number> = { tasks: 2, scribble: 60, calendar: 130 };
    vi.spyOn(HTMLElement.prototype, 'offsetLeft', 'get').mockImplementation(function (
      this: HTMLElement,
    ) {
      return lefts[this.dataset.navTab ?? ''] ?? 0;
    });
    vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockReturnValue(64);
    const { container } = render(AppTitleBar, { activeTab: 'calendar' });
    const pill = container.querySelector<HTMLElement>('.titlebar__nav-pill')!;
    await waitFor(
      () => {
        expect(pill.style.left).toBe('130px');
        expect(pill.style.width).toBe('64px');
        expect(pill.style.opacity).toBe('1');
      },
      { timeout: 4000 },
    );
  });
});

describe('AppTitleBar inside the shell', () => {
  it('reads the sticky state at mount', async () => {
    nativeShell();
    render(AppTitleBar);
    await waitFor(() =>
      expect(button('Toggle sticky mode').getAttribute('aria-pressed')).toBe('true'),
    );
  });

  it('shows what the native side answers after a failed sticky change', async () => {
    const { state } = nativeShell({
      set_always_on_top_state: () => {
        throw 'failed to set always on top: not supported';
      },
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(AppTitleBar);
    await waitFor(() =>
      expect(button('Toggle sticky mode').getAttribute('aria-pressed')).toBe('true'),
    );
    state.onTop = true;
    await fireEvent.click(button('Toggle sticky mode'));
    await waitFor(() =>
      expect(error).toHaveBeenCalledWith(
        'Failed to toggle always-on-top',
        'failed to set always on top: not supported',
      ),
    );
    expect(button('Toggle sticky mode').getAttribute('aria-pressed')).toBe('true');
  });

  it('toggles sticky through the native commands', async () => {
    const { shell } = nativeShell();
    render(AppTitleBar);
    await waitFor(() =>
      expect(button('Toggle sticky mode').getAttribute('aria-pressed')).toBe('true'),
    );
    await fireEvent.click(button('Toggle sticky mode'));
    await waitFor(() =>
      expect(button('Toggle sticky mode').getAttribute('aria-pressed')).toBe('false'),
    );
    expect(shell.callsOf('set_always_on_top_state')).toEqual([{ value: false }]);
  });

  it('follows maximisation from its button and from resize events', async () => {
    const { state, shell } = nativeShell();
    render(AppTitleBar);
    await fireEvent.click(button('Maximize window'));
    await waitFor(() => expect(button('Restore window')).toBeTruthy());
    state.maximized = false;
    await waitFor(() => expect(shell.listenerCount('quorvel://resize')).toBe(1));
    await act(() => shell.emit('quorvel://resize', { width: 800, height: 1000 }));
    await waitFor(() => expect(button('Maximize window')).toBeTruthy());
  });

  it('logs failing window buttons and stays usable', async () => {
    nativeShell({
      minimize_window: () => {
        throw 'main window not found';
      },
      close_window: () => {
        throw 'main window not found';
      },
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(AppTitleBar);
    await fireEvent.click(button('Minimize'));
    await fireEvent.click(button('Close window'));
    await waitFor(() =>
      expect(error.mock.calls).toEqual([
        ['Failed to minimize window:', 'main window not found'],
        ['Failed to close window:', 'main window not found'],
      ]),
    );
  });

  it('ends its resize subscription at unmount', async () => {
    const { shell } = nativeShell();
    const { unmount } = render(AppTitleBar);
    await waitFor(() => expect(shell.listenerCount('quorvel://resize')).toBe(1));
    unmount();
    expect(shell.listenerCount('quorvel://resize')).toBe(0);
  });
});
