// The page's only road to native code: strict and soft command calls, events, the window,
// plug-ins, links and paths, each with a fixed behaviour in a plain browser.
import type { AppWindow } from './runtime/window';
import type { ShellEvent, UnlistenFn } from './runtime/event';
import type { NotificationPermission } from './runtime/plugins/notification';
import type { CommandAnswer, CommandArgList, CommandName } from './nativeCommands';
import {
  RuntimeNotReadyError,
  SHELL_NAME,
  findGlobalApi,
  findInternals,
  hasIpcObject,
} from './runtime/internals';

const TAG = '[shellBridge]';

export type InvokeFn = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
export type ListenFn = <T>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
) => Promise<UnlistenFn>;
export type CurrentWindowFn = () => AppWindow;

export interface NotificationPlugin {
  isPermissionGranted(): Promise<boolean>;
  requestPermission(): Promise<NotificationPermission>;
  sendNotification(options: { title: string; body?: string } | string): Promise<void>;
}
export interface AutostartPlugin {
  isEnabled(): Promise<boolean>;
  enable(): Promise<void>;
  disable(): Promise<void>;
}
export interface OpenerPlugin {
  openUrl(url: string): Promise<void>;
  openPath(path: string): Promise<void>;
}

/** Where the guest modules come from; replaceable in tests to simulate a failed load. */
export const guestModuleLoaders = {
  core: () => import('./runtime/core'),
  event: () => import('./runtime/event'),
  window: () => import('./runtime/window'),
  notification: () => import('./runtime/plugins/notification'),
  autostart: () => import('./runtime/plugins/autostart'),
  opener: () => import('./runtime/plugins/opener'),
};

type BridgeWindow = Window & {
  __QUORVEL_BRIDGE__?: Partial<{
    invoke: InvokeFn;
    listen: ListenFn;
    getCurrentWindow: CurrentWindowFn;
  }>;
};

let notificationSlot: Promise<NotificationPlugin | null> | null = null;
let autostartSlot: Promise<AutostartPlugin | null> | null = null;
let openerSlot: Promise<OpenerPlugin | null> | null = null;

export function isShellRuntime(): boolean {
  if (typeof window === 'undefined') return false;
  return findInternals() !== undefined || findGlobalApi() !== undefined || hasIpcObject();
}

/** A failure that only means the shell has not finished starting. */
export function isRuntimeNotReadyError(error: unknown): boolean {
  if (error instanceof RuntimeNotReadyError) return true;
  // Failures from outside our own runtime modules carry only their text.
  if (error instanceof ReferenceError && /uninitialized/i.test(error.message)) return true;
  if (error instanceof Error) {
    const message = error.message.toLowerCase();
    return (
      message.includes(SHELL_NAME.toLowerCase()) &&
      (message.includes('initialise') || message.includes('initialize'))
    );
  }
  return false;
}

function publish<K extends 'invoke' | 'listen' | 'getCurrentWindow'>(
  key: K,
  fn: NonNullable<BridgeWindow['__QUORVEL_BRIDGE__']>[K],
): void {
  if (typeof window === 'undefined') return;
  const target = window as BridgeWindow;
  const bridge = target.__QUORVEL_BRIDGE__ ?? {};
  bridge[key] = fn;
  target.__QUORVEL_BRIDGE__ = bridge;
}

function asFunction<T>(owner: unknown, key: string): T | undefined {
  if (!owner || typeof owner !== 'object') return undefined;
  const value = (owner as Record<string, unknown>)[key];
  return typeof value === 'function' ? (value.bind(owner) as T) : undefined;
}

function injectedInvoke(): InvokeFn | undefined {
  const api = findGlobalApi();
  return (
    asFunction<InvokeFn>(findInternals(), 'invoke') ??
    asFunction<InvokeFn>(api?.core, 'invoke') ??
    asFunction<InvokeFn>(api, 'invoke')
  );
}

function injectedListen(): ListenFn | undefined {
  return (
    asFunction<ListenFn>(findInternals(), 'listen') ??
    asFunction<ListenFn>(findGlobalApi()?.event, 'listen')
  );
}

