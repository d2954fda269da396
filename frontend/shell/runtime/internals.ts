/**
 * The one object that the Quorvel shell injects into every page at document start, as
 * `window.__QUORVEL_INTERNALS__`. Everything the page does with native code goes through it;
 * the guest modules in this folder are thin typed wrappers over it.
 *
 * Wire contract (the shell's injected script must match it exactly):
 *
 * - `invoke(cmd, args)` sends one call and answers one promise. `cmd` is a native command name
 *   ("get_tasks") or a plug-in command key "plugin:<plugin>|<command>" ("plugin:store|get").
 *   `args` is a plain JSON object (`{}` when the caller gave none); it is sent as JSON text, so
 *   a `Channel` inside it travels as its `toJSON()` form "__CHANNEL__:<id>". The promise
 *   resolves with the command's JSON value (`null` for a command without a value) and rejects
 *   with the command's error text as a plain string, e.g. "Command foo not found" or
 *   "Command plugin:window|close not allowed by ACL".
 * - `transformCallback(fn, once)` registers `fn` and answers its numeric id; `runCallback(id,
 *   data)` is what the native side evaluates to call it (`once` callbacks forget themselves
 *   after the first call); `unregisterCallback(id)` forgets it. Calling an unknown id is a
 *   no-op.
 * - Events go through the event plug-in: "plugin:event|listen" with `{ event, target, handler }`
 *   (`handler` is a callback id, `target` is `{ kind: "Any" }` or `{ kind: "Window", label }`)
 *   answers a numeric event id; the native side delivers each event by calling
 *   `runCallback(handler, { event, id, payload })` where `payload` is the emitted JSON value;
 *   "plugin:event|unlisten" with `{ event, eventId }` ends it. "plugin:event|emit" takes
 *   `{ event, payload }`.
 * - Channels stream several messages for one call: the native side calls
 *   `runCallback(channelId, message)` once per message, in order, before the call's answer.
 * - `metadata.currentWindow.label` names the window the page lives in ("main").
 * - `plugins` may hold plug-in objects that the shell provides directly (none today).
 * - The object must not carry `listen` or `getCurrentWindow` members: the bridge would take
 *   them as the page-level functions of the same names (event name + handler, no arguments).
 *
 * Plug-in commands the guest modules send (every window command also carries `label`):
 * - window: inner_size / outer_size -> `{ width, height }` physical; outer_position ->
 *   `{ x, y }` physical; scale_factor -> number; is_maximized -> boolean; maximize, unmaximize,
 *   show, unminimize, set_focus, start_dragging, internal_toggle_maximize -> null; set_size
 *   `{ value: { type: "Logical" | "Physical", width, height } }`; set_position
 *   `{ value: { type, x, y } }`. The window emits "quorvel://resize" (payload: new inner size,
 *   physical `{ width, height }`) and "quorvel://move" (payload: new outer position, physical
 *   `{ x, y }`) to listeners targeting its label or Any.
 * - store: load `{ path, options: { autoSave? } }` -> resource id; get `{ rid, key }` ->
 *   `{ exists, value }`; set `{ rid, key, value }`; delete `{ rid, key }` -> boolean; has, keys,
 *   values, entries, length, clear, reset, reload, save `{ rid }`; get_store `{ path }` -> id|null.
 * - notification: is_permission_granted -> boolean; request_permission -> "granted" | "denied" |
 *   "default"; notify `{ options: { title, body? } }`.
 * - autostart: is_enabled -> boolean; enable; disable.
 * - opener: open_url `{ url, with }`; open_path `{ path, with }`; reveal_item_in_dir `{ path }`.
 * - updater: check `{ timeout? }` -> null | `{ rid, currentVersion, version, date, body }`;
 *   download / download_and_install `{ rid, onEvent: channel }` streaming
 *   `{ event: "Started", data: { contentLength } }`, `{ event: "Progress", data: { chunkLength } }`,
 *   `{ event: "Finished" }`; install `{ rid }`.
 * - app: version, name, identifier, shell_version -> text.
 */
export interface ShellInternals {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  transformCallback(fn: (data: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  runCallback(id: number, data: unknown): void;
  metadata: { currentWindow: { label: string } };
  plugins?: Record<string, unknown>;
}

/** The shell's own name, as it appears in the page's texts about the runtime. */
export const SHELL_NAME = 'Quorvel';

export const INTERNALS_KEY = '__QUORVEL_INTERNALS__';
/** Optional objects a shell may inject besides the internals; ours injects neither today. */
export const GLOBAL_API_KEY = '__QUORVEL__';
export const IPC_KEY = '__QUORVEL_IPC__';

type ShellWindow = Window & Record<string, unknown>;

function shellWindow(): ShellWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as ShellWindow);
}

/** The injected internals object, or undefined in a plain browser. */
export function findInternals(): ShellInternals | undefined {
  const value = shellWindow()?.[INTERNALS_KEY];
  return value && typeof value === 'object' ? (value as ShellInternals) : undefined;
}

/** The optional global API object. */
export function findGlobalApi(): Record<string, unknown> | undefined {
  const value = shellWindow()?.[GLOBAL_API_KEY];
  return value && typeof value === 'object' ? (value as Record<string, unknown>) : undefined;
}

export function hasIpcObject(): boolean {
  return shellWindow()?.[IPC_KEY] != null;
}

/** Thrown when the internals object is not there (yet); the bridge treats it softly. */
export class RuntimeNotReadyError extends Error {
  constructor(message = `${SHELL_NAME} runtime is not initialized`) {
    super(message);
    this.name = 'RuntimeNotReadyError';
  }
}

/** The internals object, or a `RuntimeNotReadyError`. */
export function requireInternals(): ShellInternals {
  const internals = findInternals();
  if (!internals) throw new RuntimeNotReadyError();
  return internals;
}
