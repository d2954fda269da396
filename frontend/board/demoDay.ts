// The demo day: two example tasks a new user can start from, due today.

export interface DemoDayTask {
  title: string;
  dueDate: string;
  recurrence: string;
}

function todayAt(now: Date, hours: number, minutes: number): string {
  const due = new Date(now.getFullYear(), now.getMonth(), now.getDate(), hours, minutes, 0, 0);
  return due.toISOString();
}

/** Today's 09:00 and 17:30 local, even when they have passed. */
export function demoDayTasks(now: Date = new Date()): DemoDayTask[] {
  return [
    { title: 'Plan today in Quorvel', dueDate: todayAt(now, 9, 0), recurrence: 'weekdays' },
    { title: 'Weekly review (repeat)', dueDate: todayAt(now, 17, 30), recurrence: 'weekly' },
  ];
}
