import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { writable } from 'svelte/store';
import { get } from 'svelte/store';

const remote = vi.hoisted(() => ({
  payload: null as unknown,
  upserts: [] as unknown[],
  listener: null as ((payload: unknown) => void) | null,
}));
const authState = vi.hoisted(() => ({ store: null as unknown }));

vi.mock('$sync/supabaseSettingsAdapter', () => ({
  fetchRemoteSettings: async () => remote.payload,
  upsertRemoteSettings: async (value: unknown) => void remote.upserts.push(value),
  subscribeToRemoteSettings: async (callback: (payload: unknown) => void) => {
    remote.listener = callback;
    return () => (remote.listener = null);
  },
}));
vi.mock('$sync/auth', async () => {
  const { writable: make } = await import('svelte/store');
  const store = make({ status: 'loading', session: null, error: null });
  authState.store = store;
  return { auth: { subscribe: store.subscribe } };
});

type Module = typeof import('./settingsStore');

async function freshStore(stored?: unknown): Promise<Module> {
  vi.resetModules();
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.removeAttribute('data-scale');
  if (stored !== undefined) {
    localStorage.setItem('quorvel:settings.json', JSON.stringify({ settings: stored }));
  }
  return import('./settingsStore');
}

const authStore = () =>
  authState.store as ReturnType<typeof writable<{ status: string; session: unknown; error: null }>>;

