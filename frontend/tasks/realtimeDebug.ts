// Optional console lines about the change channels, switched on per page.

const FLAG = 'QUORVEL_DEBUG_REALTIME';

export function isRealtimeDebugEnabled(): boolean {
  if (typeof globalThis !== 'undefined' && (globalThis as Record<string, unknown>)[FLAG]) {
    return true;
  }
  try {
    return typeof window !== 'undefined' && window.localStorage?.getItem(FLAG) === '1';
  } catch {
    return false;
  }
}

export function debugRealtime(tag: string, ...values: unknown[]): void {
  if (!isRealtimeDebugEnabled()) return;
  console.debug(`[${tag}]`, ...values);
}
