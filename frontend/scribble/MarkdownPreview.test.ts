import { cleanup, render } from '@testing-library/svelte';
import type { ComponentProps } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import MarkdownPreview from './MarkdownPreview.svelte';
import { findScribbleTables, type TableSelection } from './tables';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-03-04T10:00:00Z'));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function preview(props: ComponentProps<typeof MarkdownPreview>) {
  const result = render(MarkdownPreview, { props });
  const root = result.container.querySelector('.md-preview') as HTMLElement;
  return { ...result, root };
}

// Our own class names of an element (the style scope's class left out).
const ownClasses = (el: Element) =>
  Array.from(el.classList)
    .filter((c) => c.startsWith('md-preview'))
    .join(' ');

// The kinds of the drawn blocks, in order.
const blockKinds = (root: HTMLElement) =>
  Array.from(root.children).map((el) => `${el.tagName.toLowerCase()}.${ownClasses(el)}`);

describe('MarkdownPreview', () => {
  it.each([
    ['', 'default', undefined, 'Nothing to preview yet.'],
    ['\n  \n\t', 'scribble', undefined, 'Nothing to preview yet.'],
    ['', 'default', 'Write something', 'Write something'],
  ] as const)('shows the hint for %j (%s)', (source, variant, emptyHint, hint) => {
    const { root } = preview({ source, variant, emptyHint });
    expect(root.getAttribute('aria-label')).toBe('Markdown preview');
    expect(root.classList.contains(`md-preview--${variant}`)).toBe(true);
    expect(root.children).toHaveLength(1);
    expect(root.querySelector('p.md-preview__empty')?.textContent).toBe(hint);
  });

  it.each([
    ['scribble', ['p.md-preview__p', 'p.md-preview__p md-preview__p--blank', 'p.md-preview__p']],
    ['default', ['p.md-preview__p', 'p.md-preview__p']],
  ] as const)('draws blank lines in the %s variant', (variant, kinds) => {
    const { root } = preview({ source: 'a\n\nb', variant });
    expect(blockKinds(root)).toEqual(kinds);
  });

  it('draws every block kind', () => {
    const source = [
      '  ## Two',
      'line one **bold**',
      'line two',
      '- item *em*',
      '2) ordered',
      '***',
      '```csv',
      'a,**b**',
      '```',
      'x | y',
      ':---: | ---:',
      '1 | 2',
    ].join('\n');
    const { root } = preview({ source });
    expect(blockKinds(root)).toEqual([
      'h2.md-preview__h md-preview__h--2',
      'p.md-preview__p',
      'ul.md-preview__list',
      'ol.md-preview__list',
      'hr.md-preview__hr',
      'pre.md-preview__pre',
      'div.md-preview__table-wrap',
    ]);
    expect(root.querySelector('h2')?.textContent).toBe('Two');
    const para = root.querySelector('p.md-preview__p')!;
    expect(para.querySelectorAll('br')).toHaveLength(1);
    expect(para.querySelector('strong')?.textContent).toBe('bold');
    expect(para.textContent).toBe('line one boldline two');
    expect(root.querySelector('ul li.md-preview__li em')?.textContent).toBe('em');
    expect(root.querySelector('ol li')?.textContent).toBe('ordered');
    const pre = root.querySelector('pre')!;
    expect(pre.dataset.lang).toBe('csv');
    expect(pre.querySelector('code')?.textContent).toBe('a,**b**');
    expect(pre.querySelector('strong')).toBeNull();
    expect(root.querySelector('.md-preview__md-marker')).toBeNull();
  });

  it('leaves out data-lang for a fence without a language', () => {
    const { root } = preview({ source: '```\ncode' });
    expect(root.querySelector('pre')?.hasAttribute('data-lang')).toBe(false);
  });

  it('draws inline code, strong, em and mark with hidden markers in the scribble variant', () => {
    const line = 'a `c` **s** *e* ==m==';
    const { root } = preview({ source: line, variant: 'scribble' });
    const p = root.querySelector('p')!;
    expect(p.querySelector('code')?.textContent).toBe('c');
    expect(p.querySelector('mark.md-preview__mark')?.textContent).toBe('m');
    const markers = Array.from(p.querySelectorAll('.md-preview__md-marker'));
    expect(markers.map((m) => m.textContent)).toEqual(['`', '`', '**', '**', '*', '*', '==', '==']);
    expect(markers.every((m) => m.getAttribute('aria-hidden') === 'true')).toBe(true);
    expect(p.textContent).toBe(line);
  });

  // The drawn text must follow the text field line for line, markers included.
  it('keeps every character of each line in the scribble variant', () => {
    const lines = [
      '  ## Heading with **bold**',
      '',
      '- item `code`',
      '10. ==marked== #ember',
      '',
      'plain *em* line',
      'second line 3pm',
    ];
    const { root } = preview({ source: lines.join('\n'), variant: 'scribble' });
    const drawn: string[] = [];
    for (const el of Array.from(root.children)) {
      if (el.matches('ul, ol')) {
        el.querySelectorAll('li').forEach((li) => drawn.push(li.textContent ?? ''));
      } else if (el.matches('.md-preview__p--blank')) {
        drawn.push('');
      } else if (el.matches('p')) {
        // Line breaks separate the lines of a paragraph.
        const parts: string[] = [''];
        el.childNodes.forEach((node) => {
          if (node.nodeName === 'BR') parts.push('');
          else parts[parts.length - 1] += node.textContent ?? '';
        });
        drawn.push(...parts);
      } else {
        drawn.push(el.textContent ?? '');
      }
    }
    expect(drawn).toEqual(lines);
  });

  it.each([
    [null, '#sky', true],
    [8, '#sky', true],
    [4, '#sky', false],
    [null, '#Ember', true],
    [null, 'x#red', false],
  ])('inkCount %j draws %s as ink: %s', (inkCount, source, isInk) => {
    const { root } = preview({ source, inkCount });
    const match = root.querySelector('.scribble__ink-match') as HTMLElement | null;
    expect(match !== null).toBe(isInk);
    if (match) {
      expect(match.textContent).toBe(source);
      expect(match.style.getPropertyValue('--ink-mark')).toMatch(/^#[0-9A-F]{6}$/);
    }
  });

  it('draws the ember swatch for #red after a strong node', () => {
    const { root } = preview({ source: '**done**#red' });
    const match = root.querySelector('.scribble__ink-match') as HTMLElement;
    expect(match.textContent).toBe('#red');
    expect(match.style.getPropertyValue('--ink-mark')).toBe('#FF6B6B');
  });

  it.each([
    ['call mom friday', []],
    ['call mom next friday', ['next friday']],
    ['meet tomorrow #red', ['tomorrow']],
    ['in 99999999999 years', []],
  ])('marks date phrases in %j', (source, phrases) => {
    const { root } = preview({ source });
    const marks = Array.from(root.querySelectorAll('.scribble__smart-match'));
    expect(marks.map((m) => m.textContent)).toEqual(phrases);
    expect(root.textContent).toContain(source);
  });

  // Scribble text syncs from a server: markup in it must stay text.
  it.each([
    ['<img src=x onerror="window.__pwned=1">', '<img src=x onerror="window.__pwned=1">'],
    ['**<script>window.__pwned=1</script>**', '<script>window.__pwned=1</script>'],
    ['`<b>x</b>`', '<b>x</b>'],
    ['<a href="javascript:alert(1)">a</a> | b\n--- | ---\n<iframe> | 2', '<iframe>'],
    ['```\n</code></pre><img src=x>\n```', '</code></pre><img src=x>'],
    ['# <svg onload=alert(1)>', '<svg onload=alert(1)>'],
  ])('draws %j as text only', (source, shown) => {
    const { root } = preview({ source, variant: 'scribble' });
    expect(root.querySelector('img, script, b, a, iframe, svg')).toBeNull();
    expect(root.textContent).toContain(shown);
    expect((window as unknown as Record<string, unknown>).__pwned).toBeUndefined();
  });

  it('re-renders when a property changes', async () => {
    const { root, rerender } = preview({ source: 'first' });
    expect(root.textContent).toContain('first');
    await rerender({ source: '# second', variant: 'scribble' });
    const now = document.querySelector('.md-preview') as HTMLElement;
    expect(now.classList.contains('md-preview--scribble')).toBe(true);
    expect(now.querySelector('h1')?.textContent).toBe('# second');
  });
});

describe('MarkdownPreview on a long page', () => {
  // 600 paragraphs with a blank line between each two: 1,199 blocks.
  const lines = Array.from({ length: 600 }, (_, i) => `para ${i}`);
  const longPage = (edited = lines) => edited.join('\n\n');
  const drawn = (root: HTMLElement) =>
    Array.from(root.querySelectorAll('.md-preview__p:not(.md-preview__p--blank)')).map(
      (p) => p.textContent,
    );

  it('draws the blocks in order, grouped in runs', () => {
    const { root } = preview({ source: longPage(), variant: 'scribble' });
    const runs = Array.from(root.children);
    expect(runs.every((run) => ownClasses(run) === 'md-preview__run')).toBe(true);
    expect(runs.map((run) => run.children.length)).toEqual([...Array(18).fill(64), 47]);
    expect(drawn(root)).toEqual(lines);
    expect(root.querySelectorAll('.md-preview__p--blank')).toHaveLength(599);
  });

  it('redraws only the changed line', async () => {
    const { root, rerender } = preview({ source: longPage(), variant: 'scribble' });
    const contents = () =>
      Array.from(root.querySelectorAll('.md-preview__p'), (p) => Array.from(p.childNodes));
    const before = contents();
    const edited = lines.slice();
    edited[300] = 'para 300 **typed**';
    await rerender({ source: longPage(edited), variant: 'scribble' });
    expect(drawn(root)).toEqual(edited);
    const after = contents();
    const redrawn = after.flatMap((nodes, i) =>
      nodes.length === before[i].length && nodes.every((node, j) => node === before[i][j])
        ? []
        : [i],
    );
    expect(redrawn).toEqual([600]);
    expect(root.querySelectorAll('.md-preview__p')[600].querySelector('strong')?.textContent).toBe(
      'typed',
    );
  });

  it('draws a page that shrinks back to a few blocks straight into the root', async () => {
    const { root, rerender } = preview({ source: longPage(), variant: 'scribble' });
    await rerender({ source: 'a\n\nb', variant: 'scribble' });
    expect(blockKinds(root)).toEqual([
      'p.md-preview__p',
      'p.md-preview__p md-preview__p--blank',
      'p.md-preview__p',
    ]);
  });
});

describe('MarkdownPreview tables', () => {
  const source = [
    '```',
    'no | table',
    '--- | ---',
    '```',
    'name  age  city',
    'Bob  42',
    '',
    'a | b',
    ':---: | --- | ---:',
    '1 | **2** | 3',
  ].join('\n');

  it('numbers tables as the table finder does', () => {
    const { root } = preview({ source });
    const wraps = Array.from(root.querySelectorAll('.md-preview__table-wrap')) as HTMLElement[];
    expect(wraps.map((w) => [w.dataset.syntax, w.dataset.tableIndex])).toEqual([
      ['space', '0'],
      ['pipe', '1'],
    ]);
    expect(findScribbleTables(source).tables.map((t) => t.syntax)).toEqual(['space', 'pipe']);
  });

  it('gives cells their attributes and alignment', () => {
    const { root } = preview({ source });
    const pipe = root.querySelectorAll('.md-preview__table-wrap')[1];
    const heads = Array.from(pipe.querySelectorAll('thead th')) as HTMLElement[];
    expect(
      heads.map((h) => [ownClasses(h), h.dataset.section, h.dataset.rowIndex, h.dataset.colIndex]),
    ).toEqual([
      ['md-preview__th', 'head', '0', '0'],
      ['md-preview__th', 'head', '0', '1'],
    ]);
    expect(heads.map((h) => h.style.textAlign)).toEqual(['center', 'left']);
    const cells = Array.from(pipe.querySelectorAll('tbody td')) as HTMLElement[];
    expect(
      cells.map((c) => [c.dataset.section, c.dataset.rowIndex, c.dataset.colIndex, c.title]),
    ).toEqual([
      ['body', '0', '0', '1'],
      ['body', '0', '1', '**2**'],
      ['body', '0', '2', '3'],
    ]);
    expect(cells.map((c) => c.style.textAlign)).toEqual(['center', 'left', 'right']);
    expect(cells[1].querySelector('strong')?.textContent).toBe('2');
    const space = root.querySelector('.md-preview__table-wrap')!;
    expect(Array.from(space.querySelectorAll('tbody td')).map((c) => c.textContent)).toEqual([
      'Bob',
      '42',
      '',
    ]);
    expect(cells.every((c) => c.dataset.selected === 'false')).toBe(true);
  });

  it('draws one frame across the header and a body row', () => {
    const tableSelection: TableSelection = {
      tableIndex: 1,
      section: 'body',
      rowStart: 0,
      rowEnd: 0,
      colStart: 2,
      colEnd: 1,
      includeHeader: true,
      origin: 'cell',
    };
    const { root } = preview({ source, tableSelection, variant: 'scribble' });
    const classes = (el: Element) =>
      Array.from(el.classList)
        .filter((c) => c.startsWith('md-preview__cell--'))
        .map((c) => c.replace('md-preview__cell--', ''));
    const pipe = root.querySelectorAll('.md-preview__table-wrap')[1];
    const row = Array.from(pipe.querySelectorAll('tbody td'));
    expect(row.map(classes)).toEqual([
      [],
      ['selected', 'sel-bottom', 'sel-left', 'sel-bl'],
      ['selected', 'sel-bottom', 'sel-right', 'sel-br'],
    ]);
    const heads = Array.from(pipe.querySelectorAll('thead th'));
    expect(heads.map(classes)).toEqual([[], ['selected', 'sel-top', 'sel-left', 'sel-tl']]);
    expect(row.map((c) => (c as HTMLElement).dataset.selected)).toEqual(['false', 'true', 'true']);
    const other = root.querySelector('.md-preview__table-wrap')!;
    expect(other.querySelector('.md-preview__cell--selected')).toBeNull();
  });
});
