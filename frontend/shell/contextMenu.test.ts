import { beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import {
  dismissContextMenu,
  globalContextMenu,
  openContextMenu,
  selectContextMenuItem,
} from './contextMenu';

const items = [
  { id: 'duplicate', label: 'Duplicate' },
  { id: 'delete', label: 'Delete', destructive: true },
];

beforeEach(() => dismissContextMenu());

describe('context menu', () => {
  it('selecting calls the callback once with the id and closes', () => {
    const onSelect = vi.fn();
    openContextMenu(12, 34, items, onSelect);
    expect(get(globalContextMenu)).toMatchObject({ open: true, x: 12, y: 34, items });
    selectContextMenuItem('delete');
    expect(onSelect.mock.calls).toEqual([['delete']]);
    expect(get(globalContextMenu)).toEqual({ open: false, x: 0, y: 0, items: [], onSelect: null });
  });

  it('dismissing tells the callback "dismiss"', () => {
    const onSelect = vi.fn();
    openContextMenu(1, 2, items, onSelect);
    dismissContextMenu();
    expect(onSelect.mock.calls).toEqual([['dismiss']]);
    expect(get(globalContextMenu).open).toBe(false);
  });

  it('only resets when closed', () => {
    expect(() => selectContextMenuItem('delete')).not.toThrow();
    expect(get(globalContextMenu).open).toBe(false);
  });

  it('keeps a menu that the callback opens', () => {
    openContextMenu(1, 2, items, () => openContextMenu(5, 6, items, null));
    selectContextMenuItem('duplicate');
    expect(get(globalContextMenu)).toMatchObject({ open: true, x: 5, y: 6 });
  });
});
