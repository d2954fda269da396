// The onboarding tour as the board runs it: its stage, the marks of the ink step, the welcome
// dialog's actions and the demo day. Views report what the user did; the tour moves on.
import {
  persistDemoLoaded,
  persistOnboardingStatus,
  resolveOnboardingAtMount,
} from '$settings/onboarding/onboardingState';
import type { InkFilter } from '$ink/dragState';
import { demoDayTasks } from './demoDay';
import type { OnboardingStage, SettingsDemoStep } from './tourSteps';

export interface TourDeps {
  addTask: (title: string, options: { dueDate: string; recurrence: string }) => Promise<unknown>;
  showToast: (message: string) => void;
  selectTab: (tab: 'tasks' | 'scribble' | 'calendar') => void;
  focusComposer: () => void;
  focusTask: (taskId: string) => void;
  setInkFilter: (filter: InkFilter) => void;
  /** Closes the settings panel, the account menu and the sign-in modal. */
  closePanels: () => void;
  now?: () => Date;
}

export const TOUR_TOASTS = {
  taskCaptured: 'Nice \u2014 first task captured.',
  inkLearned: 'Nice \u2014 you\u2019ve learned the Ink workflow.',
  scribblePromoted: 'Nice \u2014 Scribble can become tasks instantly.',
  planningLearned: 'Nice \u2014 you\u2019ve learned the planning loop.',
  skipped: 'Tour skipped. You can restart it from Settings.',
  demoLoaded: 'Demo day loaded. Edit or complete them to explore.',
  demoFailed: 'Could not load demo tasks. Try again.',
} as const;

export class OnboardingTour {
  stage = $state<OnboardingStage>('idle');
  welcomeOpen = $state(false);
  demoLoading = $state(false);
  demoLoaded = $state(false);
  inkApplied = $state(false);
  filterUsed = $state(false);
  inkStepDone = $state(false);
  settingsDemoStep = $state<SettingsDemoStep>('sticky');
  promotable = $state(false);
  /** The task the composer step made: the ink step keeps its card in view. */
  capturedTaskId = $state<string | null>(null);

  private readonly deps: TourDeps;

  constructor(deps: TourDeps) {
    this.deps = deps;
  }

  /** Reads the stored status once; a tour under way starts again at its first step. */
  mount(): void {
    const atMount = resolveOnboardingAtMount();
    this.demoLoaded = atMount.demoLoaded;
    this.welcomeOpen = atMount.welcomeOpen;
    if (atMount.resumeTour) {
      this.setStage('task-demo');
      this.deps.selectTab('tasks');
      queueMicrotask(() => this.deps.focusComposer());
    }
  }

  private setStage(stage: OnboardingStage): void {
    this.stage = stage;
    if (stage !== 'settings-demo') this.settingsDemoStep = 'sticky';
  }

  async loadDemoDay(): Promise<void> {
    if (this.demoLoading || this.demoLoaded) return;
    this.demoLoading = true;
    try {
      for (const task of demoDayTasks((this.deps.now ?? (() => new Date()))())) {
        const created = await this.deps.addTask(task.title, {
          dueDate: task.dueDate,
          recurrence: task.recurrence,
        });
        if (!created) throw new Error(`demo task "${task.title}" was not created`);
      }
      persistDemoLoaded();
      this.demoLoaded = true;
      this.deps.selectTab('tasks');
      this.deps.focusComposer();
      this.deps.showToast(TOUR_TOASTS.demoLoaded);
    } catch (error) {
      console.error('Failed to load demo day tasks:', error);
      this.deps.showToast(TOUR_TOASTS.demoFailed);
    } finally {
      this.demoLoading = false;
    }
  }

  async startOnboardingTour(): Promise<void> {
    if (!this.demoLoaded && !this.demoLoading) await this.loadDemoDay();
    this.welcomeOpen = false;
    // The tour points at the board, which an open settings panel would cover.
    this.deps.closePanels();
    this.setStage('task-demo');
    persistOnboardingStatus('in-progress');
    this.deps.selectTab('tasks');
    this.deps.focusComposer();
  }

  dismissWelcomeOverlay(): void {
    this.welcomeOpen = false;
    persistOnboardingStatus('skipped');
    this.setStage('idle');
  }

  skipOnboardingTour(): void {
    this.setStage('idle');
    persistOnboardingStatus('skipped');
    this.deps.showToast(TOUR_TOASTS.skipped);
  }

  /** The settings panel's "Open tour": the welcome again, from the start. */
  openLoopTour(): void {
    this.welcomeOpen = true;
    this.setStage('idle');
    persistOnboardingStatus('pending');
  }

  /** A demo run takes the page over; it writes no status. */
  stopForDemo(): void {
    this.welcomeOpen = false;
    this.setStage('idle');
  }

  onTaskCreated(detail?: { id?: unknown } | null): void {
    if (this.stage !== 'task-demo') return;
    this.capturedTaskId = typeof detail?.id === 'string' && detail.id ? detail.id : null;
    this.deps.showToast(TOUR_TOASTS.taskCaptured);
    this.setStage('ink-demo');
    this.inkApplied = false;
    this.filterUsed = false;
    this.inkStepDone = false;
    this.deps.setInkFilter('all');
    this.deps.selectTab('tasks');
  }

  onInkApplied(): void {
    if (this.stage !== 'ink-demo') return;
    this.inkApplied = true;
    this.finishInkStep();
  }

  /** Every filter change; only the ink step counts it. */
  onFilterChange(value: InkFilter): void {
    if (this.stage !== 'ink-demo' || value === 'all') return;
    this.filterUsed = true;
    this.finishInkStep();
  }

  private finishInkStep(): void {
    if (!this.inkApplied || !this.filterUsed || this.inkStepDone) return;
    this.inkStepDone = true;
    // The filter was the lesson, not a choice: the task promoted next must be in view.
    this.deps.setInkFilter('all');
    this.deps.showToast(TOUR_TOASTS.inkLearned);
    this.setStage('scribble-demo');
  }

  onTaskPromoted(detail: { taskId?: unknown } | null | undefined): void {
    if (this.stage !== 'scribble-demo') return;
    this.setStage('settings-demo');
    this.settingsDemoStep = 'sticky';
    this.deps.selectTab('tasks');
    if (typeof detail?.taskId === 'string' && detail.taskId) this.deps.focusTask(detail.taskId);
    this.deps.showToast(TOUR_TOASTS.scribblePromoted);
  }

  onSelectionChange(promotable: boolean): void {
    this.promotable = promotable;
  }

  /** Whoever opened the panel, the "Open Settings" step is then done. */
  onSettingsOpen(open: boolean): void {
    if (open && this.stage === 'settings-demo' && this.settingsDemoStep === 'settings') {
      this.settingsDemoStep = 'theme';
    }
  }

  nextSettingsStep(step: SettingsDemoStep): void {
    if (this.stage === 'settings-demo') this.settingsDemoStep = step;
  }

  /** The theme step's "Next". */
  toCalendarStep(): void {
    if (this.stage !== 'settings-demo') return;
    this.deps.closePanels();
    this.setStage('calendar-demo');
    this.deps.selectTab('calendar');
  }

  onTabChanged(previous: string, next: string): void {
    if (this.stage === 'calendar-demo' && previous === 'calendar' && next !== 'calendar') {
      this.completeTour();
    }
  }

  onCalendarInteracted(): void {
    if (this.stage === 'calendar-demo') this.completeTour();
  }

  private completeTour(): void {
    this.setStage('idle');
    persistOnboardingStatus('completed');
    this.deps.showToast(TOUR_TOASTS.planningLearned);
  }
}
