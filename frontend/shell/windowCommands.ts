// The native window commands behind the title bar's buttons (strict calls).
import { invokeCommand } from './shellBridge';

export function getAlwaysOnTopState(): Promise<boolean> {
  return invokeCommand('get_always_on_top_state');
}

/** Answers the state read back after the change. */
export function setAlwaysOnTopState(value: boolean): Promise<boolean> {
  return invokeCommand('set_always_on_top_state', { value });
}

export function minimizeWindow(): Promise<void> {
  return invokeCommand('minimize_window');
}

/** Answers the new maximised state. */
export function toggleMaximizeWindow(): Promise<boolean> {
  return invokeCommand('toggle_maximize_window');
}

export function closeWindow(): Promise<void> {
  return invokeCommand('close_window');
}
