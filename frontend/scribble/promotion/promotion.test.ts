import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TableSelection } from '../tables';

const store = vi.hoisted(() => ({
  addTask: vi.fn(),
  metrics: [] as { kind: string; metadata: unknown }[],
  toasts: [] as string[],
  order: [] as string[],
}));

vi.mock('$tasks/taskStore', () => ({ addTask: store.addTask }));
vi.mock('$shell/metrics', () => ({
  logMetricEvent: async (kind: string, metadata: unknown) => {
    store.order.push(`metric:${kind}`);
    store.metrics.push({ kind, metadata });
  },
}));
vi.mock('$shell/toast', () => ({
  showToast: (message: string) => {
    store.order.push(`toast:${message}`);
    store.toasts.push(message);
  },
}));

import { parseNaturalDate } from '$tasks/naturalDates';
import {
  TASK_PROMOTED_EVENT,
  buildPromotedTask,
  createScribblePromotion,
  lineAtCaret,
  promoteScribbleSelection,
  resolvePromotionSource,
  type ScribblePromotionHost,
} from './index';

// Tuesday 3 March 2026, 09:30 local time.
const NOW = new Date(2026, 2, 3, 9, 30);

function localIso(day: number, hours: number, minutes = 0): string {
  return new Date(2026, 2, day, hours, minutes).toISOString();
}

describe('buildPromotedTask', () => {
  it.each([
    {
      name: 'no parse result',
      source: '  Buy milk ',
      parsed: null,
      want: { title: 'Buy milk', dueDate: null, usedSmart: false, hadMatch: false },
    },
    {
      name: 'a dated phrase',
      source: 'Call Bo tomorrow',
      parsed: { isoDate: '2026-03-04T08:00:00.000Z', cleanedText: ' Call Bo ', raw: 'tomorrow' },
      want: {
        title: 'Call Bo',
        dueDate: '2026-03-04T08:00:00.000Z',
        usedSmart: true,
        hadMatch: true,
      },
    },
    {
      name: 'a phrase that is the whole text',
      source: ' tomorrow ',
      parsed: { isoDate: '2026-03-04T08:00:00.000Z', cleanedText: '   ', raw: 'tomorrow' },
      want: {
        title: 'tomorrow',
        dueDate: '2026-03-04T08:00:00.000Z',
        usedSmart: true,
        hadMatch: true,
      },
    },
    {
      name: 'a result without a date',
      source: 'Plan',
      parsed: { isoDate: '', cleanedText: 'x', raw: '' },
      want: { title: 'Plan', dueDate: null, usedSmart: false, hadMatch: false },
    },
  ])('$name', ({ source, parsed, want }) => {
    expect(buildPromotedTask(source, parsed)).toEqual(want);
  });
});

