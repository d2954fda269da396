import { writable } from 'svelte/store';

/** The one card whose schedule panel is open, as "task:" and its id, or null. */
export const activeSchedulePanel = writable<string | null>(null);
