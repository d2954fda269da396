// @ts-check
// A task as the page keeps it in its browser store, open and undated unless `fields` says else.
export function storedTask(id, title, fields = {}) {
  return {
    id,
    title,
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: '2026-03-01T09:00:00.000Z',
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
    ...fields,
  };
}
