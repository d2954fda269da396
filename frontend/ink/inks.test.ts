// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  INKS,
  INKS_BY_ID,
  INK_ALIASES,
  clampInkPaletteCount,
  extractInkTag,
  getInkOptions,
  getPaletteInks,
  normalizeInkName,
  resolveInkId,
  suggestInks,
  type InkCount,
} from './inks';

const PALETTE_ORDER = [
  'ember',
  'lagoon',
  'violet',
  'forest',
  'sunrise',
  'midnight',
  'coral',
  'sky',
  'orchid',
  'sage',
  'copper',
  'shadow',
];

describe('ink table', () => {
  it('lists the twelve inks in palette order with label, swatch and accent', () => {
    expect(INKS.map((ink) => ink.id)).toEqual(PALETTE_ORDER);
    for (const ink of INKS) {
      expect(ink.label.toLowerCase()).toBe(ink.id);
      expect(ink.swatch).toMatch(/^#[0-9A-F]{6}$/);
      expect(ink.accent).toMatch(
        new RegExp(`^linear-gradient\\(135deg, ${ink.swatch} 0%, #[0-9A-F]{6} 100%\\)$`),
      );
    }
    expect(INKS[0].accent).toBe('linear-gradient(135deg, #FF6B6B 0%, #FF3D81 100%)');
    expect(INKS[11].accent).toBe('linear-gradient(135deg, #94A3B8 0%, #64748B 100%)');
  });

  it('keys every ink by its identifier', () => {
    expect(Object.keys(INKS_BY_ID).sort()).toEqual([...PALETTE_ORDER].sort());
    for (const ink of INKS) expect(INKS_BY_ID[ink.id]).toBe(ink);
    expect(INKS_BY_ID['magenta']).toBeUndefined();
  });

  it('has 25 aliases and every identifier is its own alias', () => {
    expect(Object.keys(INK_ALIASES)).toHaveLength(25);
    expect(INK_ALIASES.red).toBe('ember');
    for (const id of PALETTE_ORDER) expect(INK_ALIASES[id]).toBe(id);
    for (const ink of Object.values(INK_ALIASES)) expect(INKS_BY_ID[ink]).toBeDefined();
  });
});

describe('palette counts', () => {
  it.each<[InkCount, number]>([
    [4, 4],
    [5.6, 6],
    [4.5, 5],
    [20, 8],
    [1, 4],
    [-3, 4],
    [undefined, 12],
    [null, 12],
    [Number.NaN, 12],
    [Number.POSITIVE_INFINITY, 12],
    [{ inkCount: 6 }, 6],
    [{ inkCount: null }, 12],
    [{}, 12],
  ])('count %o offers %i inks', (count, expected) => {
    expect(getPaletteInks(count).map((ink) => ink.id)).toEqual(PALETTE_ORDER.slice(0, expected));
    expect(getInkOptions(count).map((option) => option.token)).toEqual(
      PALETTE_ORDER.slice(0, expected),
    );
  });

  it.each<[unknown, number]>([
    [6, 6],
    [6.5, 7],
    [100, 8],
    [0, 4],
    ['8', 4],
    [Number.NaN, 4],
    [Number.POSITIVE_INFINITY, 4],
    [undefined, 4],
  ])('clampInkPaletteCount(%o) is %i', (value, expected) => {
    expect(clampInkPaletteCount(value)).toBe(expected);
  });
});

describe('resolveInkId', () => {
  it.each<[string, InkCount, string | null]>([
    ['Forest!', 4, 'forest'],
    ['blue', 4, null],
    ['blue', 8, 'sky'],
    ['red', 4, 'ember'],
    ['#red', 4, 'ember'],
    ['RED', undefined, 'ember'],
    ['', undefined, null],
    ['#', undefined, null],
    ['magenta', undefined, null],
    ['magenta', 8, null],
    ['coral', 6, null],
    ['indigo', 6, 'midnight'],
    ['Mid-Night', 6, 'midnight'],
    ['grey', undefined, 'shadow'],
    ['gray', 8, null],
    ['shadow', undefined, 'shadow'],
    ['blue', { inkCount: 8 }, 'sky'],
    ['blue', { inkCount: 4 }, null],
    ['blue', { inkCount: null }, 'sky'],
  ])('%o with count %o is %o', (name, count, expected) => {
    expect(resolveInkId(name, count)).toBe(expected);
  });

  it('normalises to lower-case letters and digits', () => {
    expect(normalizeInkName(' #Sky-Blue_2! ')).toBe('skyblue2');
  });
});

describe('suggestInks', () => {
  it.each<[string, InkCount, string[]]>([
    ['g', 4, ['forest']],
    ['g', 8, ['sunrise']],
    ['s', 8, ['sunrise', 'sky']],
    ['s', undefined, ['sunrise', 'sky', 'sage', 'shadow']],
    ['', 5, ['ember', 'lagoon', 'violet', 'forest', 'sunrise']],
    ['#', 4, ['ember', 'lagoon', 'violet', 'forest']],
    ['', undefined, PALETTE_ORDER],
    ['blu', 4, []],
    ['blu', 8, ['sky']],
    ['c', undefined, ['coral', 'copper']],
    ['zz', undefined, []],
    ['S', { inkCount: 8 }, ['sunrise', 'sky']],
  ])('%o with count %o suggests %o', (prefix, count, expected) => {
    const options = suggestInks(prefix, count);
    expect(options.map((option) => option.inkId)).toEqual(expected);
    for (const option of options) {
      expect(option.token).toBe(option.inkId);
      expect(option.label).toBe(INKS_BY_ID[option.inkId].label);
    }
  });
});

describe('extractInkTag', () => {
  it.each<[string, InkCount, string | null, string, string | null]>([
    ['Buy milk #red tomorrow', 4, 'ember', 'Buy milk tomorrow', 'red'],
    ['#red #blue call', 8, 'sky', '#red call', 'blue'],
    ['#blue #red call', 4, 'ember', '#blue call', 'red'],
    ['email#red', 4, null, 'email#red', null],
    ['#1st', 4, null, '#1st', null],
    ['#blue', 4, null, '#blue', null],
    ['Plan trip  #for-est', undefined, 'forest', 'Plan trip', 'for-est'],
    ['#Lagoon_1 swim', undefined, null, '#Lagoon_1 swim', null],
    ['#Lagoon swim', undefined, 'lagoon', 'swim', 'Lagoon'],
    ['call\n#red  bob', 4, 'ember', 'call bob', 'red'],
    ['#red.', 4, 'ember', '.', 'red'],
    ['  nothing here  ', undefined, null, '  nothing here  ', null],
    ['', undefined, null, '', null],
  ])('%o with count %o', (text, count, inkId, cleanedText, token) => {
    expect(extractInkTag(text, count)).toEqual({ inkId, cleanedText, token });
  });
});
