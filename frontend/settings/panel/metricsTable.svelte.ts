// The developer block's usage-metrics table; its switch is in metricsDebug.
import type { MetricSummaryRow } from '$shell/metrics';
import { MetricsDebugSwitch } from './metricsDebug.svelte';

export interface MetricsTableDeps {
  fetchMetricSummary(): Promise<MetricSummaryRow[]>;
  /** The switch the table follows; one of its own when not given. */
  debugSwitch?: MetricsDebugSwitch;
}

export class MetricsTable {
  rows: MetricSummaryRow[] = $state([]);
  loading = $state(false);
  error: string | null = $state(null);
  loadedOnce = $state(false);

  readonly debugSwitch: MetricsDebugSwitch;
  private readonly deps: MetricsTableDeps;

  constructor(deps: MetricsTableDeps) {
    this.deps = deps;
    this.debugSwitch = deps.debugSwitch ?? new MetricsDebugSwitch();
    this.debugSwitch.readGlobalFlag();
  }

  get enabled(): boolean {
    return this.debugSwitch.enabled;
  }

  readGlobalFlag(): void {
    this.debugSwitch.readGlobalFlag();
  }

  onDebugChange(detail: unknown): void {
    this.debugSwitch.onDebugChange(detail);
  }

  /** Loads once, the first time the switch is on while the panel is open. */
  loadFirstTime(panelOpen: boolean): void {
    if (!panelOpen || !this.enabled || this.loadedOnce) return;
    this.loadedOnce = true;
    void this.loadMetricsSummary();
  }

  async loadMetricsSummary(): Promise<void> {
    if (!this.enabled) return;
    this.loading = true;
    this.error = null;
    try {
      const answer = await this.deps.fetchMetricSummary();
      if (Array.isArray(answer)) {
        this.rows = [...answer].sort((a, b) =>
          String(a?.kind ?? '').localeCompare(String(b?.kind ?? '')),
        );
      }
    } catch (error) {
      console.error('[SettingsPanel] Failed to load metrics summary', error);
      this.error = 'Unable to load metrics summary';
    } finally {
      this.loading = false;
    }
  }
}

/** A count as the row shows it: a missing or malformed number leaves its place empty. */
export function metricCount(value: unknown): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

/** A kind as the row shows it: only text, never markup. */
export function metricKind(value: unknown): string {
  return typeof value === 'string' ? value : '';
}
