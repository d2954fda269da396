import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  RECORD_HERO_DEMO_EVENT,
  RUN_SCRIPT_EVENT,
  START_HERO_DEMO_EVENT,
  attachDemoEvents,
  type DemoBoard,
  type DemoEventHandlers,
} from './demoEvents';

const board: DemoBoard = {
  closeAll: () => {},
  openSettings: () => {},
  pauseTour: () => {},
  selectTab: () => {},
};

// A handler module whose loading the test settles by hand, recording what it was handed.
function handlerModule() {
  const seen: string[] = [];
  const record = (event: Event) =>
    seen.push(`${event.type}:${(event as CustomEvent).detail?.script ?? ''}`);
  const handlers: DemoEventHandlers = {
    [RUN_SCRIPT_EVENT]: record,
    [START_HERO_DEMO_EVENT]: record,
    [RECORD_HERO_DEMO_EVENT]: record,
  };
  let settle: (loaded: boolean) => void = () => {};
  const load = vi.fn(
    () =>
      new Promise<{ demoEventHandlers(board: DemoBoard): DemoEventHandlers }>((resolve, reject) => {
        settle = (loaded) =>
          loaded ? resolve({ demoEventHandlers: () => handlers }) : reject(new Error('offline'));
      }),
  );
  return { seen, load, settle: (loaded: boolean) => settle(loaded) };
}

const send = (type: string, script?: string) =>
  window.dispatchEvent(new CustomEvent(type, { detail: script ? { script } : null }));
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

let detach: (() => void) | null = null;
afterEach(() => {
  detach?.();
  detach = null;
  vi.restoreAllMocks();
});

describe('attachDemoEvents', () => {
  it('loads the handlers at the first event and hands them every event in the order it came', async () => {
    const module = handlerModule();
    detach = attachDemoEvents(board, module.load);
    expect(module.load).not.toHaveBeenCalled();

    send(RUN_SCRIPT_EVENT, 'add-task');
    send(START_HERO_DEMO_EVENT);
    send(RUN_SCRIPT_EVENT, 'ink');
    expect(module.load).toHaveBeenCalledTimes(1);
    expect(module.seen).toEqual([]);

    module.settle(true);
    await settled();
    expect(module.seen).toEqual([
      'quorvel:run-script:add-task',
      'quorvel:start-hero-demo:',
      'quorvel:run-script:ink',
    ]);

    send(RECORD_HERO_DEMO_EVENT);
    expect(module.seen.at(-1)).toBe('quorvel:record-hero-demo:');
    expect(module.load).toHaveBeenCalledTimes(1);
  });

  it('hands nothing on once detached, also what waited for the load', async () => {
    const module = handlerModule();
    detach = attachDemoEvents(board, module.load);
    send(RUN_SCRIPT_EVENT, 'add-task');
    detach();
    detach = null;
    module.settle(true);
    await settled();
    send(RUN_SCRIPT_EVENT, 'ink');
    expect(module.seen).toEqual([]);
  });

  it('drops the events of a failed load, and the next event loads again', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const module = handlerModule();
    detach = attachDemoEvents(board, module.load);
    send(RUN_SCRIPT_EVENT, 'add-task');
    module.settle(false);
    await settled();
    expect(errors).toHaveBeenCalledWith('Failed to load the demos:', expect.any(Error));

    send(RUN_SCRIPT_EVENT, 'ink');
    expect(module.load).toHaveBeenCalledTimes(2);
    module.settle(true);
    await settled();
    expect(module.seen).toEqual(['quorvel:run-script:ink']);
  });
});
