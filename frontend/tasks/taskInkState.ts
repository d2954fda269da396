/** How a card shows its ink: colour, label and the remembered last change. */
import { INKS_BY_ID } from '$ink/inks';

export const NO_INK_COLOR = 'color-mix(in srgb, var(--text-secondary) 40%, transparent)';

export function inkColorOf(ink: string | null | undefined): string {
  if (!ink) return NO_INK_COLOR;
  return INKS_BY_ID[ink]?.swatch ?? 'var(--accent-color)';
}

export function inkLabelOf(ink: string): string {
  return INKS_BY_ID[ink]?.label ?? ink;
}

/** The window after a card stored or removed an ink in which a click on its mark is ignored. */
export const INK_CLICK_GUARD_MS = 60;