function injectedCurrentWindow(): CurrentWindowFn | undefined {
  return (
    asFunction<CurrentWindowFn>(findInternals(), 'getCurrentWindow') ??
    asFunction<CurrentWindowFn>(findGlobalApi()?.window, 'getCurrentWindow')
  );
}

interface BridgeFunctions {
  invoke: InvokeFn;
  listen: ListenFn;
  getCurrentWindow: CurrentWindowFn;
}

/**
 * A resolver of one bridge function, which keeps and publishes what it finds: the injected
 * function first, else the guest module's. A failed load is tried again on the next call,
 * after a last look for a function injected meanwhile.
 */
const resolverResets: (() => void)[] = [];

function bridgeFunction<K extends keyof BridgeFunctions>(
  key: K,
  injected: () => BridgeFunctions[K] | undefined,
  loadModule: () => Promise<Pick<BridgeFunctions, K>>,
): () => Promise<BridgeFunctions[K]> {
  let found: BridgeFunctions[K] | null = null;
  let loading: Promise<Pick<BridgeFunctions, K>> | null = null;
  resolverResets.push(() => {
    found = null;
    loading = null;
  });
  const keep = (fn: BridgeFunctions[K]) => {
    found = fn;
    publish(key, fn);
    return fn;
  };
  return async () => {
    if (found) return found;
    const early = injected();
    if (early) return keep(early);
    loading ??= loadModule();
    try {
      return keep((await loading)[key]);
    } catch (error) {
      loading = null;
      const late = injected();
      if (!late) throw error;
      return keep(late);
    }
  };
}

// The guest module's typed call, taken as the raw function the injected object also has.
const resolveInvoke = bridgeFunction(
  'invoke',
  injectedInvoke,
  () => guestModuleLoaders.core() as Promise<Pick<BridgeFunctions, 'invoke'>>,
);
const resolveListen = bridgeFunction('listen', injectedListen, () => guestModuleLoaders.event());
const resolveCurrentWindow = bridgeFunction('getCurrentWindow', injectedCurrentWindow, () =>
  guestModuleLoaders.window(),
);

/**
 * Forgets every function and plug-in the bridge has found, so that a test can install a new
 * shell stand-in; the page itself never needs it.
 */
export function resetBridgeForTests(): void {
  for (const reset of resolverResets) reset();
  notificationSlot = null;
  autostartSlot = null;
  openerSlot = null;
  if (typeof window !== 'undefined') delete (window as BridgeWindow).__QUORVEL_BRIDGE__;
}

/** Strict call: rejects outside the shell and with the command's own error text inside it. */
export async function invokeCommand<C extends CommandName>(
  command: C,
  ...[args]: CommandArgList<C>
): Promise<CommandAnswer<C>> {
  if (!isShellRuntime()) {
    throw new Error(`${SHELL_NAME} runtime unavailable for command "${command}"`);
  }
  const call = await resolveInvoke();
  return (await call(command, args ?? {})) as CommandAnswer<C>;
}

/** Soft call: null outside the shell or on any failure; never rejects. */
export async function tryInvokeCommand<C extends CommandName>(
  command: C,
  ...[args]: CommandArgList<C>
): Promise<CommandAnswer<C> | null> {
  if (!isShellRuntime()) return null;
  try {
    const call = await resolveInvoke();
    return (await call(command, args ?? {})) as CommandAnswer<C>;
  } catch (error) {
    if (isRuntimeNotReadyError(error)) {
      console.warn(`${TAG} Deferred invoke "${command}" until the ${SHELL_NAME} runtime is ready`);
    } else {
      console.warn(`${TAG} Failed invoke "${command}"`, error);
    }
    return null;
  }
}

/** Subscribes to a native or plug-in event from any target. */
export async function listenToShellEvent<T = unknown>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
): Promise<UnlistenFn | null> {
  if (!isShellRuntime()) return null;
  const listen = await resolveListen();
  return listen<T>(event, handler);
}

