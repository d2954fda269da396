// The user's preferences as one object: loaded from "settings.json" at page start, applied to
// the page, written back, pushed to the native reminder engine and, while signed in, mirrored
// to the user's settings row at the hosted backend.
import { get, writable } from 'svelte/store';
import { openStore, type KeyValueStore } from '$shell/storeAdapter';
import { isShellRuntime, loadAutostartPlugin, tryInvokeCommand } from '$shell/shellBridge';
import { readBuildVariable } from '$sync/buildVariables';
import { auth, type AuthState } from '$sync/auth';
import { clampInkPaletteCount } from '$ink/inks';
import { setTaskViewPreferences } from '$tasks/viewPreferences';
import {
  fetchRemoteSettings,
  subscribeToRemoteSettings,
  upsertRemoteSettings,
} from '$sync/supabaseSettingsAdapter';

export const REMINDER_SCHEDULES = ['off', 'single', 'tight', 'focused', 'full'] as const;
export const ACCENT_COLORS = [
  'system',
  'ink',
  'emerald',
  'amber',
  'violet',
  'slate',
  'rose',
  'teal',
] as const;
// The palette size has one home, beside the inks it counts.
export { clampInkPaletteCount, MAX_INK_PALETTE_COUNT, MIN_INK_PALETTE_COUNT } from '$ink/inks';
export const SETTINGS_SCHEMA_VERSION = 5;
export const SETTINGS_FILE = 'settings.json';
const SETTINGS_KEY = 'settings';
export const THEME_STORAGE_KEY = 'quorvel-theme';
export const SCALE_STORAGE_KEY = 'quorvel-ui-scale';

/** The glass theme exists only in builds made with its switch set to "true". */
export function isGlassThemeEnabled(): boolean {
  return readBuildVariable('QUORVEL_GLASS_THEME') === 'true';
}

const BASE_THEMES = ['light', 'dark', 'paper', 'fog', 'sunrise', 'midnight'] as const;
export function themes(): string[] {
  return isGlassThemeEnabled() ? [...BASE_THEMES, 'glass'] : [...BASE_THEMES];
}

export type ReminderSchedule = (typeof REMINDER_SCHEDULES)[number];
export type AccentColor = (typeof ACCENT_COLORS)[number];

export interface AppSettings {
  launchOnStartup: boolean;
  hideCompletedTasks: boolean;
  theme: string;
  fontSize: string;
  fontFamily: string;
  uiScale: string;
  compactMode: boolean;
  showTimeline: boolean;
  showDueMeta: boolean;
  accentColor: string;
  keepRemindingPastDue: boolean;
  reminderSchedule: string;
  reminderRepeatIntervalMinutes: number;
  enableReminderPulse: boolean;
  inkPaletteCount: number;
  schemaVersion: number;
  [key: string]: unknown;
}

export const DEFAULT_SETTINGS: Readonly<AppSettings> = Object.freeze({
  launchOnStartup: false,
  hideCompletedTasks: false,
  theme: 'dark',
  fontSize: 'medium',
  fontFamily: 'sans',
  uiScale: 'medium',
  compactMode: false,
  showTimeline: true,
  showDueMeta: true,
  accentColor: 'system',
  keepRemindingPastDue: true,
  reminderSchedule: 'single',
  reminderRepeatIntervalMinutes: 1,
  enableReminderPulse: true,
  inkPaletteCount: 4,
  schemaVersion: SETTINGS_SCHEMA_VERSION,
});

export const ACCENT_PALETTE: Record<string, { base: string; hover: string }> = {
  ink: { base: '#0D6EFD', hover: '#0B5ED7' },
  emerald: { base: '#2EBA7B', hover: '#27996A' },
  amber: { base: '#F59F0B', hover: '#D98706' },
  violet: { base: '#7C4DFF', hover: '#6B3DE6' },
  slate: { base: '#4C6FFF', hover: '#3F5AD6' },
  rose: { base: '#FB7185', hover: '#E11D48' },
  teal: { base: '#14B8A6', hover: '#0D9488' },
};

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** Rounds halves upward. */
function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

function clampRepeatInterval(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.min(30, Math.max(0, roundHalfUp(value)));
}

export function normalizeTheme(theme: unknown): string {
  return typeof theme === 'string' && themes().includes(theme) ? theme : 'dark';
}

