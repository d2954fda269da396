import { describe, expect, it } from 'vitest';
import { lastSyncedLabel, pendingSummary, syncBadgeState } from './syncLabels';

const CLOCK = Date.parse('2025-01-15T10:00:00.000Z');
const before = (ms: number) => new Date(CLOCK - ms).toISOString();

describe('lastSyncedLabel', () => {
  it.each([
    [null, null],
    ['', null],
    ['not a time', null],
    [before(0), 'Updated just now'],
    [before(59_999), 'Updated just now'],
    [new Date(CLOCK + 3_600_000).toISOString(), 'Updated just now'],
    [before(60_000), 'Updated 1m ago'],
    [before(59 * 60_000 + 59_999), 'Updated 59m ago'],
    [before(60 * 60_000), 'Updated 1h ago'],
    [before(23 * 3_600_000 + 3_599_999), 'Updated 23h ago'],
    [before(24 * 3_600_000), 'Updated 1d ago'],
    [before(9 * 24 * 3_600_000 + 5), 'Updated 9d ago'],
  ])('%s reads %s', (lastSyncedAt, expected) => {
    expect(lastSyncedLabel(lastSyncedAt, CLOCK)).toBe(expected);
  });
});

describe('pendingSummary', () => {
  it.each([
    [0, 0, 'All changes synced.'],
    [1, 0, '1 task update pending'],
    [2, 0, '2 task updates pending'],
    [0, 1, '1 scribble edit pending'],
    [0, 3, '3 scribble edits pending'],
    [1, 1, '1 task update pending • 1 scribble edit pending'],
    [4, 2, '4 task updates pending • 2 scribble edits pending'],
  ])('%i tasks and %i scribbles: %s', (tasks, scribbles, expected) => {
    expect(pendingSummary(tasks, scribbles)).toBe(expected);
  });
});

describe('syncBadgeState', () => {
  const base = {
    pendingTasks: 0,
    pendingScribbles: 0,
    isSyncing: false,
    lastError: null,
    lastSyncedAt: null,
  };
  it.each([
    [
      { ...base, lastError: 'boom', isSyncing: true, pendingTasks: 2 },
      false,
      'authenticated',
      'offline',
    ],
    [{ ...base, lastError: 'boom', isSyncing: true }, true, 'authenticated', 'error'],
    [{ ...base, isSyncing: true, pendingTasks: 2 }, true, 'authenticated', 'syncing'],
    [{ ...base, pendingScribbles: 1 }, true, 'authenticated', 'pending'],
    [base, true, 'authenticated', 'ok'],
    // Without a session nothing is synced, however empty the queues are.
    [{ ...base, pendingTasks: 10 }, true, 'disabled', 'offline'],
    [base, true, 'disabled', 'offline'],
    [base, true, 'signed-out', 'offline'],
    [{ ...base, isSyncing: true }, true, 'loading', 'offline'],
    [base, true, 'error', 'error'],
    [base, false, 'error', 'offline'],
  ])('%o online %s, sign-in %s: %s', (status, online, signIn, expected) => {
    expect(syncBadgeState(status, online, signIn)).toBe(expected);
  });
});