describe('what a promotion takes', () => {
  const field = (value: string, start: number, end = start) => ({
    value,
    selectionStart: start,
    selectionEnd: end,
  });
  const TABLE = [
    'Notes',
    '| Who | When | |',
    '| --- | --- | --- |',
    '| Ann | Monday | extra |',
    '| Bo |  | late |',
  ].join('\n');
  const cells = (over: Partial<TableSelection>): TableSelection => ({
    tableIndex: 0,
    section: 'body',
    rowStart: 0,
    rowEnd: 0,
    colStart: 0,
    colEnd: 0,
    origin: 'cell',
    ...over,
  });

  it.each([
    {
      name: 'the caret line',
      input: { field: field('one\n  two words \nthree', 7) },
      want: { kind: 'task', text: 'two words', method: 'keyboard', selectionMode: 'line' },
    },
    {
      name: 'the caret at the end of the text',
      input: { field: field('one\nlast', 8) },
      want: { kind: 'task', text: 'last', method: 'keyboard', selectionMode: 'line' },
    },
    {
      name: 'a selection across lines',
      input: { field: field('alpha\nbeta', 2, 8) },
      want: { kind: 'task', text: 'pha\nbe', method: 'keyboard', selectionMode: 'selection' },
    },
    { name: 'a blank caret line', input: { field: field('one\n   \nthree', 5) }, want: null },
    { name: 'a selection of blanks', input: { field: field('a    b', 1, 5) }, want: null },
    {
      name: 'a selected list line without its bullet',
      input: { field: field('- call the plumber', 0, 18) },
      want: { kind: 'task', text: 'call the plumber', selectionMode: 'selection' },
    },
    { name: 'no text area', input: { field: null }, want: null },
    {
      name: 'one cell',
      input: { tableSelection: cells({ colStart: 1, colEnd: 1 }) },
      want: { kind: 'task', text: 'Monday', method: 'table', selectionMode: 'table-cell' },
    },
    {
      name: 'two cells with their header labels',
      input: { tableSelection: cells({ colStart: 1, colEnd: 0 }) },
      want: { kind: 'task', text: 'Who: Ann \u2014 When: Monday', method: 'table' },
    },
    {
      name: 'a blank cell left out and a blank label adding no prefix',
      input: { tableSelection: cells({ rowStart: 1, rowEnd: 1, colStart: 0, colEnd: 2 }) },
      want: { kind: 'task', text: 'Who: Bo \u2014 late', method: 'table' },
    },
    {
      name: 'only blank cells',
      input: { tableSelection: cells({ rowStart: 1, rowEnd: 1, colStart: 1, colEnd: 1 }) },
      want: null,
    },
    {
      name: 'cells of two rows',
      input: { tableSelection: cells({ rowStart: 1, rowEnd: 0 }) },
      want: { kind: 'several-rows' },
    },
    { name: 'a missing table', input: { tableSelection: cells({ tableIndex: 3 }) }, want: null },
    {
      name: 'a missing row',
      input: { tableSelection: cells({ rowStart: 5, rowEnd: 5 }) },
      want: null,
    },
    {
      name: 'header cells (the text path)',
      input: { tableSelection: cells({ section: 'head' }), field: field('Notes', 2) },
      want: { kind: 'task', text: 'Notes', method: 'keyboard', selectionMode: 'line' },
    },
    {
      name: 'a whole-row selection (the text path)',
      input: { tableSelection: cells({ origin: 'row' }), field: field('x\nNotes', 0) },
      want: { kind: 'task', text: 'x', method: 'keyboard', selectionMode: 'line' },
    },
  ])('$name', ({ input, want }) => {
    const source = resolvePromotionSource({
      editorText: TABLE,
      tableSelection: null,
      field: null,
      ...input,
    });
    if (want === null) expect(source).toBeNull();
    else expect(source).toMatchObject(want);
  });

  it.each([
    ['ab\ncd', 0, 'ab'],
    ['ab\ncd', 2, 'ab'],
    ['ab\ncd', 3, 'cd'],
    ['ab\n', 3, ''],
  ])('lineAtCaret(%j, %i) is %j', (value, caret, line) => {
    expect(lineAtCaret(value, caret)).toBe(line);
  });
});

