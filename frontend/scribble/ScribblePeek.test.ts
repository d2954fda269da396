import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { writable } from 'svelte/store';
import ScribblePeek from './ScribblePeek.svelte';
import { peekRuns } from './peekText';
import { createDefaultWorkspace, type ScribbleLine, type ScribbleWorkspace } from './workspace';

afterEach(cleanup);

const T0 = '2026-03-04T14:00:00.000Z';

function workspace(lines: Partial<ScribbleLine>[], withInbox = true): ScribbleWorkspace {
  const base = createDefaultWorkspace(T0);
  const page = {
    ...base.pages[0],
    id: withInbox ? 'inbox' : 'work',
    document: {
      version: 2,
      lines: lines.map((line, i) => ({ id: `l${i}`, text: '', ink: null, ...line })),
    },
  };
  return { ...base, pages: [page] };
}

function setup(lines: Partial<ScribbleLine>[], props: Record<string, unknown> = {}) {
  const source = writable(workspace(lines));
  const onNavigate = vi.fn();
  const view = render(ScribblePeek, { open: true, source, onNavigate, ...props });
  const rows = () => Array.from(document.querySelectorAll<HTMLElement>('.scribble-peek__row'));
  return { source, onNavigate, view, rows };
}

describe('rows', () => {
  it('shows at most six non-blank inbox lines, the first ones, and follows the store', async () => {
    const texts = ['a', '', 'b', '   ', 'c', 'd', 'e', 'f', 'g'];
    const s = setup(texts.map((text) => ({ text })));
    expect(s.rows().map((row) => row.textContent?.trim())).toEqual(['a', 'b', 'c', 'd', 'e', 'f']);
    s.source.set(workspace([{ text: 'new' }, { text: 'a' }]));
    await tick();
    expect(s.rows().map((row) => row.textContent?.trim())).toEqual(['new', 'a']);
  });

  it('shows lines that share a stored id, and follows the store when they move', async () => {
    const s = setup([
      { id: 'same', text: 'first' },
      { id: 'same', text: 'second' },
      { id: 'other', text: 'third' },
    ]);
    expect(s.rows().map((row) => row.textContent?.trim())).toEqual(['first', 'second', 'third']);
    s.source.set(
      workspace([
        { id: 'other', text: 'third' },
        { id: 'same', text: 'second' },
        { id: 'new', text: 'fourth' },
        { id: 'same', text: 'first' },
      ]),
    );
    await tick();
    expect(s.rows().map((row) => row.textContent?.trim())).toEqual([
      'third',
      'second',
      'fourth',
      'first',
    ]);
  });

  it('honours maxLines', () => {
    const s = setup([{ text: 'a' }, { text: 'b' }, { text: 'c' }], { maxLines: 2 });
    expect(s.rows()).toHaveLength(2);
  });

  it.each([
    { name: 'an inbox without text', ws: workspace([{ text: '' }, { text: '  ' }]) },
    { name: 'no inbox page', ws: workspace([{ text: 'elsewhere' }], false) },
  ])('shows the empty state for $name', ({ ws }) => {
    render(ScribblePeek, { open: true, source: writable(ws) });
    expect(screen.getByText('Start jotting ideas—notes save automatically.')).toBeTruthy();
    expect(document.querySelectorAll('.scribble-peek__row')).toHaveLength(0);
  });

  it('is not drawn while closed', () => {
    setup([{ text: 'a' }], { open: false });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('asks for the Scribble tab from a row and from the header button', async () => {
    const s = setup([{ text: 'a' }]);
    expect(screen.getByRole('dialog', { name: 'Scribble preview' })).toBeTruthy();
    await fireEvent.click(s.rows()[0]);
    await fireEvent.click(screen.getByRole('button', { name: 'Open Scribble' }));
    expect(s.onNavigate).toHaveBeenCalledTimes(2);
  });
});

describe('row text', () => {
  it.each([
    { text: 'buy **milk** now', html: 'buy <strong>milk</strong> now' },
    { text: 'a *word* here', html: 'a <em>word</em> here' },
    { text: 'a * b * c', html: 'a * b * c' },
    { text: '* a *', html: '* a *' },
    {
      text: '**bold *and* more**',
      html: '<strong>bold </strong><strong><em>and</em></strong><strong> more</strong>',
    },
    { text: '<img src=x onerror=alert(1)>', html: '&lt;img src=x onerror=alert(1)&gt;' },
    { text: '**<b>x</b>**', html: '<strong>&lt;b&gt;x&lt;/b&gt;</strong>' },
  ])('$text', ({ text, html }) => {
    const s = setup([{ text }]);
    const span = s.rows()[0].querySelector('.scribble-peek__text')!;
    expect(
      span.innerHTML
        .replace(/<!---->/g, '')
        .replace(/ class="[^"]*"/g, '')
        .trim(),
    ).toBe(html);
    expect(document.querySelector('img')).toBeNull();
  });

  it.each([
    { text: '**a**', runs: [{ text: 'a', bold: true, italic: false }] },
    {
      text: '*a* **b**',
      runs: [
        { text: 'a', bold: false, italic: true },
        { text: ' ', bold: false, italic: false },
        { text: 'b', bold: true, italic: false },
      ],
    },
    { text: '**', runs: [{ text: '**', bold: false, italic: false }] },
    { text: '', runs: [] },
  ])('runs of "$text"', ({ text, runs }) => {
    expect(peekRuns(text)).toEqual(runs);
  });

  it('reads a 300,000-character line without running out of stack', () => {
    const long = 'x'.repeat(300_000);
    expect(peekRuns(`**${long}**`)).toEqual([{ text: long, bold: true, italic: false }]);
  });
});

describe('droplets', () => {
  it.each([
    { ink: 'violet', fill: '#7F5AF0' },
    { ink: 'shadow', fill: '#94A3B8' },
    { ink: 'indigo', fill: 'var(--accent-color)' },
    { ink: null, fill: 'color-mix(in srgb, var(--text-secondary) 60%, transparent)' },
  ])('ink $ink is filled with $fill', ({ ink, fill }) => {
    const s = setup([{ text: 'x', ink }]);
    const path = s.rows()[0].querySelector('svg path')!;
    expect(path.getAttribute('fill')).toBe(fill);
    expect(path.getAttribute('d')).toBe(
      'M50 12C36 19 22 40 29 59S53 88 66 81s29-18 23-36S64 12 50 12Z',
    );
    expect(path.closest('svg')?.getAttribute('viewBox')).toBe('0 0 100 100');
  });
});