export function mergeSettingsWithDefaults(stored: unknown): AppSettings {
  const source = isRecord(stored) ? stored : {};
  return {
    ...DEFAULT_SETTINGS,
    ...source,
    schemaVersion: SETTINGS_SCHEMA_VERSION,
    theme: normalizeTheme('theme' in source ? source.theme : DEFAULT_SETTINGS.theme),
  } as AppSettings;
}

export function normalizeSettings(settings: AppSettings): AppSettings {
  const theme = normalizeTheme(settings.theme);
  const schedule = (REMINDER_SCHEDULES as readonly string[]).includes(settings.reminderSchedule)
    ? settings.reminderSchedule
    : 'off';
  const interval =
    settings.reminderRepeatIntervalMinutes > 30 ? 30 : settings.reminderRepeatIntervalMinutes;
  const inks = clampInkPaletteCount(settings.inkPaletteCount);
  if (
    theme === settings.theme &&
    schedule === settings.reminderSchedule &&
    interval === settings.reminderRepeatIntervalMinutes &&
    inks === settings.inkPaletteCount
  ) {
    return settings;
  }
  return {
    ...settings,
    theme,
    reminderSchedule: schedule,
    reminderRepeatIntervalMinutes: interval,
    inkPaletteCount: inks,
  };
}

/** Compact JSON with the keys in the defaults' order, for comparing payloads. */
function settingsText(settings: AppSettings): string {
  const ordered: Record<string, unknown> = {};
  for (const key of Object.keys(DEFAULT_SETTINGS)) ordered[key] = settings[key];
  for (const key of Object.keys(settings)) if (!(key in ordered)) ordered[key] = settings[key];
  return JSON.stringify(ordered);
}

// State of the store (none of it saved).
let loaded = false;
/** Set once the stored settings (or, after a failed load, the defaults) were applied. */
let appearanceOwned = false;
let lastPushedSchedule = 'single';
let lastPushedInterval = 1;
let userId: string | null = null;
let lastSentText: string | null = null;
let lastAppliedText: string | null = null;
let applyingRemote = false;
let stopRemote: (() => void) | null = null;
let settingsFile: Promise<KeyValueStore> | null = null;

function openSettingsStore(): Promise<KeyValueStore> {
  settingsFile ??= openStore(SETTINGS_FILE);
  return settingsFile;
}

function root(): HTMLElement | null {
  return typeof document === 'undefined' ? null : document.documentElement;
}

function writeLocal(key: string, value: string, warning: string): void {
  if (typeof window === 'undefined') return;
  try {
    window.localStorage?.setItem(key, value);
  } catch (error) {
    console.warn(warning, error);
  }
}

export function applyTheme(theme: string): void {
  const element = root();
  if (!element) return;
  const applied = theme === 'glass' && !isGlassThemeEnabled() ? 'dark' : theme;
  element.setAttribute('data-theme', applied);
  writeLocal(THEME_STORAGE_KEY, applied, 'Failed to persist theme preference:');
  if (isShellRuntime()) {
    void tryInvokeCommand('set_window_vibrancy', {
      enabled: isGlassThemeEnabled() && applied === 'glass',
    });
  }
}

export function applyFontSize(size: string): void {
  root()?.setAttribute('data-font-size', size);
}

export function applyFontFamily(family: string): void {
  root()?.setAttribute('data-font-family', family);
}

export function applyUiScale(scale: string): void {
  const element = root();
  if (!element) return;
  element.setAttribute('data-scale', scale);
  writeLocal(SCALE_STORAGE_KEY, scale, 'Failed to persist ui scale preference:');
}

export function applyDensity(compact: boolean): void {
  root()?.setAttribute('data-density', compact ? 'compact' : 'comfortable');
}

export function applyAccentColor(accent: string, theme: string): void {
  const element = root();
  if (!element) return;
  const resolved = accent === 'system' ? (theme === 'dark' ? 'emerald' : 'ink') : accent;
  const colours = ACCENT_PALETTE[resolved] ?? ACCENT_PALETTE.ink;
  element.style.setProperty('--accent-color', colours.base);
  element.style.setProperty('--accent-hover', colours.hover);
  element.style.setProperty('--due-color-upcoming', colours.base);
  element.style.setProperty('--due-color-completed', colours.base);
  element.setAttribute('data-accent', accent);
  element.setAttribute('data-accent-resolved', resolved);
}

