// Which coach bubble and which banner the tour shows for where the user is.

export type OnboardingStage =
  'idle' | 'task-demo' | 'ink-demo' | 'scribble-demo' | 'settings-demo' | 'calendar-demo';

export type SettingsDemoStep = 'sticky' | 'auth' | 'settings' | 'theme';

export type CoachPlacement = 'top' | 'bottom' | 'left' | 'right';

/** What a coach step's primary button does; the board carries it out. */
export type CoachAction =
  | 'open-tasks'
  | 'focus-composer'
  | 'open-scribble'
  | 'focus-editor'
  | 'sticky-next'
  | 'open-account'
  | 'open-settings'
  | 'theme-next';

export const TOUR_STEP_TOTAL = 5;
export const SKIP_TOUR_LABEL = 'Skip tour';

const STAGE_NUMBERS: Record<OnboardingStage, number | null> = {
  idle: null,
  'task-demo': 1,
  'ink-demo': 2,
  'scribble-demo': 3,
  'settings-demo': 4,
  'calendar-demo': 5,
};

export function stageNumber(stage: OnboardingStage): number | null {
  return STAGE_NUMBERS[stage] ?? null;
}

export interface TourSituation {
  stage: OnboardingStage;
  welcomeOpen: boolean;
  tab: string;
  inkApplied: boolean;
  filterUsed: boolean;
  settingsDemoStep: SettingsDemoStep;
  settingsOpen: boolean;
  signedIn: boolean;
  /** The active scribble page holds some text. */
  scribbleHasText: boolean;
  promotable: boolean;
  /** The task the composer step created, the ink step's first place to drop on. */
  capturedTaskId: string | null;
}

export interface CoachStepChoice {
  /** The `data-onboarding` value pointed at. */
  target: string;
  placement: CoachPlacement;
  meta: string;
  title: string;
  body: string;
  primaryLabel: string | null;
  action: CoachAction | null;
  /**
   * Selectors of what the bubble must leave visible and clickable; null for the anchor alone.
   * The user works there while the step shows: its menu, the card to drop on, the text.
   */
  keepClear: string[] | null;
}

type StepRow = Omit<CoachStepChoice, 'meta' | 'keepClear'>;

function row(
  target: string,
  placement: CoachPlacement,
  title: string,
  body: string,
  primaryLabel: string | null = null,
  action: CoachAction | null = null,
): StepRow {
  return { target, placement, title, body, primaryLabel, action };
}

