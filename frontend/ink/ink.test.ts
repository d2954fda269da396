import { afterEach, describe, expect, test } from 'vitest';
import { get } from 'svelte/store';
import { pickDominantInk, collectActiveInkColors } from './atmosphere';
import {
  computeDropletGrabPoint,
  dropletPositionFor,
  hideInkDroplet,
  inkDropletCursor,
  placeDropletGrabPoint,
  resetDropletGrabPoint,
  showInkDroplet,
} from './droplet';
import {
  clearActiveInkDrag,
  findInkTarget,
  readInkDragState,
  setInkDragProperty,
  subscribeInkDragState,
  type InkDragState,
} from './dragState';
import {
  carriesScribble,
  readDroppedScribble,
  resolveInkFromTransfer,
  writeInkTransfer,
} from './inkTransfer';

afterEach(() => {
  clearActiveInkDrag();
  resetDropletGrabPoint();
  document.body.innerHTML = '';
});

function transfer(data: Record<string, string>, failing: string[] = []) {
  return {
    getData(type: string) {
      if (failing.includes(type)) throw new Error('refused');
      return data[type] ?? '';
    },
  };
}

describe('resolveInkFromTransfer', () => {
  test.each([
    ['the ink type', { 'application/quorvel-ink': 'violet' }, null, 'violet'],
    ['plain text with blanks, beyond the palette', { 'text/plain': '  lagoon ' }, null, 'lagoon'],
    ['an ink the palette never offers', { 'text/plain': 'shadow' }, null, 'shadow'],
    [
      'first known id wins',
      { 'text/quorvel-ink': 'nope', text: 'sky', 'text/quorvel-filter': 'ember' },
      null,
      'sky',
    ],
    ['an alias is no id', { 'text/plain': 'red' }, null, null],
    ['unknown data falls back to the drag', { 'text/plain': 'hello' }, 'forest', 'forest'],
    ['unknown data and no drag', { 'text/plain': '<script>' }, null, null],
  ] as const)('%s', (_name, data, active, expected) => {
    expect(resolveInkFromTransfer(transfer(data), active)).toBe(expected);
  });

  test('a failing read is skipped', () => {
    expect(
      resolveInkFromTransfer(
        transfer({ 'text/plain': 'ember' }, ['application/quorvel-ink']),
        null,
      ),
    ).toBe('ember');
  });

  test('without drag data the active ink stands in', () => {
    expect(resolveInkFromTransfer(null, 'sunrise')).toBe('sunrise');
    setInkDragProperty('prime', 'coral');
    expect(resolveInkFromTransfer(null)).toBe('coral');
  });

  test('what a card writes reads back, even when some types are refused', () => {
    const written: Record<string, string> = {};
    writeInkTransfer(
      {
        setData(type: string, value: string) {
          if (type === 'text') throw new Error('refused');
          written[type] = value;
        },
      },
      'violet',
      't1',
    );
    expect(written['application/quorvel-source']).toBe('task:t1');
    expect(resolveInkFromTransfer(transfer(written), null)).toBe('violet');
  });
});

describe('dropped scribble', () => {
  const active = { text: ' from the pad ', lineIds: ['l1'], smartDue: null };
  test.each([
    [
      'its JSON',
      {
        'application/quorvel-scribble': JSON.stringify({
          text: ' call Bo ',
          lineIds: ['a', 2],
          smartDue: { isoDate: 'x', cleanedText: 'call' },
        }),
      },
      null,
      { text: 'call Bo', lineIds: ['a'], smartDue: { isoDate: 'x', cleanedText: 'call' } },
    ],
    [
      'broken JSON falls back to plain text',
      { 'application/quorvel-scribble': '{oops', 'text/plain': ' plain ' },
      active,
      { text: 'plain', lineIds: ['l1'], smartDue: null },
    ],
    [
      'blank JSON text falls back to the active drag',
      { 'application/quorvel-scribble': '{"text":"  "}' },
      active,
      { text: 'from the pad', lineIds: ['l1'], smartDue: null },
    ],
    ['nothing at all', {}, null, null],
  ] as const)('%s', (_name, data, activeDrag, expected) => {
    expect(readDroppedScribble(transfer(data as Record<string, string>), activeDrag)).toEqual(
      expected,
    );
  });

  test.each([
    [['text/plain', 'application/quorvel-scribble'], null, true],
    [['text/plain'], active, false],
    [[], active, true],
    [[], null, false],
  ] as const)('types %j accepted: %s', (types, activeDrag, accepted) => {
    expect(carriesScribble(types, activeDrag)).toBe(accepted);
  });
});

