import { beforeEach, describe, expect, it, vi } from 'vitest';

const calls = vi.hoisted(() => ({
  order: [] as string[],
  log: [] as string[],
  task: null as null | (() => Promise<void>),
  scribble: null as null | (() => Promise<void>),
}));

vi.mock('$tasks/taskService', () => ({
  syncPendingTaskMutations: () => {
    calls.order.push('tasks');
    return calls.task ? calls.task() : Promise.resolve();
  },
}));
vi.mock('$scribble/scribbleService', () => ({
  scribbleService: {
    flushScribbleQueue: () => {
      calls.order.push('scribble');
      return calls.scribble ? calls.scribble() : Promise.resolve();
    },
  },
}));
vi.mock('./authLog', () => ({ logAuthStep: (text: string) => calls.log.push(text) }));

const { flushQueuedSync } = await import('./queuedSync');

beforeEach(() => {
  calls.order.length = 0;
  calls.log.length = 0;
  calls.task = null;
  calls.scribble = null;
});

describe('flushQueuedSync', () => {
  it('starts both modules’ flushes before either ends, and waits for both', async () => {
    let releaseTask!: () => void;
    calls.task = () => new Promise<void>((resolve) => (releaseTask = resolve));
    const done = flushQueuedSync('initial-session');
    await Promise.resolve();
    expect(calls.order).toEqual(['tasks', 'scribble']);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(calls.log).toEqual([]);
    releaseTask();
    await done;
    expect(calls.log).toEqual(['queued sync complete (initial-session)']);
  });

  it.each<[string, () => Promise<void>, () => Promise<void>, string]>([
    [
      'one failure',
      () => Promise.reject(new Error('Supabase environment variables are not configured')),
      () => Promise.resolve(),
      'queued sync failed (auth-event:signed-in): Supabase environment variables are not configured',
    ],
    [
      'both, an error and a value that is no error',
      () => Promise.reject(new Error('offline')),
      () => Promise.reject({ code: '500' }),
      'queued sync failed (auth-event:signed-in): offline | {"code":"500"}',
    ],
  ])('logs %s joined by " | " and does not fail', async (_name, task, scribble, line) => {
    calls.task = task;
    calls.scribble = scribble;
    await expect(flushQueuedSync('auth-event:signed-in')).resolves.toBeUndefined();
    expect(calls.log).toEqual([line]);
  });
});
