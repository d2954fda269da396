import { describe, expect, it } from 'vitest';
import {
  clampSortOrderInt32,
  fromRemoteTaskRow,
  toBaseRemoteTaskRow,
  toRemoteSortOrder,
  toRemoteTaskRow,
} from './taskRows';

const row = {
  id: '6f1c1d8e-0b7a-4c7e-9c39-1a2b3c4d5e6f',
  title: 'Call Ana',
  due_date: '2026-03-01T09:00:00.000Z',
  is_completed: false,
  completed_at: null,
  created_at: '2026-02-01T10:00:00.000Z',
  sort_order: 3,
  recurrence: 'weekly',
  ink: 'ember',
};

describe('sort order', () => {
  it.each([
    [3.6, 4, 4],
    [-5, -5, 0],
    [1e12, 2147483647, 2147483647],
    [-1e12, -2147483648, 0],
    [undefined, 0, 0],
    [Number.NaN, 0, 0],
    ['7', 0, 0],
  ])('%o clamps to %o and is written as %o', (input, clamped, written) => {
    expect(clampSortOrderInt32(input)).toBe(clamped);
    expect(toRemoteSortOrder(input)).toBe(written);
  });
});

describe('fromRemoteTaskRow', () => {
  it('maps a full row', () => {
    expect(fromRemoteTaskRow(row)).toEqual({
      id: row.id,
      title: 'Call Ana',
      dueDate: row.due_date,
      isCompleted: false,
      completedAt: null,
      createdAt: row.created_at,
      sortOrder: 3,
      recurrence: 'weekly',
      ink: 'ember',
    });
  });

  it('fills what a base row lacks', () => {
    const { recurrence: _r, ink: _i, ...base } = row;
    expect(fromRemoteTaskRow({ ...base, sort_order: null })).toMatchObject({
      sortOrder: 0,
      recurrence: 'none',
      ink: null,
    });
  });

  it.each([
    ['no id', { ...row, id: undefined }],
    ['a numeric title', { ...row, title: 5 }],
    ['a text flag', { ...row, is_completed: 'yes' }],
    ['a numeric due date', { ...row, due_date: 17 }],
    ['a text sort order', { ...row, sort_order: 'first' }],
    ['not an object', 'row'],
  ])('refuses a row with %s', (_name, bad) => {
    expect(fromRemoteTaskRow(bad)).toBeNull();
  });
});

describe('toRemoteTaskRow', () => {
  const task = fromRemoteTaskRow(row)!;

  it('writes every column with the user id', () => {
    expect(toRemoteTaskRow({ ...task, sortOrder: -2, recurrence: '' }, 'u1')).toEqual({
      id: row.id,
      title: 'Call Ana',
      due_date: row.due_date,
      is_completed: false,
      completed_at: null,
      created_at: row.created_at,
      sort_order: 0,
      user_id: 'u1',
      recurrence: 'none',
      ink: 'ember',
    });
  });

  it('leaves recurrence and ink out of the base row', () => {
    const base = toBaseRemoteTaskRow({ ...task, completedAt: '2026-02-02T00:00:00.000Z' }, 'u1');
    expect(Object.keys(base)).not.toContain('ink');
    expect(Object.keys(base)).not.toContain('recurrence');
    expect(base.completed_at).toBe('2026-02-02T00:00:00.000Z');
  });
});
