import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { get } from 'svelte/store';
import ContextMenuLayer from './ContextMenuLayer.svelte';
import { dismissContextMenu, globalContextMenu, openContextMenu } from '../contextMenu';

afterEach(() => {
  dismissContextMenu();
  cleanup();
});

describe('ContextMenuLayer', () => {
  it('draws the items at the position and selects an enabled one', async () => {
    const onSelect = vi.fn();
    const { container } = render(ContextMenuLayer);
    await act(() =>
      openContextMenu(
        40,
        60,
        [
          { id: 'duplicate', label: 'Duplicate' },
          { id: 'archive', label: 'Archive', disabled: true },
          { id: 'delete', label: 'Delete', destructive: true },
        ],
        onSelect,
      ),
    );
    const menu = screen.getByRole('menu');
    expect(menu.style.left).toBe('40px');
    expect(menu.style.top).toBe('60px');
    const buttons = screen.getAllByRole('menuitem') as HTMLButtonElement[];
    expect(buttons.map((b) => b.textContent)).toEqual(['Duplicate', 'Archive', 'Delete']);
    expect(buttons[1].disabled).toBe(true);
    expect(buttons[2].classList.contains('context-menu__item--destructive')).toBe(true);
    await fireEvent.click(buttons[2]);
    expect(onSelect.mock.calls).toEqual([['delete']]);
    expect(container.querySelector('[role="menu"]')).toBeNull();
  });

  it('dismisses from the backdrop with a click or Escape', async () => {
    const onSelect = vi.fn();
    const { container } = render(ContextMenuLayer);
    await act(() => openContextMenu(0, 0, [{ id: 'a', label: 'A' }], onSelect));
    await fireEvent.keyDown(container.querySelector('.context-backdrop')!, { key: 'Escape' });
    await act(() => openContextMenu(0, 0, [{ id: 'a', label: 'A' }], onSelect));
    await fireEvent.click(container.querySelector('.context-backdrop')!);
    expect(onSelect.mock.calls).toEqual([['dismiss'], ['dismiss']]);
    expect(get(globalContextMenu).open).toBe(false);
  });
});
