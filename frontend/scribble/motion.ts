// Motion settings the overlays read from the theme and the system.

/** A duration custom property in milliseconds: "150ms", "0.15s" or a bare number; else 0. */
export function parseDuration(value: string | null | undefined): number {
  const text = (value ?? '').trim();
  if (text === '') return 0;
  const number = Number.parseFloat(text);
  if (!Number.isFinite(number)) return 0;
  if (/ms$/i.test(text)) return number;
  if (/s$/i.test(text)) return number * 1000;
  return number;
}

export function readThemeDuration(name: string, root?: Element | null): number {
  const element = root ?? (typeof document === 'undefined' ? null : document.documentElement);
  if (!element || typeof getComputedStyle !== 'function') return 0;
  return parseDuration(getComputedStyle(element).getPropertyValue(name));
}

export const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

/** Follows the reduced-motion preference; calls back with every change. Answers the stop. */
export function watchReducedMotion(onChange: (reduce: boolean) => void): () => void {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') {
    onChange(false);
    return () => {};
  }
  const query = window.matchMedia(REDUCED_MOTION_QUERY);
  onChange(query.matches);
  const listener = (event: MediaQueryListEvent) => onChange(event.matches);
  query.addEventListener?.('change', listener);
  return () => query.removeEventListener?.('change', listener);
}

/** The connection's data-saving hint, where the platform has one. */
export function prefersDataSaving(): boolean {
  if (typeof navigator === 'undefined') return false;
  const connection = (navigator as Navigator & { connection?: { saveData?: boolean } }).connection;
  return connection?.saveData === true;
}
