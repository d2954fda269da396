import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { DEMO_LOADED_KEY, ONBOARDING_STATUS_KEY } from '$settings/onboarding/onboardingState';
import { OnboardingTour, TOUR_TOASTS, type TourDeps } from './onboardingTour.svelte';

type AddTask = Mock<TourDeps['addTask']>;

function setup(addTask: AddTask = vi.fn(async (title: string) => ({ id: title }))) {
  const deps = {
    addTask,
    showToast: vi.fn(),
    selectTab: vi.fn(),
    focusComposer: vi.fn(),
    focusTask: vi.fn(),
    setInkFilter: vi.fn(),
    closePanels: vi.fn(),
    now: () => new Date(2026, 2, 4, 10, 45),
  };
  const tour = new OnboardingTour(deps);
  return { tour, deps };
}

const status = () => localStorage.getItem(ONBOARDING_STATUS_KEY);
const toasts = (deps: { showToast: ReturnType<typeof vi.fn> }) =>
  deps.showToast.mock.calls.map(([message]) => message);

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('at mount', () => {
  it.each([
    ['absent', null, true, 'idle', 'pending'],
    ['pending', 'pending', true, 'idle', 'pending'],
    ['garbage', 'soon', true, 'idle', 'soon'],
    ['completed', 'completed', false, 'idle', 'completed'],
    ['skipped', 'skipped', false, 'idle', 'skipped'],
    ['in progress resumes at the first step', 'in-progress', false, 'task-demo', 'in-progress'],
  ])('%s', async (_name, stored, welcome, stage, after) => {
    if (stored !== null) localStorage.setItem(ONBOARDING_STATUS_KEY, stored);
    const { tour, deps } = setup();
    tour.mount();
    expect([tour.welcomeOpen, tour.stage, status()]).toEqual([welcome, stage, after]);
    await Promise.resolve();
    expect(deps.focusComposer).toHaveBeenCalledTimes(stage === 'task-demo' ? 1 : 0);
  });

  it('reads the demo flag', () => {
    localStorage.setItem(DEMO_LOADED_KEY, '1');
    const { tour } = setup();
    tour.mount();
    expect(tour.demoLoaded).toBe(true);
  });
});

describe('welcome actions', () => {
  it('starts with the demo day once, then the composer step', async () => {
    const { tour, deps } = setup();
    tour.mount();
    await tour.startOnboardingTour();
    expect(deps.addTask.mock.calls).toEqual([
      [
        'Plan today in Quorvel',
        { dueDate: new Date(2026, 2, 4, 9, 0).toISOString(), recurrence: 'weekdays' },
      ],
      [
        'Weekly review (repeat)',
        { dueDate: new Date(2026, 2, 4, 17, 30).toISOString(), recurrence: 'weekly' },
      ],
    ]);
    expect(localStorage.getItem(DEMO_LOADED_KEY)).toBe('1');
    expect([tour.welcomeOpen, tour.stage, status()]).toEqual([false, 'task-demo', 'in-progress']);
    expect(toasts(deps)).toEqual([TOUR_TOASTS.demoLoaded]);
    await tour.startOnboardingTour();
    await tour.loadDemoDay();
    expect(deps.addTask).toHaveBeenCalledTimes(2);
  });

  it('keeps the flag unset when the demo day fails, and the tour still starts', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { tour, deps } = setup(
      vi.fn(async () => {
        throw new Error('disk full');
      }),
    );
    tour.mount();
    await tour.startOnboardingTour();
    expect(error).toHaveBeenCalledWith('Failed to load demo day tasks:', expect.any(Error));
    expect(toasts(deps)).toEqual([TOUR_TOASTS.demoFailed]);
    expect([tour.demoLoaded, tour.demoLoading]).toEqual([false, false]);
    expect(localStorage.getItem(DEMO_LOADED_KEY)).toBeNull();
    expect(tour.stage).toBe('task-demo');
  });

  it('dismissing the welcome skips without a toast', () => {
    const { tour, deps } = setup();
    tour.mount();
    tour.dismissWelcomeOverlay();
    expect([tour.welcomeOpen, tour.stage, status()]).toEqual([false, 'idle', 'skipped']);
    expect(deps.showToast).not.toHaveBeenCalled();
  });

  it('the settings panel reopens the welcome, and starting the tour closes the panels', async () => {
    const { tour, deps } = setup();
    tour.mount();
    await tour.startOnboardingTour();
    deps.closePanels.mockClear();
    tour.openLoopTour();
    expect([tour.welcomeOpen, tour.stage, status()]).toEqual([true, 'idle', 'pending']);
    tour.dismissWelcomeOverlay();
    tour.openLoopTour();
    expect(deps.closePanels).not.toHaveBeenCalled();
    await tour.startOnboardingTour();
    expect(deps.closePanels).toHaveBeenCalledTimes(1);
    expect([tour.welcomeOpen, tour.stage]).toEqual([false, 'task-demo']);
  });
});

