import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import RootLayout from './RootLayout.svelte';

afterEach(() => cleanup());

const children = createRawSnippet(() => ({ render: () => '<p>page</p>' }));

describe('RootLayout', () => {
  it('renders the page and links no stylesheet from another origin', () => {
    const { getByText } = render(RootLayout, { props: { children } });
    expect(getByText('page')).toBeTruthy();
    const outside = [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')]
      .map((link) => link.href)
      .filter((href) => new URL(href, location.href).origin !== location.origin);
    expect(outside).toEqual([]);
  });
});
