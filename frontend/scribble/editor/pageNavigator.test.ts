import { describe, expect, test } from 'vitest';
import { isEmptyPage } from './pageNavigator.svelte';

const page = (title: string, content: string) => ({ id: 'p', title, content, updatedAt: '' });

describe('isEmptyPage', () => {
  test.each([
    ['untitled and blank', page('Untitled', ''), true],
    ['no title, only blanks and zero-width spaces', page('  ', ' \u200b\n'), true],
    ['a title of its own', page('Groceries', ''), false],
    ['some text', page('Untitled', 'milk'), false],
  ])('%s: %s', (_name, candidate, expected) => {
    expect(isEmptyPage(candidate)).toBe(expected);
  });
});
