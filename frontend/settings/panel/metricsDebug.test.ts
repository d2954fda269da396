import { afterEach, describe, expect, it } from 'vitest';
import { METRICS_DEBUG_EVENT, METRICS_DEBUG_FLAG, MetricsDebugSwitch } from './metricsDebug.svelte';
import { MetricsTable } from './metricsTable.svelte';

type FlagWindow = Window & Record<string, unknown>;
const flagWindow = window as unknown as FlagWindow;
const send = (detail?: unknown) =>
  window.dispatchEvent(new CustomEvent(METRICS_DEBUG_EVENT, { detail }));

let stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  delete flagWindow[METRICS_DEBUG_FLAG];
});

function listening(): MetricsDebugSwitch {
  const debug = new MetricsDebugSwitch(window);
  stops.push(debug.listen(window));
  return debug;
}

describe('metrics debug switch', () => {
  it.each([
    ['on', [{ enabled: true }], false, true],
    ['off again', [{ enabled: true }, { enabled: 0 }], false, false],
    ['off while the flag is set', [{ enabled: false }], true, true],
    ['without a field, from the flag', [undefined], true, true],
    ['without a field and no flag', [{ other: 1 }], false, false],
  ])('a change event %s', (_name, details, flag, enabled) => {
    const debug = listening();
    if (flag) flagWindow[METRICS_DEBUG_FLAG] = true;
    for (const detail of details) send(detail);
    expect(debug.enabled).toBe(enabled);
  });

  it('keeps a change sent before the table exists for the table made later', () => {
    const debug = listening();
    send({ enabled: true });
    const table = new MetricsTable({ fetchMetricSummary: async () => [], debugSwitch: debug });
    expect(table.enabled).toBe(true);
  });

  it('switches on the moment the global flag is set, and never off by it', () => {
    const debug = listening();
    expect(debug.enabled).toBe(false);
    flagWindow[METRICS_DEBUG_FLAG] = 1;
    expect(debug.enabled).toBe(true);
    expect(flagWindow[METRICS_DEBUG_FLAG]).toBe(1);
    flagWindow[METRICS_DEBUG_FLAG] = false;
    expect(debug.enabled).toBe(true);
  });

  it('hears nothing once stopped, and leaves the flag as it was last set', () => {
    const debug = new MetricsDebugSwitch(window);
    const stop = debug.listen(window);
    flagWindow[METRICS_DEBUG_FLAG] = '';
    stop();
    send({ enabled: true });
    expect(debug.enabled).toBe(false);
    expect(flagWindow[METRICS_DEBUG_FLAG]).toBe('');
    flagWindow[METRICS_DEBUG_FLAG] = true;
    expect(debug.enabled).toBe(false);
  });
});
