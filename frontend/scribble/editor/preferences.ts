// The editor's two preferences in the web view's local storage: font scale and the first-use tip.

export const TIP_SEEN_KEY = 'scribble.tip.seen';
export const FONT_SCALE_KEY = 'scribble.font.scale';
export const MIN_FONT_SCALE = 0.85;
export const MAX_FONT_SCALE = 1.45;
export const FONT_SCALE_STEP = 0.05;

function storage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function clampFontScale(value: number): number {
  return Math.min(MAX_FONT_SCALE, Math.max(MIN_FONT_SCALE, value));
}

/** The stored scale when it is a finite number (clamped), else 1. */
export function parseFontScale(stored: string | null | undefined): number {
  if (stored === null || stored === undefined) return 1;
  const value = parseFloat(stored);
  return Number.isFinite(value) ? clampFontScale(value) : 1;
}

export function stepFontScale(scale: number, step: number): number {
  return clampFontScale(Math.round((scale + step) * 100) / 100);
}

export function readFontScale(): number {
  try {
    return parseFontScale(storage()?.getItem(FONT_SCALE_KEY));
  } catch {
    return 1;
  }
}

export function writeFontScale(scale: number): void {
  try {
    storage()?.setItem(FONT_SCALE_KEY, String(scale));
  } catch {
    // A full or missing store keeps the scale for this session only.
  }
}

export function readTipSeen(): boolean {
  try {
    return storage()?.getItem(TIP_SEEN_KEY) === 'true';
  } catch {
    return false;
  }
}

export function writeTipSeen(): void {
  try {
    storage()?.setItem(TIP_SEEN_KEY, 'true');
  } catch {
    // Ignored: the tip shows again next time.
  }
}