beforeEach(() => {
  remote.payload = null;
  remote.upserts = [];
  remote.listener = null;
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('loadSettings', () => {
  it.each<[string, unknown, Record<string, unknown>]>([
    ['nothing stored', undefined, { theme: 'dark', reminderRepeatIntervalMinutes: 1 }],
    [
      'an old file with no repeat',
      { reminderRepeatIntervalMinutes: 0 },
      { reminderRepeatIntervalMinutes: 1 },
    ],
    [
      'a version 2 file with no repeat',
      { reminderRepeatIntervalMinutes: 0, schemaVersion: 2 },
      { reminderRepeatIntervalMinutes: 0 },
    ],
    ['too many inks', { inkPaletteCount: 12 }, { inkPaletteCount: 8 }],
    ['too few inks', { inkPaletteCount: 2 }, { inkPaletteCount: 4 }],
    ['half an ink', { inkPaletteCount: 5.5 }, { inkPaletteCount: 6 }],
    ['inks as text', { inkPaletteCount: '7' }, { inkPaletteCount: 4 }],
    ['glass with its switch off', { theme: 'glass' }, { theme: 'dark' }],
    ['an unknown theme', { theme: 'neon' }, { theme: 'dark' }],
    ['an unknown schedule', { reminderSchedule: 'hourly' }, { reminderSchedule: 'off' }],
    [
      'a long repeat',
      { reminderRepeatIntervalMinutes: 45, schemaVersion: 5 },
      { reminderRepeatIntervalMinutes: 30 },
    ],
    ['start at login in a browser', { launchOnStartup: true }, { launchOnStartup: false }],
    ['a key the store does not know', { futureFlag: 'x' }, { futureFlag: 'x', schemaVersion: 5 }],
  ])('%s', async (_name, stored, expected) => {
    const module = await freshStore(stored);
    await module.startSettings();
    expect(get(module.settings)).toMatchObject(expected);
  });

  it('leaves the boot script theme and scale alone until the stored ones are read', async () => {
    const module = await freshStore({ theme: 'paper', uiScale: 'large' });
    document.documentElement.setAttribute('data-theme', 'light');
    localStorage.setItem('quorvel-theme', 'paper');
    const loading = module.startSettings();
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem('quorvel-theme')).toBe('paper');
    await loading;
    expect(document.documentElement.getAttribute('data-theme')).toBe('paper');
    expect(document.documentElement.getAttribute('data-scale')).toBe('large');
    expect(localStorage.getItem('quorvel-ui-scale')).toBe('large');
  });

  it('writes nothing back until the first change, then the whole object', async () => {
    const module = await freshStore({ theme: 'fog', inkPaletteCount: 12 });
    await module.startSettings();
    expect(
      JSON.parse(localStorage.getItem('quorvel:settings.json')!).settings.inkPaletteCount,
    ).toBe(12);
    module.settings.setShowDueMeta(false);
    await vi.waitFor(() =>
      expect(JSON.parse(localStorage.getItem('quorvel:settings.json')!).settings).toMatchObject({
        showDueMeta: false,
        inkPaletteCount: 8,
        theme: 'fog',
      }),
    );
  });

  it.each<[string, (m: Module) => void, Record<string, unknown>]>([
    [
      'a repeat of 2.5',
      (m) => m.settings.setReminderRepeatIntervalMinutes(2.5),
      { reminderRepeatIntervalMinutes: 3 },
    ],
    [
      'a repeat of -4',
      (m) => m.settings.setReminderRepeatIntervalMinutes(-4),
      { reminderRepeatIntervalMinutes: 0 },
    ],
    [
      'a repeat of 100',
      (m) => m.settings.setReminderRepeatIntervalMinutes(100),
      { reminderRepeatIntervalMinutes: 30 },
    ],
    ['an unknown accent', (m) => m.settings.setAccentColor('gold'), { accentColor: 'system' }],
    [
      'an unknown schedule',
      (m) => m.settings.setReminderSchedule('hourly'),
      { reminderSchedule: 'single' },
    ],
    ['glass', (m) => m.settings.setAppTheme('glass'), { theme: 'dark' }],
    ['a palette of 3 inks', (m) => m.settings.setInkPaletteCount(3), { inkPaletteCount: 4 }],
    ['a palette of 7.5 inks', (m) => m.settings.setInkPaletteCount(7.5), { inkPaletteCount: 8 }],
    ['a palette of 12 inks', (m) => m.settings.setInkPaletteCount(12), { inkPaletteCount: 8 }],
  ])('setting %s', async (_name, change, expected) => {
    const module = await freshStore();
    await module.startSettings();
    change(module);
    expect(get(module.settings)).toMatchObject(expected);
  });

  it("sizes the palette with the ink module's own clamp", async () => {
    const module = await freshStore();
    const inks = await import('$ink/inks');
    expect(module.clampInkPaletteCount).toBe(inks.clampInkPaletteCount);
  });

  it.each([
    ['dark', 'emerald', '#2EBA7B'],
    ['midnight', 'ink', '#0D6EFD'],
  ])('accent "system" on %s resolves to %s', async (theme, resolved, colour) => {
    const module = await freshStore({ theme });
    await module.startSettings();
    const root = document.documentElement;
    expect(root.getAttribute('data-accent')).toBe('system');
    expect(root.getAttribute('data-accent-resolved')).toBe(resolved);
    expect(root.style.getPropertyValue('--accent-color')).toBe(colour);
  });
});

describe('the remote mirror', () => {
  const session = { user: { id: 'user-a' } };
  async function signedIn(stored: unknown, payload: unknown): Promise<Module> {
    const module = await freshStore(stored);
    remote.payload = payload;
    await module.startSettings();
    authStore().set({ status: 'authenticated', session, error: null });
    await vi.waitFor(() => expect(remote.listener).not.toBeNull());
    return module;
  }

  it("adopts the remote settings but keeps this device's start-at-login choice", async () => {
    const module = await signedIn(
      { theme: 'light', launchOnStartup: false },
      { theme: 'sunrise', launchOnStartup: true, compactMode: true },
    );
    await vi.waitFor(() => expect(get(module.settings).theme).toBe('sunrise'));
    expect(get(module.settings)).toMatchObject({ compactMode: true, launchOnStartup: false });
  });

  it('uploads the local settings when the user has no remote row', async () => {
    await signedIn({ theme: 'fog' }, null);
    await vi.waitFor(() => expect(remote.upserts).toHaveLength(1));
    expect(remote.upserts[0]).toMatchObject({ theme: 'fog' });
  });

  it('applies a change from another device without sending it back, and skips its own echo', async () => {
    const module = await signedIn({ theme: 'fog' }, { theme: 'fog' });
    await vi.waitFor(() => expect(remote.upserts.length).toBeGreaterThan(0));
    const sent = remote.upserts.length;
    remote.listener!({ ...get(module.settings), theme: 'midnight' });
    expect(get(module.settings).theme).toBe('midnight');
    expect(remote.upserts).toHaveLength(sent);

    module.settings.setCompactMode(true);
    expect(remote.upserts).toHaveLength(sent + 1);
    remote.listener!(remote.upserts.at(-1));
    remote.listener!('not settings');
    remote.listener!([1, 2]);
    expect(get(module.settings)).toMatchObject({ theme: 'midnight', compactMode: true });
  });

  it('takes a change back to what it last sent from another device', async () => {
    const module = await signedIn({ theme: 'fog' }, { theme: 'fog' });
    await vi.waitFor(() => expect(remote.upserts.length).toBeGreaterThan(0));
    const first = { ...get(module.settings) };
    remote.listener!({ ...first, theme: 'midnight' });
    expect(get(module.settings).theme).toBe('midnight');
    remote.listener!(first);
    expect(get(module.settings).theme).toBe('fog');
  });

  it('ignores a remote payload that is no object', async () => {
    const module = await signedIn({ theme: 'fog' }, 'garbage');
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(get(module.settings).theme).toBe('fog');
    expect(remote.upserts).toEqual([]);
  });

  it('drops the subscription when the user signs out', async () => {
    await signedIn({}, null);
    authStore().set({ status: 'signed-out', session: null, error: null });
    expect(remote.listener).toBeNull();
  });
});

describe('task view preferences', () => {
  it('follow the settings the task views read', async () => {
    const module = await freshStore({ hideCompletedTasks: true, showTimeline: false });
    const { taskViewPreferences } = await import('$tasks/viewPreferences');
    await module.startSettings();
    expect(get(taskViewPreferences)).toEqual({
      enableReminderPulse: true,
      showDueMeta: true,
      showTimeline: false,
      hideCompletedTasks: true,
    });
    module.settings.setEnableReminderPulse(false);
    expect(get(taskViewPreferences).enableReminderPulse).toBe(false);
  });
});
