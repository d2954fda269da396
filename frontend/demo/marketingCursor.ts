// The drawn pointer of the walkthroughs: where it is and whether it is pressed.
import { writable, type Readable } from 'svelte/store';

export interface MarketingCursorState {
  visible: boolean;
  x: number;
  y: number;
  pressed: boolean;
}

const HIDDEN: MarketingCursorState = Object.freeze({
  visible: false,
  x: -9999,
  y: -9999,
  pressed: false,
});

const state = writable<MarketingCursorState>({ ...HIDDEN });

export const marketingCursor: Readable<MarketingCursorState> = { subscribe: state.subscribe };

export function showMarketingCursor(next: Omit<MarketingCursorState, 'visible'>): void {
  state.set({ ...next, visible: true });
}

export function moveMarketingCursor(
  fields: Partial<Pick<MarketingCursorState, 'x' | 'y' | 'pressed'>>,
): void {
  state.update((current) => ({ ...current, ...fields, visible: true }));
}

export function hideMarketingCursor(): void {
  state.set({ ...HIDDEN });
}
