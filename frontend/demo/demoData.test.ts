import { describe, expect, it } from 'vitest';
import { buildDemoTasks, DEMO_FALLBACK_DATE } from './demoData';

const local = (y: number, m: number, d: number, h: number, min = 0, s = 0, ms = 0) =>
  new Date(y, m - 1, d, h, min, s, ms);
const hourOf = (iso: string | null) => {
  const date = new Date(iso as string);
  return [date.getHours(), date.getMinutes(), date.getSeconds(), date.getMilliseconds()];
};

describe('buildDemoTasks', () => {
  it.each([
    ['10:45', local(2025, 3, 4, 10, 45), [13, 0, 0, 0], [15, 0, 0, 0]],
    ['10:00:00.000', local(2025, 3, 4, 10, 0), [12, 0, 0, 0], [14, 0, 0, 0]],
    ['10:00:00.001', local(2025, 3, 4, 10, 0, 0, 1), [13, 0, 0, 0], [15, 0, 0, 0]],
    ['22:30', local(2025, 3, 4, 22, 30), [1, 0, 0, 0], [3, 0, 0, 0]],
  ])('at %s the budget is due at %o and the bus at %o', (_label, now, budget, bus) => {
    const tasks = buildDemoTasks(now);
    expect(hourOf(tasks[1].dueDate)).toEqual(budget);
    expect(hourOf(tasks[2].dueDate)).toEqual(bus);
  });

  it.each([[new Date(Number.NaN)], [null], [undefined]])(
    'an invalid clock (%o) counts as 15 January 2025, 10:00',
    (now) => {
      const tasks = buildDemoTasks(now);
      expect(new Date(tasks[0].dueDate as string)).toEqual(local(2025, 1, 16, 9));
      expect(new Date(tasks[1].dueDate as string)).toEqual(local(2025, 1, 15, 12));
      expect(new Date(tasks[0].createdAt)).toEqual(local(2025, 1, 15, 9, 30));
      expect(DEMO_FALLBACK_DATE).toEqual(local(2025, 1, 15, 10));
    },
  );

  it('builds the five fixed tasks with their times in UTC text', () => {
    const now = local(2025, 6, 30, 8, 20);
    const tasks = buildDemoTasks(now);
    expect(tasks.map((task) => [task.id, task.title, task.recurrence, task.ink])).toEqual([
      ['7d0640c4-2b66-4a7c-8e7c-0e4d9f981b8d', 'Write weekly status email', 'weekly', 'ember'],
      ['a7ad9e13-0f5d-4d62-a284-598f1317e56a', 'Review Q4 budget', 'none', 'violet'],
      ['9a9c4bf8-3bce-4b3a-8e79-98afc49d9c8d', 'Get bus home', 'none', 'lagoon'],
      [
        'd6acbd2b-0c52-4c37-a8c8-2dc5967096ad',
        'Drag inklet onto funnel to filter',
        'none',
        'forest',
      ],
      ['e2f65e6b-5e6e-4d4c-8bbd-4d7f4a0de2a9', 'Order replacement notebook', 'none', null],
    ]);
    expect(new Date(tasks[0].dueDate as string)).toEqual(local(2025, 7, 1, 9));
    expect(tasks.map((task) => task.sortOrder)).toEqual([0, 1, 2, 3, 4]);
    const created = now.getTime() - 30 * 60_000;
    expect(tasks.slice(0, 4).map((task) => Date.parse(task.createdAt) - created)).toEqual([
      0, 5000, 10000, 15000,
    ]);
    expect(tasks[4]).toMatchObject({
      isCompleted: true,
      dueDate: null,
      completedAt: new Date(now.getTime() - 24 * 3_600_000).toISOString(),
      createdAt: new Date(now.getTime() - 48 * 3_600_000).toISOString(),
    });
    for (const task of tasks)
      expect(task.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(buildDemoTasks(now)).toEqual(tasks);
  });
});
