import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { fakeStorePlugin, installFakeShell, type FakeShell } from './testing/fakeShell';

type Module = typeof import('./windowState');

let mod: Module;
let shell: FakeShell | null = null;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  mod = await import('./windowState');
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A window of 800 by 1060 physical pixels at (200, 100) on a screen of scale 2. */
function windowShell(saved?: unknown, maximized = false) {
  const plugin = fakeStorePlugin(saved ? { 'window-state.json': { windowState: saved } } : {});
  const geometry = { maximized };
  shell = installFakeShell({
    ...plugin.handlers,
    'plugin:window|inner_size': () => ({ width: 800, height: 1060 }),
    'plugin:window|outer_position': () => ({ x: 200, y: 100 }),
    'plugin:window|scale_factor': () => 2,
    'plugin:window|is_maximized': () => geometry.maximized,
    'plugin:window|maximize': () => null,
    'plugin:window|unmaximize': () => null,
    'plugin:window|set_size': () => null,
    'plugin:window|set_position': () => null,
  });
  return { plugin, geometry, shell };
}

const windowCommands = (fake: FakeShell) =>
  fake.calls
    .filter((call) => /^plugin:window\|(maximize|unmaximize|set_size|set_position)$/.test(call.cmd))
    .map((call) => call.cmd.split('|')[1]);

describe('matchWindowPreset', () => {
  it.each([
    [400, 530, 'note'],
    [405, 524, 'note'],
    [409, 530, null],
    [520, 680, 'standard'],
    [527.9, 672, 'standard'],
    [700, 900, 'large'],
    [700, 909, null],
  ])('%s x %s -> %s', (width, height, expected) => {
    expect(mod.matchWindowPreset(width, height)).toBe(expected);
  });
});

