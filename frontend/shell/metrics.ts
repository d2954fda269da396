// Usage metrics: recorded in the local database through the native side, never sent anywhere.
import { isShellRuntime, tryInvokeCommand } from './shellBridge';
import type { CommandArgs, MetricSummaryRow } from './nativeCommands';

export const TELEMETRY_EVENT = 'quorvel_telemetry';

export type MetricMetadata = Record<string, unknown>;

export type { MetricSummaryRow } from './nativeCommands';

export interface TelemetryDetail {
  event: string;
  params: MetricMetadata;
  timestamp: number;
}

/** Records one event; answers nothing and never fails (the soft call logs a failure). */
export async function logMetricEvent(
  kind: string,
  metadata?: MetricMetadata | null,
): Promise<void> {
  if (!isShellRuntime()) return;
  if (typeof kind !== 'string' || kind.trim() === '') return;
  const args: CommandArgs<'log_metric_event_command'> = { kind };
  if (metadata !== undefined && metadata !== null) args.metadata = metadata;
  await tryInvokeCommand('log_metric_event_command', args);
}

/** The per-kind counts, or an empty list outside the shell or on any failure. */
export async function fetchMetricSummary(): Promise<MetricSummaryRow[]> {
  if (!isShellRuntime()) return [];
  const rows = await tryInvokeCommand('get_metrics_summary_command');
  return Array.isArray(rows) ? (rows as MetricSummaryRow[]) : [];
}

/** The module as one object, as `trackTelemetry` loads it. */
export const metrics = { logMetricEvent, fetchMetricSummary };

/** Where `trackTelemetry` loads the module from; the load comes after the event's listeners ran. */
export const metricsModuleLoader = {
  load: async () => (await import('./metrics')).metrics,
};

/** Announces the event on the window, then records it without waiting. */
export function trackTelemetry(event: string, params: MetricMetadata = {}): void {
  if (typeof window === 'undefined') return;
  const detail: TelemetryDetail = { event, params, timestamp: Date.now() };
  window.dispatchEvent(new CustomEvent<TelemetryDetail>(TELEMETRY_EVENT, { detail }));
  void metricsModuleLoader
    .load()
    .then((module) => module.logMetricEvent(event, params))
    .catch((error: unknown) => console.warn('[metrics] Failed to load the metrics module:', error));
}
