/** The page's task object: the native record in camel case, without priority. */
export interface ClientTask {
  id: string;
  title: string;
  /** Due instant as ISO 8601 text in UTC, or null when undated. */
  dueDate: string | null;
  isCompleted: boolean;
  completedAt: string | null;
  createdAt: string;
  sortOrder: number;
  /** A recurrence value (see recurrence.ts); "none" when the task does not repeat. */
  recurrence: string;
  /** An ink identifier (see $ink/inks) or null. */
  ink: string | null;
}

/** One change of the page's task list, as applied locally and announced to other instances. */
export type TaskChange =
  | { type: 'UPSERT'; task: ClientTask }
  | { type: 'DELETE'; id: string }
  | { type: 'REFRESH'; reason: string };
