import { describe, expect, it } from 'vitest';
import { chooseCoachStep, tourBanner, type TourSituation } from './tourSteps';

const base: TourSituation = {
  stage: 'task-demo',
  welcomeOpen: false,
  tab: 'tasks',
  inkApplied: false,
  filterUsed: false,
  settingsDemoStep: 'sticky',
  settingsOpen: false,
  signedIn: false,
  scribbleHasText: false,
  promotable: false,
  capturedTaskId: null,
};

function at(fields: Partial<TourSituation>): TourSituation {
  return { ...base, ...fields };
}

describe('what a step keeps clear of its bubble', () => {
  const scribbleWork = ['.scribble__coach-focus', '.scribble__ink-menu', '.scribble__format-pill'];
  it.each([
    [
      'the composer and its "#" menu',
      at({}),
      ['[data-onboarding="add-task-input"]', '.add-task-input__menu'],
    ],
    [
      'the palette and the card just captured',
      at({ stage: 'ink-demo', capturedTaskId: 'task "7"' }),
      ['.ink-palette', '.task-card[data-task-id="task \\"7\\""]'],
    ],
    ['the palette, no card known', at({ stage: 'ink-demo' }), ['.ink-palette']],
    [
      'the palette for the funnel, and the card inked',
      at({ stage: 'ink-demo', inkApplied: true, capturedTaskId: 'c' }),
      ['.ink-palette', '.task-card[data-task-id="c"]'],
    ],
    [
      'the line worked on and its tools, not the text area around them',
      at({ stage: 'scribble-demo', tab: 'scribble', scribbleHasText: true }),
      scribbleWork,
    ],
    [
      'the Promote button with the line',
      at({ stage: 'scribble-demo', tab: 'scribble', scribbleHasText: true, promotable: true }),
      ['[data-onboarding="scribble-promote"]', ...scribbleWork],
    ],
    [
      'the month to pick a day in, and the Add of the day it shows',
      at({ stage: 'calendar-demo', tab: 'calendar' }),
      ['[data-onboarding="tab-calendar"]', '.calendar-month__grid', '.calendar-agenda__add'],
    ],
    ['a title-bar button alone', at({ stage: 'settings-demo' }), null],
    [
      'the settings button, and the controls of the sign-in dialog or account menu opened before',
      at({ stage: 'settings-demo', settingsDemoStep: 'settings' }),
      [
        '[data-onboarding="settings"]',
        '.sign-in-modal__body :is(input, button, a)',
        '.account-menu',
      ],
    ],
    [
      'the theme pills alone',
      at({ stage: 'settings-demo', settingsDemoStep: 'theme', settingsOpen: true }),
      null,
    ],
  ])('%s', (_name, situation, keepClear) => {
    expect(chooseCoachStep(situation)?.keepClear).toEqual(keepClear);
  });

  it('a card selector that finds the card with quotes in its id', () => {
    const card = document.createElement('article');
    card.className = 'task-card';
    card.dataset.taskId = 'task "7"';
    document.body.append(card);
    const [, selector] = chooseCoachStep(
      at({ stage: 'ink-demo', capturedTaskId: 'task "7"' }),
    )!.keepClear!;
    expect(document.querySelector(selector)).toBe(card);
    card.remove();
  });
});

