import { describe, expect, it } from 'vitest';
import { parseFontScale, stepFontScale } from './preferences';

describe('font scale', () => {
  it.each([
    [null, 1],
    ['abc', 1],
    ['', 1],
    ['2', 1.45],
    ['0.5', 0.85],
    ['1.05', 1.05],
    ['Infinity', 1],
  ])('stored %j reads as %d', (stored, expected) => {
    expect(parseFontScale(stored)).toBe(expected);
  });

  it.each([
    [0.95, 0.05, 1],
    [1.45, 0.05, 1.45],
    [0.85, -0.05, 0.85],
    [1.1, -0.05, 1.05],
  ])('%d plus %d is %d', (scale, step, expected) => {
    expect(stepFontScale(scale, step)).toBe(expected);
  });
});
