// The walkthroughs' example data: five tasks and two scribble pages, built from the clock.
import { tick } from 'svelte';
import type { ClientTask } from '$tasks/types';
import { replaceAllTasks } from '$tasks/taskStore';
import { LEGACY_PAGES_KEY, SCRIBBLE_REFRESH_EVENT } from '$scribble/scribbleWorkspaceStore';

/** Stands in for the clock when it gives an invalid date: 15 January 2025, 10:00 local time. */
export const DEMO_FALLBACK_DATE = new Date(2025, 0, 15, 10, 0, 0, 0);

export const DEMO_LINK = 'https://quorvel.app/guide';
export const SCRIBBLE_TIP_KEY = 'scribble.tip.seen';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;

function baseTime(now?: Date | null): Date {
  return now instanceof Date && Number.isFinite(now.getTime())
    ? new Date(now.getTime())
    : new Date(DEMO_FALLBACK_DATE.getTime());
}

/** base + hours, rounded up to the next whole local hour unless already on one. */
function hoursAheadRoundedUp(base: Date, hours: number): Date {
  const at = new Date(base.getTime() + hours * HOUR);
  if (at.getMinutes() === 0 && at.getSeconds() === 0 && at.getMilliseconds() === 0) return at;
  at.setMinutes(0, 0, 0);
  at.setHours(at.getHours() + 1);
  return at;
}

function tomorrowAtNine(base: Date): Date {
  return new Date(base.getFullYear(), base.getMonth(), base.getDate() + 1, 9, 0, 0, 0);
}

export function buildDemoTasks(now?: Date | null): ClientTask[] {
  const base = baseTime(now);
  const created = base.getTime() - 30 * MINUTE;
  const iso = (time: number | Date) => new Date(time).toISOString();
  const open = (
    id: string,
    title: string,
    dueDate: string | null,
    createdOffsetSeconds: number,
    sortOrder: number,
    recurrence: string,
    ink: string | null,
  ): ClientTask => ({
    id,
    title,
    dueDate,
    isCompleted: false,
    completedAt: null,
    createdAt: iso(created + createdOffsetSeconds * 1000),
    sortOrder,
    recurrence,
    ink,
  });
  return [
    open(
      '7d0640c4-2b66-4a7c-8e7c-0e4d9f981b8d',
      'Write weekly status email',
      iso(tomorrowAtNine(base)),
      0,
      0,
      'weekly',
      'ember',
    ),
    open(
      'a7ad9e13-0f5d-4d62-a284-598f1317e56a',
      'Review Q4 budget',
      iso(hoursAheadRoundedUp(base, 2)),
      5,
      1,
      'none',
      'violet',
    ),
    open(
      '9a9c4bf8-3bce-4b3a-8e79-98afc49d9c8d',
      'Get bus home',
      iso(hoursAheadRoundedUp(base, 4)),
      10,
      2,
      'none',
      'lagoon',
    ),
    open(
      'd6acbd2b-0c52-4c37-a8c8-2dc5967096ad',
      'Drag inklet onto funnel to filter',
      null,
      15,
      3,
      'none',
      'forest',
    ),
    {
      id: 'e2f65e6b-5e6e-4d4c-8bbd-4d7f4a0de2a9',
      title: 'Order replacement notebook',
      dueDate: null,
      isCompleted: true,
      completedAt: iso(base.getTime() - 24 * HOUR),
      createdAt: iso(base.getTime() - 48 * HOUR),
      sortOrder: 4,
      recurrence: 'none',
      ink: null,
    },
  ];
}

function localStore(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : (window.localStorage ?? null);
  } catch {
    return null;
  }
}

export function demoScribblePages(now?: Date | null) {
  const updatedAt = baseTime(now).toISOString();
  return {
    pages: [
      {
        id: 'inbox',
        title: 'Inbox',
        content: [
          'Write weekly status email tomorrow at 9am',
          'Review Q4 budget #violet',
          'Get bus home 6pm #lagoon',
          'Follow up on invoice #sunrise',
          'Ship onboarding update #forest',
          DEMO_LINK,
        ].join('\n'),
        updatedAt,
      },
      {
        id: 'work',
        title: 'Work',
        content: [
          'Drag inklet onto a task',
          'Drag inklet onto funnel to filter',
          'Schedule a task for next week #forest',
        ].join('\n'),
        updatedAt,
      },
    ],
    activePageId: 'inbox',
  };
}

export function seedDemoScribblePages(now?: Date | null): void {
  const storage = localStore();
  if (!storage) return;
  try {
    storage.setItem(LEGACY_PAGES_KEY, JSON.stringify(demoScribblePages(now)));
    storage.setItem(SCRIBBLE_TIP_KEY, 'true');
  } catch {
    // Seeding the notes is best effort.
  }
}

export async function seedDemoWorkspace(): Promise<void> {
  const now = new Date();
  await replaceAllTasks(buildDemoTasks(now));
  seedDemoScribblePages(now);
  window.dispatchEvent(new CustomEvent(SCRIBBLE_REFRESH_EVENT));
  await tick();
}
