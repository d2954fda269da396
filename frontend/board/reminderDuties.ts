/**
 * The board's link to the reminder engine: the due-task check at mount and every
 * minute, and the "reminder-triggered" event that fronts the window and pulses the card.
 */
import {
  getAppWindow,
  invokeCommand,
  isShellRuntime,
  listenToShellEvent,
} from '$shell/shellBridge';
import { appendPageLog } from '$shell/pageLog';
import { triggerReminderPulse, REMINDER_PULSE_MS } from '$tasks/reminderPulse';

export const DUE_CHECK_INTERVAL_MS = 60_000;

export interface ReminderSettings {
  keepRemindingPastDue?: boolean;
  enableReminderPulse?: boolean;
}

interface ReminderTriggeredPayload {
  title?: string;
  body?: string;
  taskId?: string | null;
}

export async function checkDueTasks(settings: ReminderSettings): Promise<void> {
  if (!isShellRuntime()) return;
  try {
    await invokeCommand('check_due_tasks_command', {
      keepOverdueReminders: settings.keepRemindingPastDue ?? true,
    });
  } catch (error) {
    console.error('Failed to check due tasks:', error);
  }
}

/** Shows, unminimises and focuses the window; a failure only warns. */
export async function bringWindowForward(failureText: string): Promise<void> {
  if (!isShellRuntime()) return;
  try {
    const appWindow = await getAppWindow();
    if (!appWindow) return;
    await appWindow.show();
    await appWindow.unminimize();
    await appWindow.setFocus();
  } catch (error) {
    console.warn(failureText, error);
  }
}

export function handleReminderTriggered(
  payload: ReminderTriggeredPayload | null | undefined,
  settings: ReminderSettings,
): void {
  const reminder = payload ?? { title: '', body: '' };
  appendPageLog('info', 'Reminder triggered', { title: reminder.title ?? '' });
  void bringWindowForward('Failed to focus application window for reminder:');
  if (settings.enableReminderPulse !== false && reminder.taskId) {
    triggerReminderPulse(reminder.taskId, REMINDER_PULSE_MS);
  }
}

/**
 * Starts the listener and the minute check; answers the function that stops both.
 * The first check goes out right after the listener's attachment has started.
 */
export function startReminderDuties(readSettings: () => ReminderSettings): () => void {
  let stopped = false;
  let unlisten: (() => void) | null = null;
  listenToShellEvent<ReminderTriggeredPayload>('reminder-triggered', (event) =>
    handleReminderTriggered(event?.payload, readSettings()),
  ).then(
    (stop) => {
      if (stopped) stop?.();
      else unlisten = stop;
    },
    (error: unknown) => console.error('Failed to attach reminder listener:', error),
  );
  void checkDueTasks(readSettings());
  const timer = setInterval(() => void checkDueTasks(readSettings()), DUE_CHECK_INTERVAL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
    unlisten?.();
  };
}
