// The native window commands behind the title bar's buttons (strict calls).
import { invokeCommand } from './shellBridge';

export function getAlwaysOnTopState(): Promise<boolean> {
  return invokeCommand<boolean>('get_always_on_top_state');
}

/** Answers the state read back after the change. */
export function setAlwaysOnTopState(value: boolean): Promise<boolean> {
  return invokeCommand<boolean>('set_always_on_top_state', { value });
}

export function minimizeWindow(): Promise<null> {
  return invokeCommand<null>('minimize_window');
}

/** Answers the new maximised state. */
export function toggleMaximizeWindow(): Promise<boolean> {
  return invokeCommand<boolean>('toggle_maximize_window');
}

export function closeWindow(): Promise<null> {
  return invokeCommand<null>('close_window');
}
