import { describe, expect, it } from 'vitest';
import {
  parseInlineMarkdown,
  parseMarkdownBlocks,
  readPipeAlignments,
  splitPipeRow,
  splitSpaceColumns,
  type InlineNode,
  type MarkdownBlock,
} from './markdown';

const para = (...lines: string[]): MarkdownBlock => ({ type: 'paragraph', lines });

describe('parseMarkdownBlocks', () => {
  const cases: Array<[string, string | undefined, MarkdownBlock[]]> = [
    ['missing source', undefined, []],
    ['only white space', ' \n\t\n\u3000', []],
    ['a paragraph of two lines', 'a\nb', [para('a', 'b')]],
    ['blank line splits paragraphs', 'a\n\nb', [para('a'), para('b')]],
    ['CR LF and lone CR break lines', 'a\r\nb\rc', [para('a', 'b', 'c')]],
    [
      'fence with a language',
      '```csv\na,b\n  c  \n```\nafter',
      [{ type: 'code', language: 'csv', lines: ['a,b', '  c  '] }, para('after')],
    ],
    ['fence without a language', '```\nx', [{ type: 'code', language: null, lines: ['x'] }]],
    [
      'unclosed fence runs to the end',
      '```js\na\n\nb',
      [{ type: 'code', language: 'js', lines: ['a', '', 'b'] }],
    ],
    [
      'closing fence may carry text',
      '```\na\n``` done\nb',
      [{ type: 'code', language: null, lines: ['a'] }, para('b')],
    ],
    ['language with a hyphen is no fence', '```my-lang\nx', [para('```my-lang', 'x')]],
    ['language of two words is no fence', '```a b', [para('```a b')]],
    ['rule of stars', '***', [{ type: 'hr' }]],
    ['rule of dashes, indented', '  -----  ', [{ type: 'hr' }]],
    ['rule of underscores', '___', [{ type: 'hr' }]],
    ['mixed rule characters are no rule', '-*-', [para('-*-')]],
    [
      'spaced stars are a bullet item',
      '* * *',
      [{ type: 'list', ordered: false, items: ['* *'], markers: ['* '] }],
    ],
    ['bold text is a paragraph', '**bold** text', [para('**bold** text')]],
    ['heading level 1', '# Title', [{ type: 'heading', level: 1, marker: '# ', content: 'Title' }]],
    [
      'indented heading keeps its marker',
      '  ## Two',
      [{ type: 'heading', level: 2, marker: '  ## ', content: 'Two' }],
    ],
    [
      'heading of six',
      '######\tsix',
      [{ type: 'heading', level: 6, marker: '######\t', content: 'six' }],
    ],
    ['seven hashes are a paragraph', '####### seven', [para('####### seven')]],
    ['ink tag is no heading', '#tag text', [para('#tag text')]],
    [
      'hashes and two blanks: content is the last blank',
      '#  ',
      [{ type: 'heading', level: 1, marker: '# ', content: ' ' }],
    ],
    [
      'heading content keeps trailing blanks',
      '# a  ',
      [{ type: 'heading', level: 1, marker: '# ', content: 'a  ' }],
    ],
    ['line separator fails the heading rule', '# a\u2028b', [para('# a\u2028b')]],
    [
      'pipe table',
      'a | b\n:---|---:\n1 | 2\n3|4|5',
      [
        {
          type: 'table',
          syntax: 'pipe',
          header: ['a', 'b'],
          align: ['left', 'right'],
          rows: [
            ['1', '2'],
            ['3', '4', '5'],
          ],
        },
      ],
    ],
    [
      'pipe table alignments and outer bars',
      '| x | y | z |\n| :---: | --- | ---: |',
      [
        {
          type: 'table',
          syntax: 'pipe',
          header: ['x', 'y', 'z'],
          align: ['center', null, 'right'],
          rows: [],
        },
      ],
    ],
    ['one-column pipe text is a paragraph', '| a |\n| --- |', [para('| a |', '| --- |')]],
    [
      'pipe table ends at a line without a bar',
      'a | b\n--- | ---\n1\n2 | 3',
      [
        { type: 'table', syntax: 'pipe', header: ['a', 'b'], align: [null, null], rows: [] },
        para('1', '2 | 3'),
      ],
    ],
    ['two-column space text is a paragraph', 'Name  Age\nBob  42', [para('Name  Age', 'Bob  42')]],
    [
      'space table pads short rows',
      'Name  Age  City\nBob  42\nAnn\t31\tOslo\tx',
      [
        {
          type: 'table',
          syntax: 'space',
          header: ['Name', 'Age', 'City'],
          align: [null, null, null],
          rows: [
            ['Bob', '42', ''],
            ['Ann', '31', 'Oslo', 'x'],
          ],
        },
      ],
    ],
    [
      'space table found by its second line',
      'a  b\n1  2  3\nplain',
      [
        {
          type: 'table',
          syntax: 'space',
          header: ['a', 'b'],
          align: [null, null],
          rows: [['1', '2', '3']],
        },
        para('plain'),
      ],
    ],
    [
      'table inside a paragraph starts where the paragraph ends',
      'intro\na | b\n--- | ---',
      [
        para('intro'),
        { type: 'table', syntax: 'pipe', header: ['a', 'b'], align: [null, null], rows: [] },
      ],
    ],
    [
      'bullet list with mixed bullets',
      '- a\n* b\n+  c',
      [{ type: 'list', ordered: false, items: ['a', 'b', 'c'], markers: ['- ', '* ', '+  '] }],
    ],
    [
      'ordered list with both endings',
      '1. a\n2) b',
      [{ type: 'list', ordered: true, items: ['a', 'b'], markers: ['1. ', '2) '] }],
    ],
    [
      'bullet list ends before an ordered item',
      '- a\n1. b',
      [
        { type: 'list', ordered: false, items: ['a'], markers: ['- '] },
        { type: 'list', ordered: true, items: ['b'], markers: ['1. '] },
      ],
    ],
    [
      'list items are not headings or tables',
      '- a\n- # b\n- x | y\n- --- | ---',
      [
        {
          type: 'list',
          ordered: false,
          items: ['a', '# b', 'x | y', '--- | ---'],
          markers: ['- ', '- ', '- ', '- '],
        },
      ],
    ],
    [
      'list ends at a paragraph line',
      '  - a\ntext',
      [{ type: 'list', ordered: false, items: ['a'], markers: ['  - '] }, para('text')],
    ],
    [
      'paragraph ends at a heading, rule, fence and item',
      'p\n# h\nq\n---\nr\n```\ns\n- i',
      [
        para('p'),
        { type: 'heading', level: 1, marker: '# ', content: 'h' },
        para('q'),
        { type: 'hr' },
        para('r'),
        { type: 'code', language: null, lines: ['s', '- i'] },
      ],
    ],
    ['hashes with trailing blanks do not end a paragraph', 'p\n##   ', [para('p', '##   ')]],
  ];

  it.each(cases)('%s', (_name, source, expected) => {
    expect(parseMarkdownBlocks(source)).toEqual(expected);
  });

  it('keeps every blank line as a block when asked', () => {
    expect(parseMarkdownBlocks('a\n\n\nb\n', { preserveBlankLines: true })).toEqual([
      para('a'),
      { type: 'blank' },
      { type: 'blank' },
      para('b'),
      { type: 'blank' },
    ]);
    expect(parseMarkdownBlocks('\n \n', { preserveBlankLines: true })).toEqual([]);
  });
});