/** A value as it may stand between double quotes in a selector. */
function quoted(value: string): string {
  return value.replace(/["\\]/g, '\\$&');
}

/** The lines the user selects or writes on, as the editor marks them during the tour. */
const SCRIBBLE_WORK = ['.scribble__coach-focus', '.scribble__ink-menu', '.scribble__format-pill'];

/** What the user works with during a step, beside (or instead of) its anchor. */
function keepClearFor(target: string, s: TourSituation): string[] | null {
  switch (target) {
    case 'add-task-input':
      return [anchorSelector(target), '.add-task-input__menu'];
    // The card just inked stays in sight while its ink filters the list.
    case 'ink-dot-primary':
    case 'ink-filter':
      return [
        '.ink-palette',
        ...(s.capturedTaskId ? [`.task-card[data-task-id="${quoted(s.capturedTaskId)}"]`] : []),
      ];
    // The text area fills the view: what must stay clear is the line worked on and its tools.
    case 'scribble-editor':
      return SCRIBBLE_WORK;
    case 'scribble-promote':
      return [anchorSelector(target), ...SCRIBBLE_WORK];
    // A day picked shows its tasks under the month: adding one to it stays at hand.
    case 'tab-calendar':
      return [anchorSelector(target), '.calendar-month__grid', '.calendar-agenda__add'];
    // The account step before it opened the sign-in dialog or the account menu: their
    // controls stay usable (the bubble may lie over the dialog's heading).
    case 'settings':
      return [
        anchorSelector(target),
        '.sign-in-modal__body :is(input, button, a)',
        '.account-menu',
      ];
    default:
      return null;
  }
}

function stepRow(s: TourSituation): StepRow | null {
  switch (s.stage) {
    case 'task-demo':
      if (s.tab !== 'tasks') {
        return row(
          'tab-tasks',
          'bottom',
          'Back to Tasks',
          'The tour starts in Tasks. We\u2019ll come back to Scribble and Settings in a moment.',
          'Open Tasks',
          'open-tasks',
        );
      }
      return row(
        'add-task-input',
        'top',
        'Capture your first task',
        'Type something like \u201cGo for a walk at 7pm\u201d and press Enter.',
        'Focus input',
        'focus-composer',
      );
    case 'ink-demo':
      if (s.tab !== 'tasks') {
        return row(
          'tab-tasks',
          'bottom',
          'Back to Tasks',
          'Ink lives in Tasks. Tag one task, then filter using the funnel.',
          'Open Tasks',
          'open-tasks',
        );
      }
      if (!s.inkApplied) {
        return row(
          'ink-dot-primary',
          'top',
          'Drag Ink onto a task',
          'Grab an Ink droplet and drop it on any task to tag it.',
        );
      }
      if (!s.filterUsed) {
        return row(
          'ink-filter',
          'top',
          'Filter with the funnel',
          'Drop an Ink droplet onto the funnel to filter your list.',
        );
      }
      return null;
    case 'scribble-demo':
      if (s.tab !== 'scribble') {
        return row(
          'tab-scribble',
          'bottom',
          'Open Scribble',
          'Scribble is for quick notes. You can promote any line into Tasks.',
          'Open Scribble',
          'open-scribble',
        );
      }
      if (!s.scribbleHasText) {
        return row(
          'scribble-editor',
          'top',
          'Jot a quick line',
          'Type anything here \u2014 Scribble is your scratchpad for thoughts.',
          'Focus editor',
          'focus-editor',
        );
      }
      if (!s.promotable) {
        return row(
          'scribble-editor',
          'top',
          'Select what becomes a task',
          'Highlight text (or place your cursor on the line you want), then promote it.',
        );
      }
      return row(
        'scribble-promote',
        'right',
        'Promote to Tasks',
        'Press Cmd/Ctrl+Enter (or click Promote) to make this selection a task.',
      );
    case 'settings-demo':
      switch (s.settingsDemoStep) {
        case 'sticky':
          return row(
            'sticky',
            'bottom',
            'Pin Quorvel (sticky mode)',
            'Click to keep Quorvel above other windows \u2014 click again to unpin.',
            'Next',
            'sticky-next',
          );
        case 'auth':
          return s.signedIn
            ? row(
                'auth',
                'bottom',
                'Sync is on (optional)',
                'Manage your sync account here, or keep working offline if you prefer.',
                'Open account',
                'open-account',
              )
            : row(
                'auth',
                'bottom',
                'Optional: Sign in for sync',
                'Sign in to sync tasks and Scribble across devices \u2014 offline still works great.',
                'Sign in',
                'open-account',
              );
        case 'theme':
          if (s.settingsOpen) {
            return row(
              'settings-theme',
              'left',
              'Pick a theme',
              'Try a few \u2014 you can change this anytime.',
              'Next',
              'theme-next',
            );
          }
          break;
        default:
          break;
      }
      return row(
        'settings',
        'bottom',
        'Open Settings',
        'Themes, sync, and preferences live here.',
        'Open Settings',
        'open-settings',
      );
    case 'calendar-demo':
      if (s.tab !== 'calendar') return null;
      return row(
        'tab-calendar',
        'bottom',
        'Plan by date',
        'Click a day to see the tasks scheduled there.',
      );
    default:
      return null;
  }
}

export function stepMeta(stage: OnboardingStage): string {
  return `Step ${stageNumber(stage)} of ${TOUR_STEP_TOTAL}`;
}

/** The coach step to show, or null (none while the welcome is open or no tour runs). */
export function chooseCoachStep(s: TourSituation): CoachStepChoice | null {
  if (s.welcomeOpen || s.stage === 'idle') return null;
  const chosen = stepRow(s);
  return chosen
    ? { ...chosen, meta: stepMeta(s.stage), keepClear: keepClearFor(chosen.target, s) }
    : null;
}

export function anchorSelector(target: string): string {
  return `[data-onboarding="${target}"]`;
}

export interface TourBanner {
  step: number;
  title: string;
  text: string;
  progressLabel: string;
}

const BANNER_TEXTS: Partial<
  Record<OnboardingStage, { tab: string | null; ending: string; text: string }>
> = {
  'task-demo': {
    tab: 'tasks',
    ending: 'Capture your first task',
    text: 'Type something like \u201cGo for a walk at 7pm\u201d and press Enter. Quorvel will pick up the time for you.',
  },
  'ink-demo': {
    tab: 'tasks',
    ending: 'Tag and filter with Ink',
    text: 'Drag an Ink droplet onto a task, then drop one on the funnel to filter your list.',
  },
  'scribble-demo': {
    tab: null,
    ending: 'Scribble \u2192 Task in one keystroke',
    text: 'Open Scribble, jot a line, then promote it to a task with Cmd/Ctrl+Enter.',
  },
  'settings-demo': {
    tab: null,
    ending: 'Make Quorvel feel yours',
    text: 'Pin Quorvel above other windows, pick a theme, and connect sync if you want it.',
  },
  'calendar-demo': {
    tab: 'calendar',
    ending: 'Review your day at a glance',
    text: 'Tasks with dates appear here as dots. Click a day to see what\u2019s scheduled.',
  },
};

/**
 * The banner above the board's content: for a running stage with texts for the current tab,
 * while its coach bubble is not shown (none chosen, or its anchor is not on screen).
 */
export function tourBanner(s: TourSituation, coachShown: boolean): TourBanner | null {
  const step = stageNumber(s.stage);
  const texts = BANNER_TEXTS[s.stage];
  if (step === null || !texts || coachShown) return null;
  if (texts.tab !== null && texts.tab !== s.tab) return null;
  return {
    step,
    title: `Step ${step} of ${TOUR_STEP_TOTAL} \u00b7 ${texts.ending}`,
    text: texts.text,
    progressLabel: `Onboarding progress: step ${step} of ${TOUR_STEP_TOTAL}`,
  };
}
