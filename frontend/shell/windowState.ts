// Saves the window's size, position and maximised state in "window-state.json" and restores
// them when the board starts; also the size presets of the settings panel.
import { readable, type Readable } from 'svelte/store';
import { getAppWindow, isShellRuntime } from './shellBridge';
import { openStore, type KeyValueStore } from './storeAdapter';
import type { AppWindow } from './runtime/window';

export interface WindowState {
  width: number | null;
  height: number | null;
  x: number | null;
  y: number | null;
  maximized: boolean;
  preset: WindowPresetKey | null;
}

export type WindowPresetKey = 'note' | 'standard' | 'large';

export interface WindowSizePreset {
  key: WindowPresetKey;
  label: string;
  width: number;
  height: number;
}

export const WINDOW_SIZE_PRESETS: readonly WindowSizePreset[] = [
  { key: 'note', label: 'Note', width: 400, height: 530 },
  { key: 'standard', label: 'Standard', width: 520, height: 680 },
  { key: 'large', label: 'Large', width: 700, height: 900 },
];

export const WINDOW_PRESET_TOLERANCE = 8;
export const WINDOW_STATE_SAVE_DELAY_MS = 250;
export const WINDOW_STATE_FILE = 'window-state.json';
const STATE_KEY = 'windowState';

export const DEFAULT_WINDOW_STATE: WindowState = {
  width: null,
  height: null,
  x: null,
  y: null,
  maximized: false,
  preset: null,
};

let current: WindowState = { ...DEFAULT_WINDOW_STATE };
let publish: (value: WindowState) => void = () => {};
let saveTimer: ReturnType<typeof setTimeout> | null = null;
let trackingStarted = false;

export const windowState: Readable<WindowState> = readable(current, (set) => {
  publish = set;
  set(current);
  return () => {
    publish = () => {};
  };
});

function setCurrent(next: WindowState): void {
  current = next;
  publish(current);
}

function stateStore(): Promise<KeyValueStore> {
  return openStore(WINDOW_STATE_FILE);
}

export function matchWindowPreset(width: number, height: number): WindowPresetKey | null {
  const match = WINDOW_SIZE_PRESETS.find(
    (preset) =>
      Math.abs(preset.width - width) <= WINDOW_PRESET_TOLERANCE &&
      Math.abs(preset.height - height) <= WINDOW_PRESET_TOLERANCE,
  );
  return match?.key ?? null;
}

async function persistWindowState(state: WindowState): Promise<void> {
  setCurrent(state);
  try {
    const store = await stateStore();
    await store.set(STATE_KEY, state);
    await store.save();
  } catch (error) {
    console.warn('Failed to persist window state:', error);
  }
}

function scheduleWindowStateSave(partial: Partial<WindowState>): void {
  setCurrent({ ...current, ...partial });
  if (saveTimer !== null) clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = null;
    void persistWindowState(current);
  }, WINDOW_STATE_SAVE_DELAY_MS);
}

/** Answers what `read` gives, or `fallback` after a warning when it fails. */
async function readOr<T>(read: () => Promise<T>, fallback: T, warning: string): Promise<T> {
  try {
    return await read();
  } catch (error) {
    console.warn(warning, error);
    return fallback;
  }
}

const readScaleFactor = (appWindow: AppWindow): Promise<number> =>
  readOr(() => appWindow.scaleFactor(), 1, 'Failed to read window scale factor:');

const readMaximized = (appWindow: AppWindow, fallback: boolean): Promise<boolean> =>
  readOr(() => appWindow.isMaximized(), fallback, 'Failed to read window maximized state:');

async function attempt(step: () => Promise<unknown>, warning: string): Promise<void> {
  await readOr(step, undefined, warning);
}

async function loadSavedState(): Promise<WindowState | null> {
  try {
    const saved = await (await stateStore()).get<Partial<WindowState>>(STATE_KEY);
    if (!saved || typeof saved !== 'object') return null;
    return { ...DEFAULT_WINDOW_STATE, ...saved, maximized: Boolean(saved.maximized) };
  } catch (error) {
    console.warn('Failed to load window state:', error);
    return null;
  }
}

const isFiniteNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value);