describe('row helpers', () => {
  it.each([
    ['| a | b |', ['a', 'b']],
    ['a|b', ['a', 'b']],
    ['|', ['']],
    ['| a || `x|y` |', ['a', '', '`x', 'y`']],
    ['a \\| b', ['a \\', 'b']],
  ])('splitPipeRow(%j)', (line, cells) => {
    expect(splitPipeRow(line)).toEqual(cells);
  });

  it('readPipeAlignments', () => {
    expect(readPipeAlignments('|:-:|:--|--:|---|')).toEqual(['center', 'left', 'right', null]);
  });

  it.each([
    ['a  b', ['a', 'b']],
    ['a\tb\t\tc  ', ['a', 'b', 'c']],
    ['  a \t  b', ['a', 'b']],
    ['a\u3000\u3000b', ['a', 'b']],
    ['a b c', null],
    ['a  ', null],
    ['  a', null],
  ])('splitSpaceColumns(%j)', (line, cells) => {
    expect(splitSpaceColumns(line)).toEqual(cells);
  });
});

const t = (text: string): InlineNode => ({ type: 'text', text });

describe('parseInlineMarkdown', () => {
  const cases: Array<[string | undefined, InlineNode[]]> = [
    [undefined, []],
    ['', []],
    ['plain', [t('plain')]],
    ['a `**x**` b', [t('a '), { type: 'code', text: '**x**' }, t(' b')]],
    ['``', [{ type: 'code', text: '' }]],
    ['a`b', [t('a`b')]],
    ['*a *', [t('*a *')]],
    ['* a*', [t('* a*')]],
    ['*a*', [{ type: 'em', children: [t('a')] }]],
    ['a*b*c', [t('a'), { type: 'em', children: [t('b')] }, t('c')]],
    ['** a **', [{ type: 'strong', children: [t(' a ')] }]],
    ['**abc', [t('**abc')]],
    ['****', [{ type: 'strong', children: [] }]],
    [
      '**a *b* c**',
      [{ type: 'strong', children: [t('a '), { type: 'em', children: [t('b')] }, t(' c')] }],
    ],
    ['==hi== there', [{ type: 'mark', children: [t('hi')] }, t(' there')]],
    ['a = b == c', [t('a = b == c')]],
  ];

  it.each(cases)('%j', (text, nodes) => {
    expect(parseInlineMarkdown(text)).toEqual(nodes);
  });

  it('never leaves two text nodes side by side', () => {
    const nodes = parseInlineMarkdown('a * b = c ` d');
    expect(nodes).toEqual([t('a * b = c ` d')]);
  });
});