async function persistSettings(settings: AppSettings): Promise<void> {
  try {
    const file = await openSettingsStore();
    await file.set(SETTINGS_KEY, settings);
    await file.save();
  } catch (error) {
    console.error('Failed to persist settings:', error);
  }
}

function pushReminderSchedule(schedule: string): void {
  if (!(REMINDER_SCHEDULES as readonly string[]).includes(schedule)) return;
  lastPushedSchedule = schedule;
  if (isShellRuntime()) void tryInvokeCommand('set_reminder_schedule_command', { schedule });
}

function pushReminderRepeatInterval(minutes: number): void {
  const value = clampRepeatInterval(minutes);
  lastPushedInterval = value;
  if (isShellRuntime()) {
    void tryInvokeCommand('set_reminder_repeat_interval_command', { minutes: value });
  }
}

function pushSettingsToRemote(settings: AppSettings): void {
  if (!userId || applyingRemote) return;
  upsertRemoteSettings(settings).catch((error: unknown) =>
    console.warn('Failed to persist user settings to Supabase:', error),
  );
}

function applySettingsEffects(settings: AppSettings): void {
  // Until the stored settings are read, the boot script's theme and scale stay on screen.
  if (appearanceOwned) {
    applyTheme(settings.theme);
  }
  applyFontSize(settings.fontSize);
  applyFontFamily(settings.fontFamily);
  if (appearanceOwned) applyUiScale(settings.uiScale);
  applyDensity(settings.compactMode);
  applyAccentColor(settings.accentColor, settings.theme);
  if (loaded) {
    void persistSettings(settings);
    if (userId) {
      // Also for a remote change: a later one back to our older upload is no echo.
      lastSentText = settingsText(mergeSettingsWithDefaults(settings));
      pushSettingsToRemote(settings);
    }
  }
  if (settings.reminderSchedule !== lastPushedSchedule) {
    pushReminderSchedule(settings.reminderSchedule);
  }
  if (settings.reminderRepeatIntervalMinutes !== lastPushedInterval) {
    pushReminderRepeatInterval(settings.reminderRepeatIntervalMinutes);
  }
}

const state = writable<AppSettings>({ ...DEFAULT_SETTINGS });

function setSettings(next: AppSettings): void {
  state.set(next);
  applySettingsEffects(next);
}

function update(changes: Partial<AppSettings>): void {
  setSettings({ ...get(state), ...changes });
}

/** A remote payload as local settings; this device's start-with-login choice stays its own. */
function fromRemotePayload(payload: unknown): AppSettings | null {
  if (!isRecord(payload)) return null;
  const next = normalizeSettings(mergeSettingsWithDefaults(payload));
  return { ...next, launchOnStartup: get(state).launchOnStartup };
}

async function pullRemoteSettings(): Promise<void> {
  try {
    const payload = await fetchRemoteSettings();
    if (payload !== null && payload !== undefined) {
      const next = fromRemotePayload(payload);
      if (!next) {
        console.warn('Ignoring remote settings that are not an object.');
        return;
      }
      setSettings(next);
      await persistSettings(next);
      return;
    }
    await upsertRemoteSettings(get(state));
    void watchRemoteSettings();
  } catch (error) {
    console.warn('Failed to sync settings with Supabase:', error);
  }
}

async function watchRemoteSettings(): Promise<void> {
  try {
    const stop = await subscribeToRemoteSettings((payload) => {
      const next = fromRemotePayload(payload);
      if (!next) return;
      const text = settingsText(next);
      if (text === lastSentText || text === lastAppliedText) return;
      applyingRemote = true;
      try {
        lastAppliedText = text;
        setSettings(next);
        void persistSettings(next);
      } finally {
        applyingRemote = false;
      }
    });
    const previous = stopRemote;
    stopRemote = stop;
    previous?.();
    if (!userId) {
      // Signed out while subscribing.
      stopRemote = null;
      stop();
    }
  } catch (error) {
    console.warn('Failed to subscribe to remote settings changes:', error);
  }
}

function startRemoteMirror(): void {
  void pullRemoteSettings();
  void watchRemoteSettings();
}

function followAuth(value: AuthState): void {
  const next = value.status === 'authenticated' ? (value.session?.user?.id ?? null) : null;
  if (next === userId) return;
  userId = next;
  if (!next) {
    stopRemote?.();
    stopRemote = null;
    lastSentText = null;
    lastAppliedText = null;
    return;
  }
  if (loaded) startRemoteMirror();
}

