// The appearance section's choices, in the order the panel shows them.

export interface Choice {
  value: string;
  label: string;
}

const BASE_THEME_CHOICES: readonly Choice[] = [
  { value: 'light', label: 'Light' },
  { value: 'fog', label: 'Fog' },
  { value: 'dark', label: 'Dark' },
  { value: 'midnight', label: 'Midnight' },
  { value: 'paper', label: 'Paper' },
  { value: 'sunrise', label: 'Sunrise' },
];

export function themeChoices(glassEnabled: boolean): Choice[] {
  return glassEnabled
    ? [...BASE_THEME_CHOICES, { value: 'glass', label: 'Glass' }]
    : [...BASE_THEME_CHOICES];
}

export const ACCENT_SWATCHES: readonly { value: string; swatch: string }[] = [
  { value: 'system', swatch: 'linear-gradient(135deg, #0D6EFD 0%, #2EBA7B 100%)' },
  { value: 'ink', swatch: '#0D6EFD' },
  { value: 'emerald', swatch: '#2EBA7B' },
  { value: 'amber', swatch: '#F59F0B' },
  { value: 'violet', swatch: '#7C4DFF' },
  { value: 'slate', swatch: '#4C6FFF' },
  { value: 'rose', swatch: '#FB7185' },
  { value: 'teal', swatch: '#14B8A6' },
];

export function accentLabel(value: string): string {
  return value === 'system' ? 'Match system accent' : `${value} accent`;
}

export const FONT_SIZE_CHOICES: readonly Choice[] = [
  { value: 'small', label: 'Small' },
  { value: 'medium', label: 'Medium' },
  { value: 'large', label: 'Large' },
];

export const FONT_FAMILY_CHOICES: readonly Choice[] = [
  { value: 'sans', label: 'Modern sans' },
  { value: 'mono', label: 'Mono' },
];

export const UI_SCALE_CHOICES: readonly Choice[] = [
  { value: 'small', label: 'Note' },
  { value: 'medium', label: 'Standard' },
  { value: 'large', label: 'Large' },
];

export const WINDOW_SIZE_LABELS: Record<string, string> = {
  note: 'Note',
  standard: 'Standard',
  large: 'Large',
};
