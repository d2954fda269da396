import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DEMO_LOADED_KEY,
  ONBOARDING_STATUS_KEY,
  persistDemoLoaded,
  persistOnboardingStatus,
  readOnboardingState,
  resolveOnboardingAtMount,
} from './onboardingState';

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('the status at mount', () => {
  it.each([
    {
      stored: null,
      want: { welcomeOpen: true, resumeTour: false },
      after: 'pending',
    },
    { stored: 'pending', want: { welcomeOpen: true, resumeTour: false }, after: 'pending' },
    { stored: 'completed', want: { welcomeOpen: false, resumeTour: false }, after: 'completed' },
    { stored: 'skipped', want: { welcomeOpen: false, resumeTour: false }, after: 'skipped' },
    {
      stored: 'in-progress',
      want: { welcomeOpen: false, resumeTour: true },
      after: 'in-progress',
    },
    { stored: 'banana', want: { welcomeOpen: true, resumeTour: false }, after: 'banana' },
  ])('$stored', ({ stored, want, after }) => {
    if (stored !== null) localStorage.setItem(ONBOARDING_STATUS_KEY, stored);
    expect(resolveOnboardingAtMount()).toEqual({ ...want, demoLoaded: false });
    expect(localStorage.getItem(ONBOARDING_STATUS_KEY)).toBe(after);
  });

  it.each([
    ['1', true],
    ['true', false],
    [null, false],
  ])('a demo flag of %j reads as %s', (flag, loaded) => {
    if (flag !== null) localStorage.setItem(DEMO_LOADED_KEY, flag);
    expect(readOnboardingState()?.demoLoaded).toBe(loaded);
    expect(resolveOnboardingAtMount().demoLoaded).toBe(loaded);
  });

  it('opens nothing when local storage cannot be read', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    expect(resolveOnboardingAtMount()).toEqual({
      welcomeOpen: false,
      resumeTour: false,
      demoLoaded: false,
    });
    expect(setItem).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith('Unable to read onboarding state', expect.any(Error));
  });
});

describe('writes', () => {
  it('stores the status and the demo flag', () => {
    expect(persistOnboardingStatus('in-progress')).toBe(true);
    expect(persistDemoLoaded()).toBe(true);
    expect(localStorage.getItem(ONBOARDING_STATUS_KEY)).toBe('in-progress');
    expect(localStorage.getItem(DEMO_LOADED_KEY)).toBe('1');
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    { write: () => persistOnboardingStatus('skipped'), log: 'Unable to persist onboarding state' },
    { write: () => persistDemoLoaded(), log: 'Unable to persist demo seed state' },
  ])('logs "$log" when the write fails', ({ write, log }) => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(write()).toBe(false);
    expect(warn).toHaveBeenCalledWith(log, expect.any(Error));
  });
});
