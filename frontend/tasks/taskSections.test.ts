import { describe, expect, test } from 'vitest';
import type { ClientTask } from './types';
import {
  filterTasksByInk,
  groupTasksIntoSections,
  handleReorderDrop,
  sectionForTask,
  taskCountLabel,
} from './taskSections';

function task(id: string, fields: Partial<ClientTask> = {}): ClientTask {
  return {
    id,
    title: id,
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: '2026-03-01T08:00:00.000Z',
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
    ...fields,
  };
}

const local = (y: number, m: number, d: number, h = 0, min = 0) =>
  new Date(y, m - 1, d, h, min).toISOString();

describe('sectionForTask', () => {
  const now = new Date(2026, 2, 4, 10, 0);
  test.each([
    ['yesterday 23:00', { dueDate: local(2026, 3, 3, 23) }, 'overdue'],
    ['yesterday, date without time', { dueDate: local(2026, 3, 3) }, 'overdue'],
    ['today 00:00', { dueDate: local(2026, 3, 4) }, 'today'],
    ['today 08:00, already past', { dueDate: local(2026, 3, 4, 8) }, 'today'],
    ['today 23:59', { dueDate: local(2026, 3, 4, 23, 59) }, 'today'],
    ['tomorrow 00:00', { dueDate: local(2026, 3, 5) }, 'upcoming'],
    ['no due date', {}, 'no-date'],
    ['unparsable due date', { dueDate: 'next blursday' }, 'no-date'],
    ['completed', { isCompleted: true, dueDate: local(2026, 3, 1) }, 'completed'],
  ] as const)('%s', (_name, fields, expected) => {
    expect(sectionForTask(task('a', fields), now)).toBe(expected);
  });

  test('a completed task has no section while completed tasks are hidden', () => {
    expect(sectionForTask(task('a', { isCompleted: true }), now, true)).toBeNull();
  });

  test('a task due 23:59 turns overdue once the day is over', () => {
    const late = task('a', { dueDate: local(2026, 3, 4, 23, 59) });
    expect(sectionForTask(late, new Date(2026, 2, 4, 23, 59, 30))).toBe('today');
    expect(sectionForTask(late, new Date(2026, 2, 5, 0, 0, 30))).toBe('overdue');
  });
});

describe('groupTasksIntoSections', () => {
  const now = new Date(2026, 2, 4, 10, 0);
  test('keeps store order inside sections and drops empty sections', () => {
    const list = [
      task('late', { dueDate: local(2026, 3, 1, 9) }),
      task('u1'),
      task('done', { isCompleted: true }),
      task('u2'),
    ];
    const sections = groupTasksIntoSections(list, now);
    expect(sections.map((s) => [s.key, s.tasks.map((t) => t.id)])).toEqual([
      ['overdue', ['late']],
      ['no-date', ['u1', 'u2']],
      ['completed', ['done']],
    ]);
    expect(groupTasksIntoSections([task('done', { isCompleted: true })], now, true)).toEqual([]);
  });

  test('keeps the earlier section object only while its tasks are the very same', () => {
    const late = task('late', { dueDate: local(2026, 3, 1, 9) });
    const open = task('u1');
    const done = task('done', { isCompleted: true });
    const first = groupTasksIntoSections([late, open, done], now);
    const completedOpen = { ...open, isCompleted: true };
    const second = groupTasksIntoSections([late, completedOpen, done], now, false, first);
    expect(second.map((s) => [s.key, s.tasks.map((t) => t.id)])).toEqual([
      ['overdue', ['late']],
      ['completed', ['u1', 'done']],
    ]);
    expect(second[0]).toBe(first[0]);
    expect(second[1]).not.toBe(first[2]);
    // An equal copy of a task is a change: the card must get the new object.
    const copied = groupTasksIntoSections([{ ...late }, completedOpen, done], now, false, second);
    expect(copied[0]).not.toBe(second[0]);
    expect(copied[1]).toBe(second[1]);
  });

  test.each([
    [1, '1 task'],
    [3, '3 tasks'],
    [0, '0 tasks'],
  ])('count %i reads %s', (count, label) => expect(taskCountLabel(count)).toBe(label));
});

describe('filterTasksByInk', () => {
  const list = [task('a', { ink: 'ember' }), task('b'), task('c', { ink: 'sky' })];
  test.each([
    ['all', ['a', 'b', 'c']],
    ['none', ['b']],
    ['sky', ['c']],
    ['violet', []],
  ])('%s', (filter, ids) => expect(filterTasksByInk(list, filter).map((t) => t.id)).toEqual(ids));
});

describe('handleReorderDrop', () => {
  const section = [task('first'), task('second'), task('third')];
  test.each([
    ['second onto first', 'second', 'first', ['second', 'first', 'third']],
    ['second onto the drop zone', 'second', null, ['first', 'third', 'second']],
    ['last onto the drop zone', 'third', null, null],
    ['onto itself', 'second', 'second', null],
    ['first onto third', 'first', 'third', ['second', 'first', 'third']],
    ['a task not in the section', 'other', 'first', null],
  ] as const)('%s', (_name, dragged, target, expected) => {
    expect(handleReorderDrop(dragged, target, section)).toEqual(expected);
  });

  test('dated and completed tasks take no part', () => {
    const mixed = [
      task('a'),
      task('done', { isCompleted: true }),
      task('b'),
      task('junk', { dueDate: 'not a date' }),
    ];
    expect(handleReorderDrop('junk', 'a', mixed)).toEqual(['junk', 'a', 'b']);
    expect(handleReorderDrop('done', 'a', mixed)).toBeNull();
  });

  test('under an ink filter only the visible tasks take part', () => {
    const all = [
      task('r1', { ink: 'ember' }),
      task('h1', { ink: 'sky' }),
      task('r2', { ink: 'ember' }),
      task('h2'),
      task('r3', { ink: 'ember' }),
      task('dated', { dueDate: local(2026, 3, 9) }),
    ];
    const visible = filterTasksByInk(all, 'ember');
    const order = handleReorderDrop('r3', 'r1', visible);
    expect(order).toEqual(['r3', 'r1', 'r2']);
  });
});
