import { afterEach, describe, expect, it } from 'vitest';
import {
  SCRIBBLE_DRAG_END_EVENT,
  SCRIBBLE_DRAG_START_EVENT,
  getActiveScribble,
  setActiveScribble,
} from '$ink/dragState';
import { readDroppedScribble } from '$ink/inkTransfer';
import { SCRIBBLE_DRAG_MIME, endScribbleDrag, startScribbleDrag } from './scribbleDrag';

// A data transfer that keeps what was written; `refuse` makes every write throw.
function transfer(refuse = false) {
  const data = new Map<string, string>();
  let effect = 'uninitialized';
  return {
    data,
    setData(type: string, value: string) {
      if (refuse) throw new Error('refused');
      data.set(type, value);
    },
    getData: (type: string) => data.get(type) ?? '',
    get effectAllowed() {
      return effect;
    },
    set effectAllowed(value: string) {
      if (refuse) throw new Error('refused');
      effect = value;
    },
  };
}

function dragStart(value: string, start: number, end: number, dataTransfer: unknown) {
  const textarea = document.createElement('textarea');
  textarea.value = value;
  document.body.append(textarea);
  textarea.setSelectionRange(start, end);
  const event = new Event('dragstart', { cancelable: true }) as DragEvent;
  Object.defineProperty(event, 'dataTransfer', { value: dataTransfer });
  Object.defineProperty(event, 'currentTarget', { value: textarea });
  return { event, textarea };
}

function recordEvents() {
  const seen: { type: string; detail: unknown; activeAtDispatch: unknown }[] = [];
  const listener = (event: Event) =>
    seen.push({
      type: event.type,
      detail: (event as CustomEvent).detail,
      activeAtDispatch: getActiveScribble(),
    });
  window.addEventListener(SCRIBBLE_DRAG_START_EVENT, listener);
  window.addEventListener(SCRIBBLE_DRAG_END_EVENT, listener);
  return {
    seen,
    stop() {
      window.removeEventListener(SCRIBBLE_DRAG_START_EVENT, listener);
      window.removeEventListener(SCRIBBLE_DRAG_END_EVENT, listener);
    },
  };
}

afterEach(() => {
  setActiveScribble(null);
  document.body.innerHTML = '';
});

describe('starting a scribble drag', () => {
  it('writes both data types, sets the property before announcing, and leaves the drag going', () => {
    const events = recordEvents();
    const dt = transfer();
    const { event } = dragStart('x   Buy bread \ny', 1, 14, dt);
    startScribbleDrag(event);
    events.stop();

    const payload = { text: 'Buy bread', lineIds: [] };
    expect(dt.data.get('text/plain')).toBe('Buy bread');
    expect(JSON.parse(dt.data.get(SCRIBBLE_DRAG_MIME) ?? '')).toEqual(payload);
    expect(dt.effectAllowed).toBe('copyMove');
    expect(getActiveScribble()).toEqual(payload);
    expect(events.seen).toEqual([
      { type: SCRIBBLE_DRAG_START_EVENT, detail: payload, activeAtDispatch: payload },
    ]);
    expect(event.defaultPrevented).toBe(false);
  });

  it('carries smartDue only when the text holds a date phrase', () => {
    const dated = transfer();
    startScribbleDrag(dragStart('Call Ann tomorrow at 2pm', 0, 24, dated).event);
    const withDate = JSON.parse(dated.data.get(SCRIBBLE_DRAG_MIME) ?? '');
    expect(withDate.smartDue).toMatchObject({ cleanedText: 'Call Ann', raw: expect.any(String) });
    expect(typeof withDate.smartDue.isoDate).toBe('string');

    const plain = transfer();
    startScribbleDrag(dragStart('Call Ann', 0, 8, plain).event);
    expect(Object.keys(JSON.parse(plain.data.get(SCRIBBLE_DRAG_MIME) ?? ''))).toEqual([
      'text',
      'lineIds',
    ]);
  });

  it.each([
    { name: 'a selection of blanks', value: 'a    b', start: 1, end: 5 },
    { name: 'a bare caret', value: 'abc', start: 1, end: 1 },
  ])('does nothing for $name', ({ value, start, end }) => {
    const events = recordEvents();
    const dt = transfer();
    startScribbleDrag(dragStart(value, start, end, dt).event);
    events.stop();
    expect(dt.data.size).toBe(0);
    expect(dt.effectAllowed).toBe('uninitialized');
    expect(getActiveScribble()).toBeNull();
    expect(events.seen).toEqual([]);
  });

  it.each([
    { name: 'refused data writes', dt: transfer(true) },
    { name: 'no data transfer', dt: null },
  ])('still sets the property and announces with $name', ({ dt }) => {
    const events = recordEvents();
    startScribbleDrag(dragStart('Plan trip', 0, 9, dt).event);
    events.stop();
    expect(getActiveScribble()).toEqual({ text: 'Plan trip', lineIds: [] });
    expect(events.seen.map((e) => e.type)).toEqual([SCRIBBLE_DRAG_START_EVENT]);
  });

  it('gives the palette what it reads back on a drop', () => {
    const dt = transfer();
    startScribbleDrag(dragStart('Pay rent friday', 0, 15, dt).event);
    const dropped = readDroppedScribble(dt, getActiveScribble());
    expect(dropped).toMatchObject({ text: 'Pay rent friday', lineIds: [] });
    expect(dropped?.smartDue).toMatchObject({ cleanedText: 'Pay rent' });
  });
});

describe('ending a scribble drag', () => {
  it('clears the property and announces the end, whether or not a drag started', () => {
    setActiveScribble({ text: 'x', lineIds: [] });
    const events = recordEvents();
    endScribbleDrag();
    endScribbleDrag();
    events.stop();
    expect(getActiveScribble()).toBeNull();
    expect(events.seen).toEqual([
      { type: SCRIBBLE_DRAG_END_EVENT, detail: { active: false }, activeAtDispatch: null },
      { type: SCRIBBLE_DRAG_END_EVENT, detail: { active: false }, activeAtDispatch: null },
    ]);
  });
});