describe('droplet grab point', () => {
  const box = (width: number, height: number) => ({ left: 100, top: 200, width, height });
  test.each([
    ['20×20 pressed at 10,10', box(20, 20), { offsetX: 10, offsetY: 10 }, { x: 18, y: 27 }],
    ['from client coordinates', box(20, 20), { clientX: 110, clientY: 210 }, { x: 18, y: 27 }],
    [
      'press outside the box is clamped',
      box(20, 20),
      { offsetX: -5, offsetY: 40 },
      { x: 8, y: 37 },
    ],
    ['a box wider than the droplet', box(100, 20), { offsetX: 0, offsetY: 0 }, { x: 0, y: 17 }],
    ['a box without size', box(0, 20), { offsetX: 3, offsetY: 3 }, { x: 18, y: 16.2 }],
  ] as const)('%s', (_name, rect, press, expected) => {
    const point = computeDropletGrabPoint(rect, press);
    expect(point.x).toBeCloseTo(expected.x);
    expect(point.y).toBeCloseTo(expected.y);
  });

  test('the droplet box sits 18 px left of and 21 px above the pointer after such a press', () => {
    const element = document.createElement('button');
    element.getBoundingClientRect = () => ({ left: 0, top: 0, width: 20, height: 20 }) as DOMRect;
    placeDropletGrabPoint(element, { offsetX: 10, offsetY: 10 });
    expect(dropletPositionFor(200, 300)).toEqual({ x: 182, y: 279 });
    resetDropletGrabPoint();
    const position = dropletPositionFor(200, 300);
    expect(position.x).toBe(182);
    expect(position.y).toBeCloseTo(289.8);
  });

  test('the store shows and hides the droplet', () => {
    showInkDroplet({ x: 1, y: 2, color: '#FF6B6B', width: 36, height: 54 });
    expect(get(inkDropletCursor)).toMatchObject({ visible: true, x: 1, color: '#FF6B6B' });
    hideInkDroplet();
    expect(get(inkDropletCursor)).toEqual({
      visible: false,
      x: -9999,
      y: -9999,
      color: 'var(--accent-color)',
      width: 36,
      height: 54,
    });
  });
});

describe('drag state', () => {
  test('subscribers hear the current state at once and every change', () => {
    const heard: InkDragState[] = [];
    const stop = subscribeInkDragState((state) => heard.push(state));
    setInkDragProperty('drag', 'ember');
    setInkDragProperty('origin', 'palette');
    clearActiveInkDrag();
    stop();
    setInkDragProperty('prime', 'sky');
    expect(heard).toEqual([
      { active: false, inkId: null, origin: null },
      { active: true, inkId: 'ember', origin: null },
      { active: true, inkId: 'ember', origin: 'palette' },
      { active: false, inkId: null, origin: null },
    ]);
    expect(readInkDragState()).toEqual({ active: true, inkId: 'sky', origin: null });
  });

  test('a new subscriber hears the current state alone, earlier ones hear nothing new', () => {
    setInkDragProperty('prime', null);
    const first: InkDragState[] = [];
    const second: InkDragState[] = [];
    const stopFirst = subscribeInkDragState((state) => first.push(state));
    const stopSecond = subscribeInkDragState((state) => second.push(state));
    stopFirst();
    stopSecond();
    expect(first).toEqual([{ active: false, inkId: null, origin: null }]);
    expect(second).toEqual([{ active: false, inkId: null, origin: null }]);
  });

  test('findInkTarget prefers data-ink-target, then data-task-id', () => {
    document.body.innerHTML = `
      <article data-task-id="t1"><span id="inner"></span>
        <div data-ink-target="palette-filter"><i id="deep"></i></div></article>
      <p id="loose"></p>`;
    expect(findInkTarget(document.getElementById('inner'))?.getAttribute('data-task-id')).toBe(
      't1',
    );
    expect(findInkTarget(document.getElementById('deep'))?.getAttribute('data-ink-target')).toBe(
      'palette-filter',
    );
    expect(findInkTarget(document.getElementById('loose'))).toBeNull();
    expect(findInkTarget(null)).toBeNull();
  });
});

describe('atmosphere inks', () => {
  test.each([
    [['ember', 'sky', 'sky', 'ember'], 'ember'],
    [['sky', 'ember', 'ember'], 'ember'],
    [[], 'none'],
    [[null, 'violet'], 'violet'],
  ])('%j gives %s', (inks, expected) => expect(pickDominantInk(inks)).toBe(expected));

  test('open inked tasks count; beyond 100 tasks every 10th', () => {
    const few = [
      { ink: 'ember', isCompleted: false },
      { ink: 'sky', isCompleted: true },
      { ink: null, isCompleted: false },
    ];
    expect(collectActiveInkColors(few)).toEqual(['ember']);
    const many = Array.from({ length: 101 }, (_, index) => ({
      ink: `i${index}`,
      isCompleted: false,
    }));
    expect(collectActiveInkColors(many)).toEqual([
      'i0',
      'i10',
      'i20',
      'i30',
      'i40',
      'i50',
      'i60',
      'i70',
      'i80',
      'i90',
      'i100',
    ]);
  });
});
