import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { get } from 'svelte/store';
import { reminderPulse, triggerReminderPulse } from './reminderPulse';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.runAllTimers();
  vi.useRealTimers();
});

test('a pulse lasts its duration', () => {
  triggerReminderPulse('a');
  expect(get(reminderPulse).has('a')).toBe(true);
  vi.advanceTimersByTime(1999);
  expect(get(reminderPulse).has('a')).toBe(true);
  vi.advanceTimersByTime(1);
  expect(get(reminderPulse).has('a')).toBe(false);
});

test('a second trigger restarts the animation and the full duration', () => {
  const seen: boolean[] = [];
  const stop = reminderPulse.subscribe((set) => seen.push(set.has('b')));
  triggerReminderPulse('b');
  vi.advanceTimersByTime(1500);
  triggerReminderPulse('b');
  // The card loses the class for one frame, then gets it back.
  expect(get(reminderPulse).has('b')).toBe(false);
  vi.advanceTimersByTime(20);
  expect(get(reminderPulse).has('b')).toBe(true);
  vi.advanceTimersByTime(1970);
  expect(get(reminderPulse).has('b')).toBe(true);
  vi.advanceTimersByTime(20);
  expect(get(reminderPulse).has('b')).toBe(false);
  stop();
  expect(seen).toEqual([false, true, false, true, false]);
});

test('pulses of different tasks are independent and an empty id does nothing', () => {
  triggerReminderPulse('c');
  vi.advanceTimersByTime(1000);
  triggerReminderPulse('d');
  triggerReminderPulse('');
  vi.advanceTimersByTime(1000);
  expect([...get(reminderPulse)]).toEqual(['d']);
});
