// The rows of the keyboard-shortcuts sheet, in the order shown.
export const SHORTCUT_ROWS: readonly { keys: string; label: string }[] = Object.freeze([
  { keys: 'Cmd/Ctrl + ?', label: 'Open shortcuts' },
  { keys: 'Cmd/Ctrl + K', label: 'Search tasks and scribbles' },
  { keys: 'T', label: 'Focus task composer' },
  { keys: 'N', label: 'New scribble note (sheet open)' },
  { keys: 'Cmd/Ctrl + Enter', label: 'Promote scribble selection to task' },
  { keys: 'Cmd/Ctrl + Shift + Space', label: 'Quick capture' },
]);
