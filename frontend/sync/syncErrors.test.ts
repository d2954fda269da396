import { describe, expect, it } from 'vitest';
import {
  RemoteCallError,
  describeSyncError,
  formatSupabaseError,
  isFatalMutationError,
  isFatalSyncError,
  isMissingColumnError,
  isMissingSessionError,
  isSettingsTableUnavailable,
  isTransientSyncError,
} from './syncErrors';

describe('describeSyncError', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    [new Error('boom'), 'boom'],
    ['plain text', 'plain text'],
    [{ code: 'x' }, '{"code":"x"}'],
    [42, '42'],
  ])('%o gives %o', (input, expected) => {
    expect(describeSyncError(input)).toBe(expected);
  });

  it('falls back to the text form when JSON fails', () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(describeSyncError(cyclic)).toBe('[object Object]');
  });
});

describe('failure kinds', () => {
  it.each([
    ['invalid input syntax for type uuid: "abc"', true],
    ['Failed to sync task "x": code 22P02 — bad', true],
    ['code\t22p02', true],
    ['code22P02', false],
    ['code 23502 — null value', false],
  ])('fatal: %s -> %s', (text, fatal) => {
    expect(isFatalSyncError(new Error(text))).toBe(fatal);
    expect(isFatalMutationError(text)).toBe(fatal);
  });

  it.each([
    [new Error('No active Supabase session'), true],
    ['no active supabase session', true],
    [new Error('Failed to read Supabase session: x'), false],
  ])('missing session: %o -> %s', (error, expected) => {
    expect(isMissingSessionError(error)).toBe(expected);
  });

  it.each([
    [{ code: '42703', message: '' }, true],
    [{ code: 'PGRST204', message: '' }, true],
    [{ message: 'column tasks.ink does not exist' }, true],
    [{ message: 'Column', details: 'x does not exist' }, true],
    [{ message: 'columndoes not exist' }, false],
    [{ message: 'not in the schema cache' }, true],
    [{ message: 'permission denied', code: '42501' }, false],
    [null, false],
  ])('missing column: %o -> %s', (error, expected) => {
    expect(isMissingColumnError(error)).toBe(expected);
  });

  it.each([
    [{ code: '42P01' }, true],
    [{ code: 'PGRST201' }, true],
    [{ code: 'PGRST202' }, true],
    [{ code: 'PGRST204' }, true],
    [{ message: 'relation "user_settings" does not exist' }, true],
    [{ hint: 'Perhaps the Schema Cache is stale' }, true],
    [{ code: '42501', message: 'denied' }, false],
    [undefined, false],
  ])('settings table unavailable: %o -> %s', (error, expected) => {
    expect(isSettingsTableUnavailable(error)).toBe(expected);
  });

  it.each([
    [new RemoteCallError('x', 0), true],
    [new RemoteCallError('x', null), true],
    [new RemoteCallError('x', 503), true],
    [new RemoteCallError('x', 401), true],
    [new RemoteCallError('x', 429), true],
    [new RemoteCallError('x', 403, '42501'), false],
    [new RemoteCallError('x', 400, '23502'), false],
    [new Error('No active Supabase session'), true],
    [new Error('Supabase environment variables are not configured'), true],
  ])('transient: %o -> %s', (error, expected) => {
    expect(isTransientSyncError(error)).toBe(expected);
  });
});

describe('formatSupabaseError', () => {
  it.each([
    [{ message: 'm', details: 'd', hint: 'h', code: '23502' }, 'code 23502 — m — d — h'],
    [{ message: 'm', details: null, hint: '' }, 'm'],
    [{ code: 'X' }, 'code X — {"code":"X"}'],
    [{}, '{}'],
  ])('%o -> %s', (error, expected) => {
    expect(formatSupabaseError(error)).toBe(expected);
  });
});
