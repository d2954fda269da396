// The sign-in steps, written to "events.log" through the soft native call (nothing outside the
// shell). Callers mask e-mail addresses before they get here.
import { tryInvokeCommand } from '$shell/shellBridge';

export function logAuthStep(text: string): void {
  void tryInvokeCommand('log_debug_command', { message: `[auth] ${text}` });
}
