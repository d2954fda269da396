import { afterEach, describe, expect, it } from 'vitest';
import { appendPageLog, getPageLog, openPageLog, type PageLogEntry } from './pageLog';

const target = window as unknown as { __QUORVEL_LOG?: PageLogEntry[] };
afterEach(() => delete target.__QUORVEL_LOG);

describe('page log', () => {
  it('is written only when it exists', () => {
    appendPageLog('info', 'Due date cleared', { taskId: 't' });
    expect(getPageLog()).toBeUndefined();
    openPageLog();
    appendPageLog('error', 'Failed to clear due date', { taskId: 't', error: 'boom' });
    expect(getPageLog()).toEqual([
      {
        type: 'error',
        message: 'Failed to clear due date',
        taskId: 't',
        error: 'boom',
        timestamp: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
      },
    ]);
  });

  it('keeps the last 200 entries when opened', () => {
    target.__QUORVEL_LOG = Array.from({ length: 250 }, (_, i) => ({
      type: 'info' as const,
      message: `entry ${i}`,
      timestamp: '',
    }));
    const log = openPageLog()!;
    expect(log).toHaveLength(200);
    expect(log[0].message).toBe('entry 50');
    expect(target.__QUORVEL_LOG).toBe(log);
  });
});
