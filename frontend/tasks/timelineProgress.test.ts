import { expect, test } from 'vitest';
import { getTimelineProgress } from './timelineProgress';

const HOUR = 3_600_000;
const due = new Date(2026, 2, 10, 12);
const before = (hours: number) => new Date(due.getTime() - hours * HOUR);

test.each([
  ['created 10 h before, seen 5 h before', 10, 5, 50],
  ['created 100 h before, seen 24 h before', 100, 24, 50],
  ['created 100 h before, seen 60 h before', 100, 60, 0],
  ['created 48 h before, seen 12 h before', 48, 12, 75],
])('%s', (_name, created, seen, progress) => {
  const result = getTimelineProgress({ isCompleted: false }, before(created), due, before(seen));
  expect(result).toMatchObject({ active: true, state: 'default', progress });
  expect(result.assistive).toBe(`Task progress ${progress} percent`);
});

test.each([
  [
    'overdue',
    false,
    due,
    new Date(due.getTime() + 1),
    { active: true, state: 'overdue', progress: 100, assistive: 'Task is overdue' },
  ],
  ['due right now', false, due, due, { active: true, state: 'overdue', progress: 100 }],
  [
    'completed',
    true,
    due,
    before(5),
    { active: true, state: 'completed', progress: 100, assistive: 'Task completed' },
  ],
  [
    'undated open',
    false,
    null,
    before(5),
    { active: false, state: 'default', progress: 0, assistive: 'Task timeline progress' },
  ],
  [
    'undated completed',
    true,
    null,
    before(5),
    { active: false, state: 'completed', progress: 100 },
  ],
] as const)('%s', (_name, isCompleted, dueDate, now, expected) => {
  expect(getTimelineProgress({ isCompleted }, before(10), dueDate, now)).toMatchObject(expected);
});

test('a start after the due leaves no span', () => {
  expect(
    getTimelineProgress({ isCompleted: false }, new Date(due.getTime() + HOUR), due, before(1)),
  ).toMatchObject({
    state: 'default',
    progress: 0,
    assistive: 'Task timeline not available',
  });
});