/** A tour started and past the composer step. */
async function inkStep() {
  const context = setup();
  context.tour.mount();
  await context.tour.startOnboardingTour();
  context.deps.showToast.mockClear();
  context.tour.onTaskCreated({ id: 'captured' });
  return context;
}

describe('transitions', () => {
  it('the composer step moves on to ink with the filter back to all', async () => {
    const { tour, deps } = await inkStep();
    expect(tour.stage).toBe('ink-demo');
    expect(toasts(deps)).toEqual([TOUR_TOASTS.taskCaptured]);
    expect(deps.setInkFilter).toHaveBeenCalledWith('all');
    expect(deps.selectTab).toHaveBeenLastCalledWith('tasks');
    // Its card is where the ink step's bubble must not stand.
    expect(tour.capturedTaskId).toBe('captured');
  });

  it.each([
    ['ink before filter', ['ink', 'filter']],
    ['filter before ink', ['filter', 'ink']],
    ['filter, back to all, then ink', ['filter', 'all', 'ink']],
  ])('%s finishes the ink step once', async (_name, events) => {
    const { tour, deps } = await inkStep();
    deps.showToast.mockClear();
    deps.setInkFilter.mockClear();
    for (const [index, event] of events.entries()) {
      if (index === events.length - 1) expect(tour.stage).toBe('ink-demo');
      if (event === 'ink') tour.onInkApplied();
      else tour.onFilterChange(event === 'filter' ? 'ember' : 'all');
    }
    expect(tour.stage).toBe('scribble-demo');
    expect(toasts(deps)).toEqual([TOUR_TOASTS.inkLearned]);
    // The list shows every ink again once the lesson is learned.
    expect(deps.setInkFilter.mock.calls).toEqual([['all']]);
    tour.onInkApplied();
    tour.onFilterChange('lagoon');
    expect(toasts(deps)).toHaveLength(1);
  });

  it('filtering to "all" or ink outside the ink step counts for nothing', async () => {
    const { tour } = await inkStep();
    tour.onFilterChange('all');
    tour.onInkApplied();
    expect([tour.stage, tour.filterUsed]).toEqual(['ink-demo', false]);
  });

  it('runs from scribble to completion by leaving the calendar', async () => {
    const { tour, deps } = await inkStep();
    tour.onInkApplied();
    tour.onFilterChange('ember');
    deps.showToast.mockClear();
    tour.onTaskPromoted({ taskId: 'abc' });
    expect([tour.stage, tour.settingsDemoStep]).toEqual(['settings-demo', 'sticky']);
    expect(deps.focusTask).toHaveBeenCalledWith('abc');
    expect(toasts(deps)).toEqual([TOUR_TOASTS.scribblePromoted]);

    tour.onSettingsOpen(true);
    expect(tour.settingsDemoStep).toBe('sticky');
    tour.nextSettingsStep('auth');
    tour.nextSettingsStep('settings');
    tour.onSettingsOpen(true);
    expect(tour.settingsDemoStep).toBe('theme');
    tour.toCalendarStep();
    expect(deps.closePanels).toHaveBeenCalled();
    expect([tour.stage, tour.settingsDemoStep]).toEqual(['calendar-demo', 'sticky']);
    expect(deps.selectTab).toHaveBeenLastCalledWith('calendar');

    tour.onTabChanged('tasks', 'calendar');
    expect(tour.stage).toBe('calendar-demo');
    tour.onTabChanged('calendar', 'scribble');
    expect([tour.stage, status()]).toEqual(['idle', 'completed']);
    expect(toasts(deps).at(-1)).toBe(TOUR_TOASTS.planningLearned);
  });

  it('picking a day completes the calendar step; a promotion without an id focuses nothing', async () => {
    const { tour, deps } = await inkStep();
    tour.onInkApplied();
    tour.onFilterChange('ember');
    tour.onTaskPromoted({});
    expect(deps.focusTask).not.toHaveBeenCalled();
    tour.toCalendarStep();
    tour.onCalendarInteracted();
    expect([tour.stage, status()]).toEqual(['idle', 'completed']);
  });

  it('events of later steps do nothing early', async () => {
    const { tour, deps } = await inkStep();
    tour.onTaskPromoted({ taskId: 'x' });
    tour.toCalendarStep();
    tour.onCalendarInteracted();
    expect(tour.stage).toBe('ink-demo');
    expect(deps.focusTask).not.toHaveBeenCalled();
  });

  it('skipping ends any step with its toast', async () => {
    const { tour, deps } = await inkStep();
    tour.skipOnboardingTour();
    expect([tour.stage, status()]).toEqual(['idle', 'skipped']);
    expect(toasts(deps).at(-1)).toBe('Tour skipped. You can restart it from Settings.');
  });
});
