// Every native command the page calls, with its argument record and its answer: the one place a
// command's name is written. Calls go through `invokeCommand`/`tryInvokeCommand` (shellBridge)
// or the runtime's `invoke`, all typed by this map, so a wrong name or argument fails the build.
// The app's own commands are src/lib/commands/invoke_handler.cpp; "plugin:..." ones are the
// shell's plug-ins (src/shell/plugins), granted by config/capabilities.

/** The native task record as the task commands answer it. */
export interface TaskRecord {
  id: string;
  title: string;
  due_date: string | null;
  is_completed: boolean;
  completed_at?: string | null;
  created_at: string;
  sort_order?: number | null;
  recurrence?: string | null;
  ink?: string | null;
  priority?: string;
}

/** The quick-capture shortcut as the native side answers it. */
export interface QuickCaptureShortcutInfo {
  enabled: boolean;
  accelerator: string;
  display_label: string;
  platform: string;
}

export interface MetricSummaryRow {
  kind: string;
  total: number;
  last_7d: number;
}

export interface StoreOptions {
  /** Write the file on its own after changes: false, true, or a debounce in milliseconds. */
  autoSave?: boolean | number;
}

export interface StoreGetAnswer {
  exists: boolean;
  value: unknown;
}

export interface UpdateRecord {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
}

export type EventTarget = { kind: 'Any' } | { kind: 'Window'; label: string };
export type NotificationPermission = 'granted' | 'denied' | 'default';
export interface NotificationOptions {
  title: string;
  body?: string;
}

/** A channel as a command argument: it travels as its id. */
export interface ChannelArgument {
  toJSON(): string;
}

/** Sizes and positions as the window plug-in takes them. */
export interface SizeValue {
  type: 'Logical' | 'Physical';
  width: number;
  height: number;
}
export interface PositionValue {
  type: 'Logical' | 'Physical';
  x: number;
  y: number;
}

type NoArgs = Record<string, never>;
/** A command that answers nothing the page may read. */
type Nothing = void;
type Command<Args, Answer> = { args: Args; answer: Answer };
type Id = { id: string };
type Rid = { rid: number };
type Label = { label: string };
type Optional<T> = T | null | undefined;

type StoreCommands = {
  get: Command<Rid & { key: string }, StoreGetAnswer>;
  set: Command<Rid & { key: string; value: unknown }, Nothing>;
  has: Command<Rid & { key: string }, boolean>;
  delete: Command<Rid & { key: string }, boolean>;
  clear: Command<Rid, Nothing>;
  reset: Command<Rid, Nothing>;
  keys: Command<Rid, string[]>;
  values: Command<Rid, unknown[]>;
  entries: Command<Rid, [string, unknown][]>;
  length: Command<Rid, number>;
  reload: Command<Rid, Nothing>;
  save: Command<Rid, Nothing>;
};

type WindowCommands = {
  inner_size: Command<Label, { width: number; height: number }>;
  outer_size: Command<Label, { width: number; height: number }>;
  outer_position: Command<Label, { x: number; y: number }>;
  scale_factor: Command<Label, number>;
  is_maximized: Command<Label, boolean>;
  maximize: Command<Label, Nothing>;
  unmaximize: Command<Label, Nothing>;
  set_size: Command<Label & { value: SizeValue }, Nothing>;
  set_position: Command<Label & { value: PositionValue }, Nothing>;
  show: Command<Label, Nothing>;
  unminimize: Command<Label, Nothing>;
  set_focus: Command<Label, Nothing>;
  start_dragging: Command<Label, Nothing>;
  internal_toggle_maximize: Command<Label, Nothing>;
};

type UpdaterCommands = {
  check: Command<{ timeout?: number }, UpdateRecord | null>;
  download: Command<Rid & { onEvent: ChannelArgument }, Nothing>;
  install: Command<Rid, Nothing>;
  download_and_install: Command<Rid & { onEvent: ChannelArgument }, Nothing>;
};

type Prefixed<Plugin extends string, Commands> = {
  [Name in keyof Commands & string as `plugin:${Plugin}|${Name}`]: Commands[Name];
};

