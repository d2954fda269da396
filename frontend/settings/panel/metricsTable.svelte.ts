// The developer block's usage-metrics table and its debug switch.
import type { MetricSummaryRow } from '$shell/metrics';

export const METRICS_DEBUG_EVENT = 'quorvel:metrics-debug-change';

type DebugWindow = typeof globalThis & { __QUORVEL_DEBUG_METRICS__?: unknown };

function globalFlag(): boolean {
  return Boolean((globalThis as DebugWindow).__QUORVEL_DEBUG_METRICS__);
}

export interface MetricsTableDeps {
  fetchMetricSummary(): Promise<MetricSummaryRow[]>;
}

export class MetricsTable {
  enabled = $state(globalFlag());
  rows: MetricSummaryRow[] = $state([]);
  loading = $state(false);
  error: string | null = $state(null);
  loadedOnce = $state(false);

  private readonly deps: MetricsTableDeps;

  constructor(deps: MetricsTableDeps) {
    this.deps = deps;
  }

  /** The switch while off follows the global flag, which can only switch it on. */
  readGlobalFlag(): void {
    if (!this.enabled && globalFlag()) this.enabled = true;
  }

  onDebugChange(detail: unknown): void {
    if (detail && typeof detail === 'object' && 'enabled' in detail) {
      this.enabled = Boolean((detail as { enabled: unknown }).enabled);
    }
    this.readGlobalFlag();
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
