// The developer block's metrics debug switch. The board listens from its mount, so a change sent
// before the settings panel first loads still counts when it does.
export const METRICS_DEBUG_EVENT = 'quorvel:metrics-debug-change';
export const METRICS_DEBUG_FLAG = '__QUORVEL_DEBUG_METRICS__';

type FlagHolder = Record<string, unknown>;

export class MetricsDebugSwitch {
  enabled = $state(false);
  private readonly holder: FlagHolder;

  constructor(holder: object = globalThis) {
    this.holder = holder as FlagHolder;
    this.enabled = this.globalFlag();
  }

  globalFlag(): boolean {
    return Boolean(this.holder[METRICS_DEBUG_FLAG]);
  }

  /** While off, the switch follows the global flag, which can only switch it on. */
  readGlobalFlag(): void {
    if (!this.enabled && this.globalFlag()) this.enabled = true;
  }

  onDebugChange(detail: unknown): void {
    if (detail && typeof detail === 'object' && 'enabled' in detail) {
      this.enabled = Boolean((detail as { enabled: unknown }).enabled);
    }
    this.readGlobalFlag();
  }

  /**
   * Follows the change event on `target`, and the global flag the moment it is set there, until
   * the returned stop.
   */
  listen(target: Window): () => void {
    const onChange = (event: Event) => this.onDebugChange((event as CustomEvent).detail);
    target.addEventListener(METRICS_DEBUG_EVENT, onChange);
    const holder = target as unknown as FlagHolder;
    let value = holder[METRICS_DEBUG_FLAG];
    Object.defineProperty(target, METRICS_DEBUG_FLAG, {
      configurable: true,
      enumerable: true,
      get: () => value,
      set: (next: unknown) => {
        value = next;
        this.readGlobalFlag();
      },
    });
    this.readGlobalFlag();
    return () => {
      target.removeEventListener(METRICS_DEBUG_EVENT, onChange);
      Object.defineProperty(target, METRICS_DEBUG_FLAG, {
        configurable: true,
        enumerable: true,
        writable: true,
        value,
      });
    };
  }
}

/** The page's one switch. */
export const metricsDebugSwitch = new MetricsDebugSwitch();
