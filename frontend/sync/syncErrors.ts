// Turning the hosted backend's failures into texts and telling their kinds apart.
import { NO_SESSION_MESSAGE } from './supabaseClient';

/** The error shape of the service's table calls. */
export interface ServiceError {
  message?: string | null;
  details?: string | null;
  hint?: string | null;
  code?: string | null;
}

/** A remote failure that keeps the HTTP status of the call (0 when nothing answered). */
export class RemoteCallError extends Error {
  constructor(
    message: string,
    readonly status: number | null = null,
    readonly code: string | null = null,
  ) {
    super(message);
    this.name = 'RemoteCallError';
  }
}

export function describeSyncError(error: unknown): string {
  if (error === undefined || error === null) return '';
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    const text = JSON.stringify(error);
    return text === undefined ? String(error) : text;
  } catch {
    return String(error);
  }
}

/** The queue's own text form: an error's message, a text itself, else its text form. */
function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return String(error);
}

export function isMissingSessionError(error: unknown): boolean {
  return describeSyncError(error).toLowerCase().includes(NO_SESSION_MESSAGE.toLowerCase());
}

const FATAL_PATTERN = /invalid input syntax for type uuid|code\s+22P02/i;

export function isFatalSyncError(error: unknown): boolean {
  return FATAL_PATTERN.test(describeSyncError(error));
}

export function isFatalMutationError(error: unknown): boolean {
  return FATAL_PATTERN.test(failureText(error));
}

function joinedLowerText(error: ServiceError): string {
  return [error.message ?? '', error.details ?? '', error.hint ?? ''].join(' ').toLowerCase();
}

export function isMissingColumnError(error: ServiceError | null | undefined): boolean {
  if (!error) return false;
  if (error.code === '42703' || error.code === 'PGRST204') return true;
  const text = joinedLowerText(error);
  return /column.+does not exist/.test(text) || text.includes('schema cache');
}

export function isSettingsTableUnavailable(error: ServiceError | null | undefined): boolean {
  if (!error) return false;
  if (['42P01', 'PGRST201', 'PGRST202', 'PGRST204'].includes(error.code ?? '')) return true;
  const text = joinedLowerText(error);
  return text.includes('does not exist') || text.includes('schema cache');
}

export function formatSupabaseError(error: ServiceError): string {
  const parts = [error.message, error.details, error.hint].filter(
    (part): part is string => typeof part === 'string' && part !== '',
  );
  const body = parts.length > 0 ? parts.join(' — ') : JSON.stringify(error);
  return error.code ? `code ${error.code} — ${body}` : body;
}

/**
 * A failure that a later attempt may get past: nothing answered, the service had trouble
 * (5xx, 408, 429), the token needed renewing (401), nobody is signed in or the build has no
 * backend. Anything else the service refused for a reason that repeats.
 */
export function isTransientSyncError(error: unknown): boolean {
  const text = describeSyncError(error).toLowerCase();
  if (isMissingSessionError(error) || text.includes('not configured')) return true;
  if (error instanceof RemoteCallError) {
    const status = error.status;
    if (status === null || status === 0) return true;
    return status >= 500 || status === 401 || status === 408 || status === 429;
  }
  return true;
}
