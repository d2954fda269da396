import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import RootLayout from './RootLayout.svelte';

afterEach(() => cleanup());

const children = createRawSnippet(() => ({ render: () => '<p>page</p>' }));

describe('RootLayout', () => {
  it('loads the web fonts without holding back the first paint, then applies them', async () => {
    const { getByText } = render(RootLayout, { props: { children } });
    expect(getByText('page')).toBeTruthy();
    const link = document.head.querySelector<HTMLLinkElement>(
      'link[rel="stylesheet"][href*="fonts.googleapis.com"]',
    );
    expect(link?.href).toContain('family=Fraunces');
    expect(link?.href).toContain('family=DM+Sans');
    expect(link?.href).toContain('display=swap');
    // A print stylesheet does not block rendering on screen.
    expect(link?.media).toBe('print');
    await fireEvent.load(link!);
    expect(link?.media).toBe('all');
  });
});
