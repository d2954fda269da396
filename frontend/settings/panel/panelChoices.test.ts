import { describe, expect, it } from 'vitest';
import {
  cadenceDescription,
  cadenceIndexOf,
  repeatChipLabel,
  repeatChipTooltip,
  repeatDescription,
  repeatIndexOf,
} from './reminderChoices';
import { pulseTargetLabel, pulseTestTarget } from './pulseTest';
import { mustConfirmClear } from './clearTasksPolicy';
import { deletionConfirmed } from './deleteAccount.svelte';
import { accountRowText } from './accountRow';
import type { ClientTask } from '$tasks/types';

describe('reminder chips', () => {
  it.each([
    ['off', 0],
    ['single', 1],
    ['full', 4],
    ['hourly', 1],
    [undefined, 1],
  ])('schedule %s selects chip %i', (schedule, index) => {
    expect(cadenceIndexOf(schedule)).toBe(index);
  });

  it.each([
    [0, 0],
    [1, 1],
    [15, 6],
    [4, 0],
    [30, 0],
  ])('interval %i selects chip %i', (minutes, index) => {
    expect(repeatIndexOf(minutes)).toBe(index);
  });

  it.each([
    [0, 'Off', 'No follow-up reminders after the first alert', 'Constant reminders are disabled.'],
    [
      1,
      '1m',
      'Repeat every 1 minute',
      'Reminders will repeat roughly every 1 minute once the first alert has fired.',
    ],
    [
      10,
      '10m',
      'Repeat every 10 minutes',
      'Reminders will repeat roughly every 10 minutes once the first alert has fired.',
    ],
  ])('repeat %i reads %s / %s / %s', (minutes, label, tooltip, description) => {
    expect(repeatChipLabel(minutes)).toBe(label);
    expect(repeatChipTooltip(minutes)).toBe(tooltip);
    expect(repeatDescription(minutes)).toBe(description);
  });

  it('describes an index out of range as the first option', () => {
    expect(cadenceDescription(9)).toBe('Disable desktop notifications for all tasks.');
  });
});

function task(title: string, isCompleted = false): ClientTask {
  return {
    id: title || 'blank',
    title,
    dueDate: null,
    isCompleted,
    completedAt: null,
    createdAt: '2025-01-15T10:00:00.000Z',
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
  };
}

describe('pulse test target', () => {
  it.each([
    [[], null, 'No active tasks yet'],
    [[task('done', true), task('open')], 'open', 'open'],
    [[task('done', true)], 'done', 'done'],
    [[task('   ')], '   ', 'Untitled task'],
    [[task('  padded  ')], '  padded  ', 'padded'],
    [[task('x'.repeat(44))], 'x'.repeat(44), 'x'.repeat(44)],
    [[task('y'.repeat(45))], 'y'.repeat(45), `${'y'.repeat(44)}…`],
  ])('%#: target %s labelled %s', (tasks, title, label) => {
    const target = pulseTestTarget(tasks);
    expect(target?.title ?? null).toBe(title);
    expect(pulseTargetLabel(target)).toBe(label);
  });
});

describe('clear all tasks asks first', () => {
  it.each([
    [0, 'ready', 'signed-out', false],
    [0, 'ready', 'disabled', false],
    [0, 'ready', 'authenticated', true],
    [0, 'ready', 'loading', true],
    [0, 'ready', 'error', true],
    [0, 'failed', 'signed-out', true],
    [0, 'loading', 'disabled', true],
    [3, 'ready', 'signed-out', true],
  ] as const)('%i tasks, load %s, auth %s: asks %s', (taskCount, loadState, authStatus, asks) => {
    expect(mustConfirmClear({ taskCount, loadState, authStatus })).toBe(asks);
  });
});

describe('account deletion confirmation', () => {
  it.each([
    ['DELETE', true],
    [' delete ', true],
    ['Delete', true],
    ['DELET', false],
    ['DELETE!', false],
    ['', false],
  ])('%o confirms: %s', (typed, confirmed) => {
    expect(deletionConfirmed(typed)).toBe(confirmed);
  });
});

describe('account row', () => {
  it.each([
    ['authenticated', 'Signed in', 'ana@example.com'],
    ['loading', 'Checking status…', 'Verifying credentials…'],
    [
      'error',
      'Sync unavailable',
      'We couldn’t reach the sync service. Double-check your account keys and try again.',
    ],
    ['disabled', 'Sync disabled', null],
    [
      'signed-out',
      'Offline mode',
      'Not signed in. Keep working offline or connect to sync across devices.',
    ],
    [
      'anything',
      'Offline mode',
      'Not signed in. Keep working offline or connect to sync across devices.',
    ],
  ])('%s: %s', (status, title, subtitle) => {
    const row = accountRowText(status, 'ana@example.com');
    expect(row.title).toBe(title);
    expect(row.subtitle).toBe(subtitle);
    expect(row.signedIn).toBe(status === 'authenticated');
  });
});
