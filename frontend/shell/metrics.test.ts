import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '$shell/testing/fakeShell';

let metrics: typeof import('./metrics');

let shell: FakeShell | null = null;

beforeEach(async () => {
  vi.resetModules();
  metrics = await import('./metrics');
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-03-04T13:00:00Z'));
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('logMetricEvent', () => {
  it.each([
    { name: 'a blank kind', kind: '   ', metadata: { a: 1 }, sent: [] },
    { name: 'an empty kind', kind: '', metadata: undefined, sent: [] },
    {
      name: 'a padded kind, as given',
      kind: ' task_planned ',
      metadata: { taskId: 'x', hasDueDate: true },
      sent: [{ kind: ' task_planned ', metadata: { taskId: 'x', hasDueDate: true } }],
    },
    { name: 'absent metadata', kind: 'k', metadata: undefined, sent: [{ kind: 'k' }] },
    { name: 'null metadata', kind: 'k', metadata: null, sent: [{ kind: 'k' }] },
  ])('inside the shell, $name', async ({ kind, metadata, sent }) => {
    shell = installFakeShell({ log_metric_event_command: () => null });
    await metrics.logMetricEvent(kind, metadata);
    expect(shell.callsOf('log_metric_event_command')).toEqual(sent);
  });

  it('a failing command is absorbed; only the bridge logs it', async () => {
    shell = installFakeShell({
      log_metric_event_command: () => {
        throw new Error('metric kind must not be empty');
      },
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(metrics.logMetricEvent('k')).resolves.toBeUndefined();
    expect(warn.mock.calls.map((call) => call[0])).toEqual([
      '[shellBridge] Failed invoke "log_metric_event_command"',
    ]);
  });
});

describe('fetchMetricSummary', () => {
  it.each([
    {
      answer: [{ kind: 'a', total: 2, last_7d: 1 }],
      expected: [{ kind: 'a', total: 2, last_7d: 1 }],
    },
    { answer: { rows: [] }, expected: [] },
    { answer: null, expected: [] },
  ])('answers $expected for $answer', async ({ answer, expected }) => {
    shell = installFakeShell({ get_metrics_summary_command: () => answer });
    await expect(metrics.fetchMetricSummary()).resolves.toEqual(expected);
    expect(shell.callsOf('get_metrics_summary_command')).toEqual([{}]);
  });

  it('a failed call answers an empty list', async () => {
    shell = installFakeShell({
      get_metrics_summary_command: () => {
        throw new Error('failed to query metrics: locked');
      },
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(metrics.fetchMetricSummary()).resolves.toEqual([]);
  });
});

describe('in a plain browser', () => {
  it('sends nothing and the summary is empty, while telemetry still announces itself', async () => {
    const invoke = vi.fn();
    await metrics.logMetricEvent('k', { a: 1 });
    await expect(metrics.fetchMetricSummary()).resolves.toEqual([]);
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push((event as CustomEvent).detail);
    window.addEventListener('quorvel_telemetry', listener);
    metrics.trackTelemetry('fresh_ink_awarded', { ink_color: 'indigo' });
    window.removeEventListener('quorvel_telemetry', listener);
    expect(seen).toEqual([
      {
        event: 'fresh_ink_awarded',
        params: { ink_color: 'indigo' },
        timestamp: Date.parse('2026-03-04T13:00:00Z'),
      },
    ]);
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('trackTelemetry', () => {
  it('dispatches the window event before the native call', async () => {
    const order: string[] = [];
    shell = installFakeShell({
      log_metric_event_command: (args) => {
        order.push(`call ${String(args.kind)}`);
        return null;
      },
    });
    const listener = () => order.push('event');
    window.addEventListener('quorvel_telemetry', listener);
    metrics.trackTelemetry('ink_v2_atmosphere_bold_changed', { to_ink: 'sky' });
    order.push('returned');
    window.removeEventListener('quorvel_telemetry', listener);
    await vi.waitFor(() => expect(order).toHaveLength(3));
    expect(order).toEqual(['event', 'returned', 'call ink_v2_atmosphere_bold_changed']);
    expect(shell.callsOf('log_metric_event_command')).toEqual([
      { kind: 'ink_v2_atmosphere_bold_changed', metadata: { to_ink: 'sky' } },
    ]);
  });
});
