// @ts-check
// What the shell answers a board page that only needs to start: no tasks, nothing due.
export const BOARD_SHELL_ANSWERS = Object.freeze({
  get_always_on_top_state: true,
  'plugin:window|is_maximized': false,
  get_quick_capture_shortcut_info: {
    enabled: true,
    accelerator: 'Ctrl+Shift+Space',
    display_label: 'Ctrl + Shift + Space',
    platform: 'linux',
  },
  check_due_tasks_command: [],
  log_metric_event_command: null,
  log_debug_command: null,
  get_tasks: [],
});
