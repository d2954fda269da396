// Guest module for the shell's app plug-in (identity of the running program).
import { invoke } from '../core';

export function getVersion(): Promise<string> {
  return invoke('plugin:app|version');
}

export function getName(): Promise<string> {
  return invoke('plugin:app|name');
}

export function getIdentifier(): Promise<string> {
  return invoke('plugin:app|identifier');
}

/** The version of the shell itself, not of the program. */
export function getShellVersion(): Promise<string> {
  return invoke('plugin:app|shell_version');
}