/** The app's own commands (src/lib/commands). */
export interface AppCommands {
  log_debug_command: Command<{ message: string }, Nothing>;
  get_tasks: Command<NoArgs, TaskRecord[]>;
  create_task_command: Command<
    {
      title: string;
      dueDate?: Optional<string>;
      recurrence?: Optional<string>;
      recurrencePattern?: Optional<string>;
      ink?: Optional<string>;
      inkId?: Optional<string>;
    },
    TaskRecord
  >;
  toggle_task_completion_command: Command<Id, TaskRecord>;
  update_task_title_command: Command<Id & { title: string }, TaskRecord>;
  update_task_recurrence_command: Command<Id & { recurrence: string }, TaskRecord>;
  update_task_ink_command: Command<
    Id & { ink?: Optional<string>; inkId?: Optional<string> },
    TaskRecord
  >;
  update_task_priority_command: Command<Id & { priority: string }, TaskRecord>;
  delete_task_command: Command<Id, Nothing>;
  update_task_due_date_command: Command<Id & { dueDate?: Optional<string> }, TaskRecord>;
  reschedule_recurring_task_command: Command<Id & { dueDate?: Optional<string> }, TaskRecord>;
  duplicate_task_command: Command<Id, TaskRecord>;
  clear_tasks_command: Command<NoArgs, Nothing>;
  replace_task_cache_command: Command<{ tasks: Omit<TaskRecord, 'priority'>[] }, Nothing>;
  /** Answers the written file's path. */
  export_tasks_command: Command<NoArgs, string>;
  /** Answers the written file's path. */
  export_user_data_command: Command<{ snapshot: unknown }, string>;
  import_tasks_command: Command<NoArgs, TaskRecord[]>;
  update_task_sort_order_command: Command<{ ids: string[] }, Nothing>;
  get_always_on_top_state: Command<NoArgs, boolean>;
  set_always_on_top_state: Command<{ value: boolean }, boolean>;
  open_external_shell: Command<{ url: string }, Nothing>;
  get_data_dir_command: Command<NoArgs, string>;
  request_restart_command: Command<NoArgs, Nothing>;
  get_quick_capture_shortcut_info: Command<NoArgs, QuickCaptureShortcutInfo>;
  set_quick_capture_enabled_command: Command<{ enabled: boolean }, QuickCaptureShortcutInfo>;
  log_metric_event_command: Command<{ kind: string; metadata?: Optional<unknown> }, Nothing>;
  get_metrics_summary_command: Command<NoArgs, MetricSummaryRow[]>;
  minimize_window: Command<NoArgs, Nothing>;
  /** Answers whether the window is maximised now. */
  toggle_maximize_window: Command<NoArgs, boolean>;
  close_window: Command<NoArgs, Nothing>;
  set_reminder_schedule_command: Command<{ schedule: string }, Nothing>;
  set_reminder_repeat_interval_command: Command<{ minutes?: Optional<number> }, Nothing>;
  play_native_reminder_sound: Command<NoArgs, Nothing>;
  /** Answers the tasks that are due now. */
  check_due_tasks_command: Command<{ keepOverdueReminders?: Optional<boolean> }, TaskRecord[]>;
  clear_mutation_queues_command: Command<NoArgs, Nothing>;
  set_window_vibrancy: Command<{ enabled: boolean }, Nothing>;
  start_demo_recording_command: Command<{ label?: Optional<string> }, Nothing>;
  stop_demo_recording_command: Command<NoArgs, Nothing>;
}

/** The shell plug-ins' commands the page calls (src/shell/plugins). */
export type PluginCommands = Prefixed<'store', StoreCommands> &
  Prefixed<'window', WindowCommands> &
  Prefixed<'updater', UpdaterCommands> & {
    'plugin:store|load': Command<{ path: string; options: StoreOptions }, number>;
    'plugin:store|get_store': Command<{ path: string }, number | null>;
    'plugin:event|listen': Command<{ event: string; target: EventTarget; handler: number }, number>;
    'plugin:event|unlisten': Command<{ event: string; eventId: number }, Nothing>;
    'plugin:event|emit': Command<{ event: string; payload: unknown }, Nothing>;
    'plugin:resources|close': Command<Rid, Nothing>;
    'plugin:deep-link|get_current': Command<NoArgs, string[] | null>;
    'plugin:opener|open_url': Command<{ url: string; with: string | null }, Nothing>;
    'plugin:opener|open_path': Command<{ path: string; with: string | null }, Nothing>;
    'plugin:opener|reveal_item_in_dir': Command<{ path: string }, Nothing>;
    'plugin:notification|is_permission_granted': Command<NoArgs, boolean | null>;
    'plugin:notification|request_permission': Command<NoArgs, NotificationPermission>;
    'plugin:notification|notify': Command<{ options: NotificationOptions }, Nothing>;
    'plugin:app|version': Command<NoArgs, string>;
    'plugin:app|name': Command<NoArgs, string>;
    'plugin:app|identifier': Command<NoArgs, string>;
    'plugin:app|shell_version': Command<NoArgs, string>;
    'plugin:autostart|is_enabled': Command<NoArgs, boolean>;
    'plugin:autostart|enable': Command<NoArgs, Nothing>;
    'plugin:autostart|disable': Command<NoArgs, Nothing>;
  };

export type NativeCommands = AppCommands & PluginCommands;
export type CommandName = keyof NativeCommands;
export type StoreCommandName = keyof StoreCommands;
export type WindowCommandName = keyof WindowCommands;
export type CommandArgs<C extends CommandName> = NativeCommands[C]['args'];
export type CommandAnswer<C extends CommandName> = NativeCommands[C]['answer'];

/** The arguments after the name: none needed when the record has no required member. */
export type CommandArgList<C extends CommandName> =
  {} extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

/** A strict call of one command, as shellBridge's `invokeCommand` makes it. */
export type InvokeCommand = <C extends CommandName>(
  command: C,
  ...args: CommandArgList<C>
) => Promise<CommandAnswer<C>>;

/** A soft call, as shellBridge's `tryInvokeCommand` makes it: null on any failure. */
export type TryInvokeCommand = <C extends CommandName>(
  command: C,
  ...args: CommandArgList<C>
) => Promise<CommandAnswer<C> | null>;
