// The page's one context menu: opened by a card, drawn by the board.
import { get, writable } from 'svelte/store';

export interface ContextMenuItem {
  id: string;
  label: string;
  destructive?: boolean;
  disabled?: boolean;
}

export interface ContextMenuState {
  open: boolean;
  x: number;
  y: number;
  items: ContextMenuItem[];
  onSelect: ((id: string) => void) | null;
}

const CLOSED: ContextMenuState = { open: false, x: 0, y: 0, items: [], onSelect: null };

export const globalContextMenu = writable<ContextMenuState>({ ...CLOSED });
export const contextMenuTaskId = writable<string | null>(null);

export function openContextMenu(
  x: number,
  y: number,
  items: ContextMenuItem[],
  onSelect: ((id: string) => void) | null,
): void {
  globalContextMenu.set({ open: true, x, y, items, onSelect });
}

function closeWith(id: string): void {
  const { onSelect } = get(globalContextMenu);
  globalContextMenu.set({ ...CLOSED });
  onSelect?.(id);
}

export function dismissContextMenu(): void {
  closeWith('dismiss');
}

export function selectContextMenuItem(id: string): void {
  closeWith(id);
}