export async function loadSettings(): Promise<void> {
  try {
    const file = await openSettingsStore();
    const stored = await file.get<unknown>(SETTINGS_KEY);
    const version =
      isRecord(stored) && typeof stored.schemaVersion === 'number' ? stored.schemaVersion : 1;
    let next = mergeSettingsWithDefaults(stored);
    if (version < 2 && next.reminderRepeatIntervalMinutes <= 0) {
      next = { ...next, reminderRepeatIntervalMinutes: 1 };
    }
    const plugin = await loadAutostartPlugin();
    if (plugin) {
      try {
        next = { ...next, launchOnStartup: await plugin.isEnabled() };
      } catch {
        // The stored flag stays.
      }
    } else {
      next = { ...next, launchOnStartup: next.launchOnStartup === true && isShellRuntime() };
    }
    pushReminderSchedule(next.reminderSchedule);
    pushReminderRepeatInterval(next.reminderRepeatIntervalMinutes);
    appearanceOwned = true;
    setSettings(normalizeSettings(next));
  } catch (error) {
    console.error('Failed to load settings:', error);
    appearanceOwned = true;
    setSettings(normalizeSettings({ ...DEFAULT_SETTINGS }));
    pushReminderSchedule('single');
    pushReminderRepeatInterval(1);
  } finally {
    loaded = true;
    if (userId) startRemoteMirror();
  }
}

async function setLaunchOnStartup(enabled: boolean): Promise<void> {
  try {
    const plugin = await loadAutostartPlugin();
    if (plugin) {
      if (enabled) await plugin.enable();
      else await plugin.disable();
    } else if (isShellRuntime()) {
      console.warn('Autostart plugin unavailable; skipping native configuration.');
    }
  } catch (error) {
    console.error('Failed to update launch on startup:', error);
    throw error;
  }
  update({ launchOnStartup: enabled });
}

export const settings = {
  subscribe: state.subscribe,
  setLaunchOnStartup,
  setHideCompletedTasks: (value: boolean) => update({ hideCompletedTasks: value }),
  setAppTheme: (theme: string) => {
    if (themes().includes(theme)) update({ theme });
  },
  setFontSize: (fontSize: string) => update({ fontSize }),
  setFontFamily: (fontFamily: string) => update({ fontFamily }),
  setUiScale: (uiScale: string) => update({ uiScale }),
  setCompactMode: (compactMode: boolean) => update({ compactMode }),
  setShowTimeline: (showTimeline: boolean) => update({ showTimeline }),
  setShowDueMeta: (showDueMeta: boolean) => update({ showDueMeta }),
  setAccentColor: (accent: string) => {
    if ((ACCENT_COLORS as readonly string[]).includes(accent)) update({ accentColor: accent });
  },
  setReminderSchedule: (schedule: string) => {
    if ((REMINDER_SCHEDULES as readonly string[]).includes(schedule)) {
      update({ reminderSchedule: schedule });
    }
  },
  setReminderRepeatIntervalMinutes: (minutes: number) =>
    update({ reminderRepeatIntervalMinutes: clampRepeatInterval(minutes) }),
  setKeepRemindingPastDue: (value: boolean) => update({ keepRemindingPastDue: value }),
  setEnableReminderPulse: (value: boolean) => update({ enableReminderPulse: value }),
  setInkPaletteCount: (count: number) => update({ inkPaletteCount: clampInkPaletteCount(count) }),
};

// The task views read their few settings from their own layer.
state.subscribe((current) =>
  setTaskViewPreferences({
    enableReminderPulse: current.enableReminderPulse !== false,
    showDueMeta: current.showDueMeta !== false,
    showTimeline: current.showTimeline !== false,
    hideCompletedTasks: current.hideCompletedTasks === true,
  }),
);

/** Whether the stored settings have been read (successfully or not). */
export function isSettingsLoaded(): boolean {
  return loaded;
}

let started: Promise<void> | null = null;

/** Starts the store once per page: follows the sign-in state and loads the stored settings. */
export function startSettings(): Promise<void> {
  if (!started) {
    applySettingsEffects(get(state));
    auth.subscribe(followAuth);
    started = loadSettings();
  }
  return started;
}
