// The board's window keys: Cmd/Ctrl+K for the palette, Cmd/Ctrl+/ (or ?) for the shortcuts
// sheet, and T or N for the composer on the task view. Keys typed into a field stay there.

export type GlobalKeyAction = 'palette' | 'shortcuts' | 'composer';

export interface GlobalKeyContext {
  /** The browser's platform name; "mac" in it makes Cmd the modifier. */
  platform: string;
  activeTab: string;
  /** A panel or dialog is open that the palette must not cover. */
  paletteBlocked: boolean;
}

type KeyLike = Pick<
  KeyboardEvent,
  'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey' | 'target'
>;

const FIELD_TAGS = ['INPUT', 'TEXTAREA', 'SELECT', 'BUTTON'];

export function isEditableTarget(target: EventTarget | null): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  if ((target as HTMLElement).isContentEditable) return true;
  // Documents without layout (tests, some embedders) leave isContentEditable unset.
  if (target.closest('[contenteditable]:not([contenteditable="false"])')) return true;
  return FIELD_TAGS.includes(target.tagName);
}

export function usesCmd(platform: string): boolean {
  return /mac/i.test(platform);
}

/** What a key press asks of the board, or null when it is not the board's. */
export function globalKeyAction(event: KeyLike, context: GlobalKeyContext): GlobalKeyAction | null {
  if (typeof event.key !== 'string' || isEditableTarget(event.target)) return null;
  const key = event.key.toLowerCase();
  const modifier = usesCmd(context.platform) ? event.metaKey : event.ctrlKey;
  if (modifier) {
    if (key === 'k') return context.paletteBlocked ? null : 'palette';
    if (key === '/' || key === '?') return 'shortcuts';
    return null;
  }
  // The sheet lists T, the task view answers N: both focus the composer, plain keys only.
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if ((key === 't' || key === 'n') && context.activeTab === 'tasks') return 'composer';
  return null;
}
