// The page log: an array on the window for inspection, written by a few modules.

export interface PageLogEntry {
  type: 'info' | 'error';
  message: string;
  timestamp: string;
  [key: string]: unknown;
}

export const PAGE_LOG_LIMIT = 200;

type LogWindow = Window & { __QUORVEL_LOG?: PageLogEntry[] };

function logWindow(): LogWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as LogWindow);
}

export function getPageLog(): PageLogEntry[] | undefined {
  const log = logWindow()?.__QUORVEL_LOG;
  return Array.isArray(log) ? log : undefined;
}

/** Appends only when the log exists; writers never create or trim it. */
export function appendPageLog(
  type: PageLogEntry['type'],
  message: string,
  context: Record<string, unknown> = {},
): void {
  const log = getPageLog();
  if (!log) return;
  log.push({ ...context, type, message, timestamp: new Date().toISOString() });
}

/** Creates the log when missing and keeps its last `limit` entries (the board does this at mount). */
export function openPageLog(limit = PAGE_LOG_LIMIT): PageLogEntry[] | undefined {
  const target = logWindow();
  if (!target) return undefined;
  const log = getPageLog() ?? [];
  if (log.length > limit) log.splice(0, log.length - limit);
  target.__QUORVEL_LOG = log;
  return log;
}
