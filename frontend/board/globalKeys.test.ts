import { describe, expect, it } from 'vitest';
import { globalKeyAction, isEditableTarget, type GlobalKeyContext } from './globalKeys';

function element(tag: string, editable = false): Element {
  const node = document.createElement(tag);
  if (editable) node.setAttribute('contenteditable', 'true');
  document.body.append(node);
  return node;
}

interface Press {
  key: string;
  ctrl?: boolean;
  meta?: boolean;
  alt?: boolean;
  target?: Element | null;
}

function press({ key, ctrl = false, meta = false, alt = false, target = null }: Press) {
  return {
    key,
    ctrlKey: ctrl,
    metaKey: meta,
    altKey: alt,
    shiftKey: false,
    target: target ?? document.body,
  };
}

const linux: GlobalKeyContext = {
  platform: 'Linux x86_64',
  activeTab: 'tasks',
  paletteBlocked: false,
};
const mac: GlobalKeyContext = { ...linux, platform: 'MacIntel' };

describe('global keys', () => {
  it.each([
    ['Ctrl+K', press({ key: 'k', ctrl: true }), linux, 'palette'],
    ['Ctrl+Shift+K', press({ key: 'K', ctrl: true }), linux, 'palette'],
    [
      'Ctrl+K on another tab',
      press({ key: 'k', ctrl: true }),
      { ...linux, activeTab: 'scribble' },
      'palette',
    ],
    [
      'Ctrl+K while blocked',
      press({ key: 'k', ctrl: true }),
      { ...linux, paletteBlocked: true },
      null,
    ],
    ['Cmd+K elsewhere than macOS', press({ key: 'k', meta: true }), linux, null],
    ['Cmd+K on macOS', press({ key: 'k', meta: true }), mac, 'palette'],
    ['Ctrl+K on macOS', press({ key: 'k', ctrl: true }), mac, null],
    ['Ctrl+K in a field', press({ key: 'k', ctrl: true, target: element('input') }), linux, null],
    ['Ctrl+/', press({ key: '/', ctrl: true }), linux, 'shortcuts'],
    ['Ctrl+?', press({ key: '?', ctrl: true }), linux, 'shortcuts'],
    [
      'Ctrl+/ while the palette is blocked',
      press({ key: '/', ctrl: true }),
      { ...linux, paletteBlocked: true },
      'shortcuts',
    ],
    ['plain /', press({ key: '/' }), linux, null],
    ['T', press({ key: 't' }), linux, 'composer'],
    ['N', press({ key: 'n' }), linux, 'composer'],
    ['capital N', press({ key: 'N' }), linux, 'composer'],
    ['T on the calendar', press({ key: 't' }), { ...linux, activeTab: 'calendar' }, null],
    ['N on the scribble tab', press({ key: 'n' }), { ...linux, activeTab: 'scribble' }, null],
    ['Ctrl+T', press({ key: 't', ctrl: true }), linux, null],
    ['Alt+N', press({ key: 'n', alt: true }), linux, null],
    ['T in a text area', press({ key: 't', target: element('textarea') }), linux, null],
    ['N on a button', press({ key: 'n', target: element('button') }), linux, null],
    ['N in a select', press({ key: 'n', target: element('select') }), linux, null],
    ['T in an editable block', press({ key: 't', target: element('div', true) }), linux, null],
    ['K alone', press({ key: 'k' }), linux, null],
  ] as const)('%s', (_name, event, context, expected) => {
    expect(globalKeyAction(event, context)).toBe(expected);
  });

  it('counts only fields, buttons and editable content as editable', () => {
    expect(isEditableTarget(element('div'))).toBe(false);
    expect(isEditableTarget(element('a'))).toBe(false);
    expect(isEditableTarget(null)).toBe(false);
    expect(isEditableTarget(window)).toBe(false);
    expect(isEditableTarget(element('input'))).toBe(true);
  });
});