describe('coach step choice', () => {
  it.each([
    ['welcome open', at({ welcomeOpen: true }), null],
    ['idle', at({ stage: 'idle' }), null],
    [
      'task step off the tasks tab',
      at({ tab: 'calendar' }),
      ['tab-tasks', 'bottom', 'Back to Tasks', 'Open Tasks', 'open-tasks'],
    ],
    [
      'task step on tasks',
      at({}),
      ['add-task-input', 'top', 'Capture your first task', 'Focus input', 'focus-composer'],
    ],
    [
      'ink step off tasks',
      at({ stage: 'ink-demo', tab: 'scribble' }),
      ['tab-tasks', 'bottom', 'Back to Tasks', 'Open Tasks', 'open-tasks'],
    ],
    [
      'ink step, nothing done',
      at({ stage: 'ink-demo' }),
      ['ink-dot-primary', 'top', 'Drag Ink onto a task', null, null],
    ],
    [
      'ink step, filter used before any ink',
      at({ stage: 'ink-demo', filterUsed: true }),
      ['ink-dot-primary', 'top', 'Drag Ink onto a task', null, null],
    ],
    [
      'ink step, ink applied',
      at({ stage: 'ink-demo', inkApplied: true }),
      ['ink-filter', 'top', 'Filter with the funnel', null, null],
    ],
    ['ink step, both done', at({ stage: 'ink-demo', inkApplied: true, filterUsed: true }), null],
    [
      'scribble step off its tab',
      at({ stage: 'scribble-demo' }),
      ['tab-scribble', 'bottom', 'Open Scribble', 'Open Scribble', 'open-scribble'],
    ],
    [
      'scribble step, empty page',
      at({ stage: 'scribble-demo', tab: 'scribble' }),
      ['scribble-editor', 'top', 'Jot a quick line', 'Focus editor', 'focus-editor'],
    ],
    [
      'scribble step, text',
      at({ stage: 'scribble-demo', tab: 'scribble', scribbleHasText: true }),
      ['scribble-editor', 'top', 'Select what becomes a task', null, null],
    ],
    [
      'scribble step, promotable',
      at({ stage: 'scribble-demo', tab: 'scribble', scribbleHasText: true, promotable: true }),
      ['scribble-promote', 'right', 'Promote to Tasks', null, null],
    ],
    [
      'settings step, sticky',
      at({ stage: 'settings-demo' }),
      ['sticky', 'bottom', 'Pin Quorvel (sticky mode)', 'Next', 'sticky-next'],
    ],
    [
      'settings step, auth signed out',
      at({ stage: 'settings-demo', settingsDemoStep: 'auth' }),
      ['auth', 'bottom', 'Optional: Sign in for sync', 'Sign in', 'open-account'],
    ],
    [
      'settings step, auth signed in',
      at({ stage: 'settings-demo', settingsDemoStep: 'auth', signedIn: true }),
      ['auth', 'bottom', 'Sync is on (optional)', 'Open account', 'open-account'],
    ],
    [
      'settings step, open settings',
      at({ stage: 'settings-demo', settingsDemoStep: 'settings' }),
      ['settings', 'bottom', 'Open Settings', 'Open Settings', 'open-settings'],
    ],
    [
      'settings step, theme with the panel closed',
      at({ stage: 'settings-demo', settingsDemoStep: 'theme' }),
      ['settings', 'bottom', 'Open Settings', 'Open Settings', 'open-settings'],
    ],
    [
      'settings step, theme with the panel open',
      at({ stage: 'settings-demo', settingsDemoStep: 'theme', settingsOpen: true }),
      ['settings-theme', 'left', 'Pick a theme', 'Next', 'theme-next'],
    ],
    [
      'calendar step on the calendar',
      at({ stage: 'calendar-demo', tab: 'calendar' }),
      ['tab-calendar', 'bottom', 'Plan by date', null, null],
    ],
    ['calendar step elsewhere', at({ stage: 'calendar-demo', tab: 'tasks' }), null],
  ] as const)('%s', (_name, situation, expected) => {
    const step = chooseCoachStep(situation);
    expect(
      step && [step.target, step.placement, step.title, step.primaryLabel, step.action],
    ).toEqual(expected);
  });

  it.each([
    ['task-demo', 'Step 1 of 5'],
    ['ink-demo', 'Step 2 of 5'],
    ['scribble-demo', 'Step 3 of 5'],
    ['settings-demo', 'Step 4 of 5'],
    ['calendar-demo', 'Step 5 of 5'],
  ] as const)('%s carries "%s"', (stage, meta) => {
    expect(chooseCoachStep(at({ stage, tab: 'calendar' }))?.meta).toBe(meta);
  });

  it('keeps the texts with their typographic quotes and dashes', () => {
    expect(chooseCoachStep(at({}))?.body).toBe(
      'Type something like \u201cGo for a walk at 7pm\u201d and press Enter.',
    );
    expect(chooseCoachStep(at({ stage: 'settings-demo' }))?.body).toBe(
      'Click to keep Quorvel above other windows \u2014 click again to unpin.',
    );
  });
});

describe('banner', () => {
  it.each([
    ['idle', at({ stage: 'idle' }), false, null],
    ['a coach step on screen', at({}), true, null],
    ['task step, anchor missing', at({}), false, 'Step 1 of 5 \u00b7 Capture your first task'],
    ['task step off the tasks tab', at({ tab: 'scribble' }), false, null],
    [
      'ink step on tasks',
      at({ stage: 'ink-demo' }),
      false,
      'Step 2 of 5 \u00b7 Tag and filter with Ink',
    ],
    [
      'scribble step anywhere',
      at({ stage: 'scribble-demo', tab: 'calendar' }),
      false,
      'Step 3 of 5 \u00b7 Scribble \u2192 Task in one keystroke',
    ],
    [
      'settings step',
      at({ stage: 'settings-demo' }),
      false,
      'Step 4 of 5 \u00b7 Make Quorvel feel yours',
    ],
    [
      'calendar step on the calendar',
      at({ stage: 'calendar-demo', tab: 'calendar' }),
      false,
      'Step 5 of 5 \u00b7 Review your day at a glance',
    ],
    ['calendar step elsewhere', at({ stage: 'calendar-demo' }), false, null],
  ] as const)('%s', (_name, situation, coachShown, title) => {
    expect(tourBanner(situation, coachShown)?.title ?? null).toBe(title);
  });

  it('labels its dots with the step', () => {
    expect(tourBanner(at({ stage: 'scribble-demo' }), false)?.progressLabel).toBe(
      'Onboarding progress: step 3 of 5',
    );
  });
});
