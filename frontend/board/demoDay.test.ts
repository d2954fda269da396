import { describe, expect, it } from 'vitest';
import { demoDayTasks } from './demoDay';

describe('demo day', () => {
  it.each([
    ['morning', new Date(2026, 2, 4, 7, 15)],
    ['after both due times', new Date(2026, 2, 4, 22, 59)],
    ['just after midnight', new Date(2026, 0, 1, 0, 0, 1)],
  ])('%s: both due today, 09:00 and 17:30 local', (_name, now) => {
    const [plan, review] = demoDayTasks(now);
    expect(plan).toEqual({
      title: 'Plan today in Quorvel',
      dueDate: new Date(now.getFullYear(), now.getMonth(), now.getDate(), 9, 0).toISOString(),
      recurrence: 'weekdays',
    });
    expect(review).toEqual({
      title: 'Weekly review (repeat)',
      dueDate: new Date(now.getFullYear(), now.getMonth(), now.getDate(), 17, 30).toISOString(),
      recurrence: 'weekly',
    });
    expect(plan.dueDate).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:00\.000Z$/);
  });
});