describe('promoteScribbleSelection', () => {
  let events: { taskId: string; method: string }[];
  const onPromoted = (event: Event) => {
    store.order.push('event');
    events.push((event as CustomEvent).detail);
  };

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    store.addTask.mockReset();
    store.addTask.mockImplementation(async (title: string) => ({ id: `task-${title}` }));
    store.metrics = [];
    store.toasts = [];
    store.order = [];
    events = [];
    window.addEventListener(TASK_PROMOTED_EVENT, onPromoted);
  });

  afterEach(() => {
    window.removeEventListener(TASK_PROMOTED_EVENT, onPromoted);
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  function host(
    value: string,
    start: number,
    end = start,
    extra: Partial<ScribblePromotionHost> = {},
  ): ScribblePromotionHost & { tipSeen: () => number } {
    const textarea = document.createElement('textarea');
    textarea.value = value;
    document.body.append(textarea);
    textarea.setSelectionRange(start, end);
    let seen = 0;
    return {
      getText: () => value,
      getTextarea: () => textarea,
      getTableSelection: () => null,
      getInkCount: () => 4,
      markTipSeen: () => {
        store.order.push('tip');
        seen += 1;
      },
      tipSeen: () => seen,
      ...extra,
    };
  }

  it('makes a dated, inked task from the caret line and announces it in order', async () => {
    const text = 'Call dentist tomorrow at 2pm #red';
    const h = host(`first\n${text}`, 10);
    await promoteScribbleSelection(h);
    expect(store.addTask).toHaveBeenCalledWith('Call dentist', {
      dueDate: localIso(4, 14),
      ink: 'ember',
    });
    expect(events).toEqual([{ taskId: 'task-Call dentist', method: 'keyboard' }]);
    expect(store.order).toEqual([
      'event',
      'toast:Task made from scribble',
      'metric:task_created_from_scribble',
      'metric:smart_scribble_parsed',
      'tip',
    ]);
    expect(store.metrics).toEqual([
      {
        kind: 'task_created_from_scribble',
        metadata: {
          method: 'keyboard',
          selectionMode: 'line',
          source: 'scribble-pad',
          hasSmartDue: true,
        },
      },
      {
        kind: 'smart_scribble_parsed',
        metadata: { method: 'keyboard', hasDue: true, hadMatch: true },
      },
    ]);
    // The scribble text is left as it was.
    expect(h.getTextarea()?.value).toBe(`first\n${text}`);
  });

  it.each([
    {
      name: 'an ink tag without a date',
      text: 'Water plants #lagoon',
      call: ['Water plants', { ink: 'lagoon' }],
      fallback: true,
    },
    { name: 'neither date nor tag', text: 'Water plants', call: ['Water plants'], fallback: true },
    { name: 'only an ink tag', text: '#ember', call: ['#ember', { ink: 'ember' }], fallback: true },
    {
      name: 'a tag beyond the offered inks',
      text: 'Read #midnight',
      call: ['Read #midnight'],
      fallback: true,
    },
    {
      name: 'a date without a tag',
      text: 'Pay rent friday',
      call: ['Pay rent', { dueDate: parseNaturalDate('Pay rent friday', NOW)?.isoDate, ink: null }],
      fallback: false,
    },
  ])('$name', async ({ text, call, fallback }) => {
    await promoteScribbleSelection(host(text, 0, text.length));
    expect(store.addTask.mock.calls).toEqual([call]);
    expect(store.metrics[0].metadata).toMatchObject({ selectionMode: 'selection' });
    expect(store.metrics[1].kind).toBe(
      fallback ? 'smart_scribble_fallback' : 'smart_scribble_parsed',
    );
    expect(store.metrics[1].metadata).toEqual({
      method: 'keyboard',
      hasDue: !fallback,
      hadMatch: !fallback,
    });
  });

  // The caret sits at the end of the marked line; the page keeps its markers.
  it.each([
    ['- call the plumber', 'call the plumber', undefined],
    ['  * call the plumber', 'call the plumber', undefined],
    ['+ call the plumber', 'call the plumber', undefined],
    ['12. call the plumber', 'call the plumber', undefined],
    ['3) call the plumber', 'call the plumber', undefined],
    ['- [ ] call the plumber', 'call the plumber', undefined],
    ['* [x] call the plumber', 'call the plumber', undefined],
    ['[X] call the plumber', 'call the plumber', undefined],
    ['## call the plumber', 'call the plumber', undefined],
    [
      '- call the plumber tomorrow #red',
      'call the plumber',
      { dueDate: localIso(4, 9), ink: 'ember' },
    ],
    ['#lagoon call the plumber', 'call the plumber', { ink: 'lagoon' }],
    ['-call the plumber', '-call the plumber', undefined],
    ['1.5 litres of milk', '1.5 litres of milk', undefined],
  ])('a line %j gives the title %j', async (line, title, options) => {
    const value = `notes\n${line}\nmore`;
    const h = host(value, 6 + line.length);
    await promoteScribbleSelection(h);
    expect(store.addTask.mock.calls).toEqual([options ? [title, options] : [title]]);
    expect(h.getTextarea()?.value).toBe(value);
  });

  it.each(['- [ ]', '1. [x] '])('a marker alone (%j) makes no task', async (line) => {
    await promoteScribbleSelection(host(`${line}\nnext`, 1));
    expect(store.addTask).not.toHaveBeenCalled();
  });

  it('does nothing at all on a blank caret line', async () => {
    const h = host('one\n\nthree', 4);
    await promoteScribbleSelection(h);
    expect(store.addTask).not.toHaveBeenCalled();
    expect(store.order).toEqual([]);
    expect(h.tipSeen()).toBe(0);
  });

  it('makes a task from one table row and says so', async () => {
    const text = '| Who | What |\n| --- | --- |\n| Ann | Tea |';
    const selection: TableSelection = {
      tableIndex: 0,
      section: 'body',
      rowStart: 0,
      rowEnd: 0,
      colStart: 0,
      colEnd: 1,
      origin: 'cell',
    };
    await promoteScribbleSelection(host(text, 0, 0, { getTableSelection: () => selection }));
    expect(store.addTask.mock.calls).toEqual([['Who: Ann \u2014 What: Tea']]);
    expect(events).toEqual([{ taskId: expect.any(String), method: 'table' }]);
    expect(store.toasts).toEqual(['Task made from table selection']);
    expect(store.metrics[0].metadata).toEqual({
      method: 'table',
      selectionMode: 'table-cell',
      source: 'scribble-pad',
      hasSmartDue: false,
    });
  });

  it('refuses cells over several rows with a toast', async () => {
    const text = '| A | B |\n| --- | --- |\n| x | 1 |\n| y | 2 |';
    const selection: TableSelection = {
      tableIndex: 0,
      section: 'body',
      rowStart: 0,
      rowEnd: 1,
      colStart: 0,
      colEnd: 0,
      origin: 'cell',
    };
    await promoteScribbleSelection(host(text, 0, 0, { getTableSelection: () => selection }));
    expect(store.addTask).not.toHaveBeenCalled();
    expect(store.toasts).toEqual(['Select cells from a single row to make a task.']);
  });

  it.each([
    {
      path: 'text',
      selection: null,
      log: '[ScribblePad] Failed to make a task from selection:',
      toast: 'Could not make that line into a task.',
    },
    {
      path: 'table',
      selection: {
        tableIndex: 0,
        section: 'body',
        rowStart: 0,
        rowEnd: 0,
        colStart: 0,
        colEnd: 0,
        origin: 'cell',
      } as TableSelection,
      log: '[ScribblePad] Failed to make a task from table selection:',
      toast: 'Could not make that selection into a task.',
    },
  ])('reports a failed $path promotion and nothing else', async ({ selection, log, toast }) => {
    const failure = new Error('store down');
    store.addTask.mockRejectedValue(failure);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const h = host('| A | B |\n| --- | --- |\n| x | 1 |', 0, 0, {
      getTableSelection: () => selection,
    });
    await expect(promoteScribbleSelection(h)).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith(log, failure);
    expect(store.order).toEqual([`toast:${toast}`]);
    expect(events).toEqual([]);
    expect(h.tipSeen()).toBe(0);
    error.mockRestore();
  });

  it('binds the handlers to one editor', async () => {
    const h = host('Stretch', 3);
    await createScribblePromotion(h).promoteScribbleSelection();
    expect(store.addTask).toHaveBeenCalledWith('Stretch');
    expect(h.tipSeen()).toBe(1);
  });
});