export async function getAppWindow(): Promise<AppWindow | null> {
  if (!isShellRuntime()) return null;
  const current = await resolveCurrentWindow();
  return current();
}

function injectedPlugin<T>(name: string): T | null {
  const fromInternals = findInternals()?.plugins?.[name];
  if (fromInternals && typeof fromInternals === 'object') return fromInternals as T;
  const fromApi = findGlobalApi()?.[name];
  if (fromApi && typeof fromApi === 'object') return fromApi as T;
  return null;
}

async function loadInjectableModule<T>(
  name: string,
  label: string,
  load: () => Promise<unknown>,
): Promise<T | null> {
  const injected = injectedPlugin<T>(name);
  if (injected) return injected;
  try {
    return (await load()) as T;
  } catch (error) {
    if (!isRuntimeNotReadyError(error)) {
      console.error(`${TAG} Failed to load ${label} plugin:`, error);
    }
    return injectedPlugin<T>(name);
  }
}

export function loadNotificationPlugin(): Promise<NotificationPlugin | null> {
  if (!isShellRuntime()) return Promise.resolve(null);
  notificationSlot ??= loadInjectableModule<NotificationPlugin>(
    'notification',
    'notification',
    guestModuleLoaders.notification,
  );
  return notificationSlot;
}

export function loadAutostartPlugin(): Promise<AutostartPlugin | null> {
  if (!isShellRuntime()) return Promise.resolve(null);
  autostartSlot ??= loadInjectableModule<AutostartPlugin>(
    'autostart',
    'autostart',
    guestModuleLoaders.autostart,
  );
  return autostartSlot;
}

export function loadOpenerPlugin(): Promise<OpenerPlugin | null> {
  if (!isShellRuntime()) return Promise.resolve(null);
  openerSlot ??= guestModuleLoaders.opener().then(
    (module) => module as OpenerPlugin,
    (error: unknown) => {
      console.error(`${TAG} Failed to load opener plugin:`, error);
      return null;
    },
  );
  return openerSlot;
}

/** Asks once for permission to notify; never rejects and changes nothing when refused. */
export async function requestNotificationPermission(): Promise<void> {
  const plugin = await loadNotificationPlugin();
  if (!plugin) return;
  try {
    if (await plugin.isPermissionGranted()) return;
    const answer = await plugin.requestPermission();
    if (answer !== 'granted') {
      console.warn('Notification permission not granted, reminders will be disabled.');
    }
  } catch (error) {
    console.warn('Failed to request notification permission:', error);
  }
}

const EXTERNAL_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

/** Opens a web or mail link by the first route that works: native command, opener, browser. */
export async function openExternalUrl(url: string | null | undefined): Promise<void> {
  if (!url) return;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    throw new Error('Blocked external URL scheme.');
  }
  if (!EXTERNAL_SCHEMES.has(parsed.protocol)) throw new Error('Blocked external URL scheme.');

  if (isShellRuntime()) {
    try {
      await invokeCommand('open_external_shell', { url });
      return;
    } catch (error) {
      console.warn(`${TAG} Failed to open external URL via custom command:`, error);
    }
    const opener = await loadOpenerPlugin();
    if (opener) {
      try {
        await opener.openUrl(url);
        return;
      } catch (error) {
        console.warn(`${TAG} Failed to open external URL via the ${SHELL_NAME} opener:`, error);
      }
    }
  }
  if (typeof window !== 'undefined' && typeof window.open === 'function') {
    window.open(url, '_blank', 'noopener,noreferrer');
    return;
  }
  throw new Error('No runtime is available to open external links.');
}

/** Hands a file or folder to the desktop's default handler. */
export async function openLocalPath(path: string | null | undefined): Promise<void> {
  if (!path) return;
  if (!isShellRuntime()) throw new Error(`${SHELL_NAME} runtime unavailable to open paths.`);
  const opener = await loadOpenerPlugin();
  if (!opener) throw new Error(`${SHELL_NAME} opener plugin not available.`);
  await opener.openPath(path);
}

export async function getDataDir(): Promise<string | null> {
  return tryInvokeCommand('get_data_dir_command');
}