async function restore(appWindow: AppWindow, saved: WindowState): Promise<void> {
  if (saved.maximized) {
    await attempt(() => appWindow.maximize(), 'Failed to maximize window:');
    return;
  }
  await attempt(() => appWindow.unmaximize(), 'Failed to unmaximize window:');
  if (isFiniteNumber(saved.width) && isFiniteNumber(saved.height)) {
    const { width, height } = saved;
    await attempt(
      () => appWindow.setSize({ type: 'Logical', width, height }),
      'Failed to restore window size:',
    );
  }
  if (isFiniteNumber(saved.x) && isFiniteNumber(saved.y)) {
    const { x, y } = saved;
    await attempt(
      () => appWindow.setPosition({ type: 'Logical', x, y }),
      'Failed to restore window position:',
    );
  }
}

async function captureGeometry(appWindow: AppWindow): Promise<WindowState | null> {
  const [size, position, maximized, scale] = await Promise.all([
    readOr(() => appWindow.innerSize(), null, 'Failed to read window size:'),
    readOr(() => appWindow.outerPosition(), null, 'Failed to read window position:'),
    readMaximized(appWindow, false),
    readScaleFactor(appWindow),
  ]);
  if (!size || !position) return null;
  const logicalSize = size.toLogical(scale);
  const logicalPosition = position.toLogical(scale);
  return {
    width: logicalSize.width,
    height: logicalSize.height,
    x: logicalPosition.x,
    y: logicalPosition.y,
    maximized,
    preset: maximized ? null : matchWindowPreset(logicalSize.width, logicalSize.height),
  };
}

/** Restores the saved geometry and saves every later change; answers the stop function. */
export async function startWindowStateTracking(): Promise<() => void> {
  const nothing = () => {};
  if (trackingStarted || !isShellRuntime()) return nothing;
  const appWindow = await getAppWindow().catch(() => null);
  if (!appWindow || trackingStarted) return nothing;
  trackingStarted = true;

  const saved = await loadSavedState();
  if (saved) {
    setCurrent(saved);
    await restore(appWindow, saved);
  } else {
    const captured = await captureGeometry(appWindow);
    if (captured) await persistWindowState(captured);
  }

  const unlisteners: Array<() => void> = [];
  await attempt(async () => {
    unlisteners.push(
      await appWindow.onResized(async ({ payload }) => {
        const maximized = await readMaximized(appWindow, current.maximized);
        const logical = payload.toLogical(await readScaleFactor(appWindow));
        scheduleWindowStateSave({
          width: logical.width,
          height: logical.height,
          maximized,
          preset: maximized ? null : matchWindowPreset(logical.width, logical.height),
        });
      }),
    );
  }, 'Failed to listen for window resize:');
  await attempt(async () => {
    unlisteners.push(
      await appWindow.onMoved(async ({ payload }) => {
        const maximized = await readMaximized(appWindow, current.maximized);
        if (maximized) {
          scheduleWindowStateSave({ maximized });
          return;
        }
        const logical = payload.toLogical(await readScaleFactor(appWindow));
        scheduleWindowStateSave({ x: logical.x, y: logical.y, maximized, preset: current.preset });
      }),
    );
  }, 'Failed to listen for window move:');

  return () => {
    for (const unlisten of unlisteners.splice(0)) unlisten();
  };
}

/** Resizes the window to a preset and saves the result at once. */
export async function applyWindowPreset(key: string): Promise<void> {
  const preset = WINDOW_SIZE_PRESETS.find((candidate) => candidate.key === key);
  if (!preset) return;
  const appWindow = isShellRuntime() ? await getAppWindow().catch(() => null) : null;
  const position = appWindow ? await resizeToPreset(appWindow, preset) : {};
  await persistWindowState({
    ...current,
    ...position,
    width: preset.width,
    height: preset.height,
    maximized: false,
    preset: preset.key,
  });
}

/** Answers where the resized window stands; nothing when that cannot be read. */
async function resizeToPreset(
  appWindow: AppWindow,
  preset: WindowSizePreset,
): Promise<Partial<Pick<WindowState, 'x' | 'y'>>> {
  await attempt(() => appWindow.unmaximize(), 'Failed to unmaximize window:');
  await attempt(
    () => appWindow.setSize({ type: 'Logical', width: preset.width, height: preset.height }),
    'Failed to set window size:',
  );
  const [position, scale] = await Promise.all([
    readOr(() => appWindow.outerPosition(), null, 'Failed to read window position:'),
    readScaleFactor(appWindow),
  ]);
  if (!position) return {};
  const { x, y } = position.toLogical(scale);
  return { x, y };
}
