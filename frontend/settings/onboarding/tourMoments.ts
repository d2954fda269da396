// The five moments the welcome dialog previews and the tour walks through, in order.

export interface TourMoment {
  title: string;
  body: string;
}

export const WELCOME_TOUR_MOMENTS: readonly TourMoment[] = Object.freeze([
  {
    title: 'Capture in one line',
    body: 'Type and press Enter. Quorvel can pick up times from phrases like \u201c7pm\u201d.',
  },
  {
    title: 'Tag and filter with Ink',
    body: 'Drag an Ink droplet onto a task, then drop one on the funnel to filter your list.',
  },
  {
    title: 'Scribble \u2192 Task',
    body: 'Use Scribble for quick notes, then promote a line to a task with Cmd/Ctrl+Enter.',
  },
  {
    title: 'Make it yours',
    body: 'Pin Quorvel above other windows, pick a theme, and connect sync if you want it.',
  },
  {
    title: 'Plan by date',
    body: 'Tasks with due dates appear as dots. Click a day to review what\u2019s scheduled.',
  },
]);
