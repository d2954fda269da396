/**
 * The twelve inks (named colour marks) and the pure functions that turn a
 * typed name, alias or "#" tag into an ink identifier among the inks in reach.
 */

export interface InkColor {
  /** Identifier stored on tasks and scribble lines. */
  id: string;
  label: string;
  /** "#" and six upper-case hex digits. */
  swatch: string;
  /** CSS gradient from the swatch to a second colour (palette dots). */
  accent: string;
}

export interface InkOption {
  inkId: string;
  label: string;
  /** Text that completes a "#" tag: always the identifier. */
  token: string;
}

export interface InkTagResult {
  inkId: string | null;
  cleanedText: string;
  token: string | null;
}

/**
 * The palette size: a count, or options carrying it as `inkCount`. A missing,
 * null or non-finite count puts every ink in reach.
 */
export type InkCount = number | null | undefined | { inkCount?: number | null };

function ink(id: string, label: string, swatch: string, second: string): InkColor {
  return {
    id,
    label,
    swatch,
    accent: `linear-gradient(135deg, ${swatch} 0%, ${second} 100%)`,
  };
}

/** Palette order matters: the palette offers the first N entries. */
export const INKS: readonly InkColor[] = Object.freeze([
  ink('ember', 'Ember', '#FF6B6B', '#FF3D81'),
  ink('lagoon', 'Lagoon', '#2EC5CE', '#219EBC'),
  ink('violet', 'Violet', '#7F5AF0', '#6246EA'),
  ink('forest', 'Forest', '#3FA34D', '#2F8132'),
  ink('sunrise', 'Sunrise', '#FFB703', '#FB8500'),
  ink('midnight', 'Midnight', '#818CF8', '#5A6FEF'),
  ink('coral', 'Coral', '#FF6F91', '#FF8FB7'),
  ink('sky', 'Sky', '#38BDF8', '#0EA5E9'),
  ink('orchid', 'Orchid', '#D946EF', '#C026D3'),
  ink('sage', 'Sage', '#84CC16', '#65A30D'),
  ink('copper', 'Copper', '#F97316', '#EA580C'),
  ink('shadow', 'Shadow', '#94A3B8', '#64748B'),
]);

export const INKS_BY_ID: Readonly<Record<string, InkColor>> = Object.freeze(
  Object.fromEntries(INKS.map((entry) => [entry.id, entry])),
);

/** Names a user may type, each to its ink, in suggestion order (the first matching alias wins). */
export const INK_ALIASES: Readonly<Record<string, string>> = Object.freeze({
  red: 'ember',
  ember: 'ember',
  pink: 'coral',
  coral: 'coral',
  orange: 'copper',
  copper: 'copper',
  yellow: 'sunrise',
  gold: 'sunrise',
  sunrise: 'sunrise',
  green: 'forest',
  forest: 'forest',
  sage: 'sage',
  teal: 'lagoon',
  lagoon: 'lagoon',
  cyan: 'lagoon',
  blue: 'sky',
  sky: 'sky',
  indigo: 'midnight',
  midnight: 'midnight',
  purple: 'violet',
  violet: 'violet',
  orchid: 'orchid',
  grey: 'shadow',
  gray: 'shadow',
  shadow: 'shadow',
});

const ALIAS_TO_INK: ReadonlyMap<string, string> = new Map(Object.entries(INK_ALIASES));

export const MIN_INK_PALETTE_COUNT = 4;
export const MAX_INK_PALETTE_COUNT = 8;
export const DEFAULT_INK_PALETTE_COUNT = MIN_INK_PALETTE_COUNT;
const MAX_SUGGESTIONS = 8;

function clampCount(value: number): number {
  return Math.min(MAX_INK_PALETTE_COUNT, Math.max(MIN_INK_PALETTE_COUNT, Math.round(value)));
}

/** The stored palette size: a non-number becomes the default, else rounded into 4..8. */
export function clampInkPaletteCount(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return DEFAULT_INK_PALETTE_COUNT;
  return clampCount(value);
}

/** The finite count carried by a count argument, or null for "every ink". */
function countOf(count: InkCount): number | null {
  const value = count !== null && typeof count === 'object' ? count.inkCount : count;
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function normalizeInkName(name: string): string {
  return String(name ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]/g, '');
}

/** The inks in reach: the first N of the table for a count, all twelve without. */
export function getPaletteInks(count?: InkCount): InkColor[] {
  const n = countOf(count);
  return n === null ? INKS.slice() : INKS.slice(0, clampCount(n));
}

function optionFor(entry: InkColor): InkOption {
  return { inkId: entry.id, label: entry.label, token: entry.id };
}

export function getInkOptions(count?: InkCount): InkOption[] {
  return getPaletteInks(count).map(optionFor);
}

/** The identifier a typed name, alias or "#tag" stands for among the inks in reach. */
export function resolveInkId(name: string, count?: InkCount): string | null {
  const normalized = normalizeInkName(name);
  if (!normalized) return null;
  const inReach = getPaletteInks(count);
  const aliased = ALIAS_TO_INK.get(normalized);
  if (aliased !== undefined) {
    return inReach.some((entry) => entry.id === aliased) ? aliased : null;
  }
  const byId = inReach.find((entry) => normalizeInkName(entry.id) === normalized);
  if (byId) return byId.id;
  const byLabel = inReach.find((entry) => normalizeInkName(entry.label) === normalized);
  return byLabel ? byLabel.id : null;
}

/**
 * Inks for a "#" being typed: every ink in reach for a bare "#", else at most eight, one from the
 * aliases, then by label or id.
 */
export function suggestInks(prefix: string, count?: InkCount): InkOption[] {
  const normalized = normalizeInkName(prefix);
  const inReach = getPaletteInks(count);
  if (!normalized) return inReach.map(optionFor);

  const suggestions: InkOption[] = [];
  for (const [alias, inkId] of Object.entries(INK_ALIASES)) {
    if (!alias.startsWith(normalized)) continue;
    const entry = inReach.find((candidate) => candidate.id === inkId);
    if (!entry) continue;
    suggestions.push(optionFor(entry));
    break;
  }
  for (const entry of inReach) {
    if (suggestions.some((option) => option.inkId === entry.id)) continue;
    if (
      normalizeInkName(entry.label).startsWith(normalized) ||
      normalizeInkName(entry.id).startsWith(normalized)
    ) {
      suggestions.push(optionFor(entry));
    }
  }
  return suggestions.slice(0, MAX_SUGGESTIONS);
}

const INK_TAG = /(?<=^|\s)#([A-Za-z][A-Za-z0-9_-]*)/g;

/** Takes the last "#" tag that names an ink in reach out of the text. */
export function extractInkTag(text: string, count?: InkCount): InkTagResult {
  const source = typeof text === 'string' ? text : '';
  let found: { start: number; end: number; token: string; inkId: string } | null = null;
  for (const match of source.matchAll(INK_TAG)) {
    const inkId = resolveInkId(match[1], count);
    if (inkId === null) continue;
    found = { start: match.index, end: match.index + match[0].length, token: match[1], inkId };
  }
  if (!found) return { inkId: null, cleanedText: source, token: null };
  const cleanedText = (source.slice(0, found.start) + source.slice(found.end))
    .replace(/\s{2,}/g, ' ')
    .trim();
  return { inkId: found.inkId, cleanedText, token: found.token };
}