describe('startWindowStateTracking', () => {
  it('does nothing outside the shell', async () => {
    const stop = await mod.startWindowStateTracking();
    expect(typeof stop).toBe('function');
    expect(localStorage.length).toBe(0);
  });

  it('captures and saves the geometry at once when nothing is saved', async () => {
    const { plugin } = windowShell();
    await mod.startWindowStateTracking();
    const expected = { width: 400, height: 530, x: 100, y: 50, maximized: false, preset: 'note' };
    expect(plugin.files['window-state.json']).toEqual({ windowState: expected });
    expect(get(mod.windowState)).toEqual(expected);
  });

  it('restores a maximised window by maximising alone', async () => {
    const { shell } = windowShell({ width: 700, height: 900, x: 5, y: 6, maximized: true });
    await mod.startWindowStateTracking();
    expect(windowCommands(shell)).toEqual(['maximize']);
  });

  it('restores size and then position in logical pixels', async () => {
    const { shell } = windowShell({ width: 520, height: 680, x: 30, y: 40, maximized: false });
    await mod.startWindowStateTracking();
    expect(windowCommands(shell)).toEqual(['unmaximize', 'set_size', 'set_position']);
    expect(shell.callsOf('plugin:window|set_size')[0]).toEqual({
      label: 'main',
      value: { type: 'Logical', width: 520, height: 680 },
    });
    expect(shell.callsOf('plugin:window|set_position')[0]).toEqual({
      label: 'main',
      value: { type: 'Logical', x: 30, y: 40 },
    });
    expect(get(mod.windowState)).toMatchObject({ width: 520, preset: null });
  });

  it('skips a missing size and goes on when a step fails', async () => {
    const { shell } = windowShell({ x: 30, y: 40, maximized: 0 });
    shell.handlers['plugin:window|unmaximize'] = () => {
      throw 'unmaximize failed';
    };
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await mod.startWindowStateTracking();
    expect(windowCommands(shell)).toEqual(['unmaximize', 'set_position']);
    expect(warn).toHaveBeenCalledWith('Failed to unmaximize window:', 'unmaximize failed');
    expect(get(mod.windowState).maximized).toBe(false);
  });

  it('writes a burst of moves once, 250 ms after the last', async () => {
    const { plugin, shell } = windowShell({ width: 400, height: 530, x: 0, y: 0, preset: 'note' });
    await mod.startWindowStateTracking();
    vi.useFakeTimers();
    const setsBefore = shell.callsOf('plugin:store|set').length;
    for (let i = 1; i <= 5; i++) {
      shell.emit('quorvel://move', { x: 20 * i, y: 10 * i });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(get(mod.windowState)).toMatchObject({ x: 50, y: 25 });
    expect(shell.callsOf('plugin:store|set').length).toBe(setsBefore);
    await vi.advanceTimersByTimeAsync(150);
    expect(shell.callsOf('plugin:store|set').length).toBe(setsBefore + 1);
    expect(plugin.files['window-state.json'].windowState).toEqual({
      width: 400,
      height: 530,
      x: 50,
      y: 25,
      maximized: false,
      preset: 'note',
    });
  });

  it('saves only the flag when a maximised window moves', async () => {
    const { plugin, geometry, shell } = windowShell({ width: 400, height: 530, x: 7, y: 8 });
    await mod.startWindowStateTracking();
    vi.useFakeTimers();
    geometry.maximized = true;
    shell.emit('quorvel://move', { x: 0, y: 0 });
    await vi.advanceTimersByTimeAsync(250);
    expect(plugin.files['window-state.json'].windowState).toMatchObject({
      x: 7,
      y: 8,
      maximized: true,
    });
  });

  it('saves resizes with the matching preset, or none while maximised', async () => {
    const { plugin, geometry, shell } = windowShell({ width: 400, height: 530, x: 7, y: 8 });
    await mod.startWindowStateTracking();
    vi.useFakeTimers();
    shell.emit('quorvel://resize', { width: 1040, height: 1360 });
    await vi.advanceTimersByTimeAsync(250);
    expect(plugin.files['window-state.json'].windowState).toMatchObject({
      width: 520,
      height: 680,
      preset: 'standard',
    });
    geometry.maximized = true;
    shell.emit('quorvel://resize', { width: 1040, height: 1360 });
    await vi.advanceTimersByTimeAsync(250);
    expect(plugin.files['window-state.json'].windowState).toMatchObject({
      maximized: true,
      preset: null,
    });
  });

  it('starts once per page and stops listening when asked', async () => {
    const { shell } = windowShell({ width: 400, height: 530, x: 0, y: 0 });
    const stop = await mod.startWindowStateTracking();
    const second = await mod.startWindowStateTracking();
    expect(shell.listenerCount('quorvel://move')).toBe(1);
    second();
    expect(shell.listenerCount('quorvel://move')).toBe(1);
    stop();
    expect(shell.listenerCount('quorvel://move')).toBe(0);
    expect(shell.listenerCount('quorvel://resize')).toBe(0);
  });
});

describe('applyWindowPreset', () => {
  it('changes nothing for an unknown key', async () => {
    const { shell } = windowShell();
    await mod.applyWindowPreset('huge');
    expect(shell.calls).toEqual([]);
  });

  it('resizes the window and saves the preset with the position read', async () => {
    const { plugin, shell } = windowShell();
    await mod.applyWindowPreset('standard');
    expect(windowCommands(shell)).toEqual(['unmaximize', 'set_size']);
    expect(plugin.files['window-state.json'].windowState).toEqual({
      width: 520,
      height: 680,
      x: 100,
      y: 50,
      maximized: false,
      preset: 'standard',
    });
  });

  it('keeps the last known position when the new one cannot be read', async () => {
    const { plugin, shell } = windowShell({ width: 400, height: 530, x: 30, y: 40 });
    await mod.startWindowStateTracking();
    shell.handlers['plugin:window|outer_position'] = () => {
      throw 'no position';
    };
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await mod.applyWindowPreset('large');
    expect(warn).toHaveBeenCalledWith('Failed to read window position:', 'no position');
    expect(plugin.files['window-state.json'].windowState).toEqual({
      width: 700,
      height: 900,
      x: 30,
      y: 40,
      maximized: false,
      preset: 'large',
    });
  });

  it('saves the preset in the browser store outside the shell', async () => {
    await mod.applyWindowPreset('large');
    expect(JSON.parse(localStorage.getItem('quorvel:window-state.json')!)).toEqual({
      windowState: { width: 700, height: 900, x: null, y: null, maximized: false, preset: 'large' },
    });
  });
});
