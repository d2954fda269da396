// Runs the bootstrap script exactly as it ships in the entry document.
import { afterEach, describe, expect, it, vi } from 'vitest';
import entryDocument from '../app.html?raw';

const bootstrap = /<script id="quorvel-theme-bootstrap">([\s\S]*?)<\/script>/.exec(
  entryDocument,
)?.[1];

function runBootstrap(stored: Record<string, string>, prefersLight: boolean): HTMLElement {
  const root = document.documentElement;
  root.removeAttribute('data-theme');
  root.removeAttribute('data-scale');
  localStorage.clear();
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  vi.stubGlobal(
    'matchMedia',
    vi.fn((query: string) => ({
      matches: query === '(prefers-color-scheme: light)' && prefersLight,
    })),
  );
  new Function(bootstrap!)();
  return root;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('theme bootstrap', () => {
  it('runs in the head before any module or application stylesheet', () => {
    expect(bootstrap).toBeTruthy();
    const head = entryDocument.slice(0, entryDocument.indexOf('</head>'));
    expect(head.indexOf('quorvel-theme-bootstrap')).toBeLessThan(head.indexOf('%sveltekit.head%'));
  });

  it.each([
    [{ 'quorvel-theme': 'dark' }, true, 'dark', 'medium'],
    [{ 'quorvel-theme': 'light' }, false, 'light', 'medium'],
    // Every theme the settings store writes survives a reload without a frame of another one.
    [{ 'quorvel-theme': 'paper' }, false, 'paper', 'medium'],
    [{ 'quorvel-theme': 'midnight' }, true, 'midnight', 'medium'],
    [{ 'quorvel-theme': 'glass' }, true, 'glass', 'medium'],
    [{ 'quorvel-theme': 'neon' }, false, 'dark', 'medium'],
    [{}, true, 'light', 'medium'],
    [{ 'quorvel-ui-scale': 'huge' }, false, 'dark', 'medium'],
    [{ 'quorvel-ui-scale': 'small' }, false, 'dark', 'small'],
    [{ 'quorvel-theme': 'dark', 'quorvel-ui-scale': 'large' }, true, 'dark', 'large'],
  ])('%j with light preferred %s -> %s, %s', (stored, prefersLight, theme, scale) => {
    const root = runBootstrap(stored, prefersLight);
    expect(root.getAttribute('data-theme')).toBe(theme);
    expect(root.getAttribute('data-scale')).toBe(scale);
  });

  it('swallows a failing local storage and sets nothing', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    const root = runBootstrap({}, true);
    expect(root.hasAttribute('data-theme')).toBe(false);
    expect(root.hasAttribute('data-scale')).toBe(false);
  });

  it('keeps the theme when only the media query fails', () => {
    vi.stubGlobal('matchMedia', undefined);
    localStorage.setItem('quorvel-theme', 'dark');
    document.documentElement.removeAttribute('data-scale');
    new Function(bootstrap!)();
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(document.documentElement.getAttribute('data-scale')).toBe('medium');
  });
});
