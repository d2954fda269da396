import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { dismissNotification, notificationList, pushNotification } from './notifications';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-03-01T10:00:00Z'));
});
afterEach(() => {
  for (const notice of get(notificationList)) dismissNotification(notice.id);
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('in-app notices', () => {
  it('removes a notice 12,000 ms after it was pushed', () => {
    const id = pushNotification({ title: 'Tasks cleared', body: 'All tasks were removed.' });
    expect(get(notificationList)).toEqual([
      {
        id,
        title: 'Tasks cleared',
        body: 'All tasks were removed.',
        receivedAt: '2026-03-01T10:00:00.000Z',
      },
    ]);
    vi.advanceTimersByTime(11_999);
    expect(get(notificationList)).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(get(notificationList)).toEqual([]);
  });

  it('keeps a persisting notice until dismissed', () => {
    const id = pushNotification({ title: 'Failed to clear tasks', body: 'x', persist: true });
    vi.advanceTimersByTime(60_000);
    expect(get(notificationList).map((n) => n.id)).toEqual([id]);
    dismissNotification(id);
    expect(get(notificationList)).toEqual([]);
  });

  it('keeps push order and ignores unknown ids', () => {
    const a = pushNotification({ title: 'A', body: '' });
    const b = pushNotification({ title: 'B', body: '' });
    dismissNotification('unknown');
    expect(get(notificationList).map((n) => n.id)).toEqual([a, b]);
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('makes a time-based id without UUID support', () => {
    vi.stubGlobal('crypto', {});
    const id = pushNotification({ title: 'A', body: '' });
    expect(id).toMatch(new RegExp(`^${Date.now().toString(36)}-[0-9a-f]+$`));
  });
});
