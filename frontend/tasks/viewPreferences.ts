// The settings the task views read. The settings layer, above the tasks, keeps them current;
// until it does, the views show what the default settings show.
import { readonly, writable, type Readable } from 'svelte/store';

export interface TaskViewPreferences {
  enableReminderPulse: boolean;
  showDueMeta: boolean;
  showTimeline: boolean;
  hideCompletedTasks: boolean;
}

const preferences = writable<TaskViewPreferences>({
  enableReminderPulse: true,
  showDueMeta: true,
  showTimeline: true,
  hideCompletedTasks: false,
});

export const taskViewPreferences: Readable<TaskViewPreferences> = readonly(preferences);

export function setTaskViewPreferences(next: TaskViewPreferences): void {
  preferences.set(next);
}
