import { afterEach, describe, expect, it } from 'vitest';
import {
  HARD_SNOOZE_MS,
  OFFLINE_SNOOZE_KEY,
  SOFT_SNOOZE_MS,
  liftOfflineSnooze,
  readOfflineSnooze,
  snoozeOfflineNotice,
} from './offlineNotice';

const NOW = Date.UTC(2026, 2, 4, 12, 0, 0);

afterEach(() => localStorage.clear());

describe('reading the snooze', () => {
  it.each([
    ['absent', null, false],
    ['one hour ahead', String(NOW + 3_600_000), true],
    ['one millisecond ahead', String(NOW + 1), true],
    ['exactly now', String(NOW), false],
    ['in the past', String(NOW - 1), false],
    ['garbage', 'soon', false],
    ['empty', '', false],
    ['infinite', 'Infinity', false],
  ])('%s', (_name, stored, snoozed) => {
    if (stored !== null) localStorage.setItem(OFFLINE_SNOOZE_KEY, stored);
    expect(readOfflineSnooze(NOW)).toBe(snoozed);
  });
});

describe('snoozing', () => {
  it.each([
    ['soft', SOFT_SNOOZE_MS, 86_400_000],
    ['hard', HARD_SNOOZE_MS, 604_800_000],
  ] as const)('%s lasts %d ms', (kind, span, expected) => {
    expect(span).toBe(expected);
    snoozeOfflineNotice(kind, NOW);
    expect(localStorage.getItem(OFFLINE_SNOOZE_KEY)).toBe(String(NOW + expected));
    expect(readOfflineSnooze(NOW + expected - 1)).toBe(true);
    expect(readOfflineSnooze(NOW + expected)).toBe(false);
  });

  it('is hard by default and lifted by signing in', () => {
    snoozeOfflineNotice(undefined, NOW);
    expect(localStorage.getItem(OFFLINE_SNOOZE_KEY)).toBe(String(NOW + HARD_SNOOZE_MS));
    liftOfflineSnooze();
    expect(localStorage.getItem(OFFLINE_SNOOZE_KEY)).toBeNull();
    expect(readOfflineSnooze(NOW)).toBe(false);
  });
});
