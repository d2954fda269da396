// The scripted walkthroughs: each drives the real page as a user would, with the drawn cursor
// gliding between the page's own controls. They are started by the board's demo events
// (entryPoints.ts), one at a time; their failures become the walkthrough's toast.
import { get } from 'svelte/store';
import { settings } from '$settings/settingsStore';
import { showToast } from '$shell/toast';
import { hideInkDroplet } from '$ink/droplet';
import { LEGACY_PAGES_KEY, SCRIBBLE_REFRESH_EVENT } from '$scribble/scribbleWorkspaceStore';
import { seedDemoWorkspace } from './demoData';
import { withDemoSession } from './demoSession';
import { animateMarketingCursor, type Point } from './glide';
import { playInkDrag } from './inkDrag';
import { hideMarketingCursor, marketingCursor, moveMarketingCursor } from './marketingCursor';
import { suppressRemoteSync } from './suppressRemoteSync';
import { sleep, waitForElement, waitForElementGone } from './waits';

export type WalkthroughName =
  | 'theme'
  | 'density'
  | 'compact'
  | 'add-task'
  | 'complete'
  | 'ink'
  | 'filter'
  | 'timeline'
  | 'scribble'
  | 'pinned'
  | 'calendar';

/** The walkthroughs that work on the open settings panel. */
export const SETTINGS_WALKTHROUGHS: ReadonlySet<string> = new Set(['theme', 'density', 'compact']);

export const HERO_DEMO: readonly WalkthroughName[] = [
  'add-task',
  'ink',
  'scribble',
  'pinned',
  'calendar',
];

class WalkthroughFailure extends Error {}

function fail(message: string): never {
  throw new WalkthroughFailure(message);
}

function windowCentre(): Point {
  return { x: window.innerWidth / 2, y: window.innerHeight / 2 };
}

function centreOf(element: Element): Point {
  const box = element.getBoundingClientRect();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

function currentPoint(): Point {
  const cursor = get(marketingCursor);
  return cursor.visible ? { x: cursor.x, y: cursor.y } : windowCentre();
}

function glideTo(
  to: Point,
  durationMs: number,
  options: { curvePx?: number; overshoot?: boolean; from?: Point } = {},
): Promise<void> {
  return animateMarketingCursor({
    from: options.from ?? currentPoint(),
    to,
    durationMs,
    curvePx: options.curvePx ?? 0,
    overshoot: options.overshoot ?? true,
  });
}

function press(): void {
  moveMarketingCursor({ ...currentPoint(), pressed: true });
}

function release(): void {
  moveMarketingCursor({ ...currentPoint(), pressed: false });
}

function selectTab(tab: string): void {
  window.dispatchEvent(new CustomEvent('quorvel:request-tab', { detail: { tab } }));
}

function closeSettings(): void {
  window.dispatchEvent(new CustomEvent('quorvel:close-settings'));
}

function query<E extends Element = HTMLElement>(selector: string, root: ParentNode = document) {
  return root.querySelector<E>(selector);
}

/** Appends one character at a time, as typing does, with an "input" event after each. */
async function typeInto(
  input: HTMLInputElement | HTMLTextAreaElement,
  text: string,
  baseMs: number,
  jitterMs: number,
): Promise<void> {
  for (const character of text) {
    input.value += character;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await sleep(baseMs + Math.random() * jitterMs);
  }
}

function pressEnter(target: Element, modifiers: { metaKey?: boolean } = {}): void {
  target.dispatchEvent(
    new KeyboardEvent('keydown', {
      key: 'Enter',
      code: 'Enter',
      bubbles: true,
      cancelable: true,
      ...modifiers,
    }),
  );
}

async function commonPreparation(tab = 'tasks', settleMs = 800): Promise<void> {
  closeSettings();
  await sleep(400);
  await seedDemoWorkspace();
  selectTab(tab);
  await sleep(settleMs);
}

// --- Settings walkthroughs ------------------------------------------------------------------

interface SettingsStep {
  selector: string;
  apply: () => void;
  label: string;
}

async function settingsSteps(
  sectionOf: string,
  steps: SettingsStep[],
  settleMs: number,
): Promise<void> {
  await sleep(1000);
  if (!query('.settings')) fail('Settings panel not open');
  const section = query(sectionOf)?.closest('.settings__section');
  if (section) {
    section.scrollIntoView({ behavior: 'smooth', block: 'start' });
    await sleep(500);
  }
  for (const step of steps) {
    const found = query(step.selector);
    const element =
      found instanceof HTMLInputElement && found.type === 'radio' ? found.closest('label') : found;
    if (!element) {
      console.warn(`Target not found: ${step.label}`);
      continue;
    }
    element.scrollIntoView({ behavior: 'smooth', block: 'center' });
    await sleep(300);
    await glideTo(centreOf(element), 800, { curvePx: 20 });
    await sleep(150);
    press();
    step.apply();
    await sleep(150);
    release();
    await sleep(settleMs);
  }
}

async function theme(): Promise<void> {
  await settingsSteps(
    'input[name="theme"]',
    [
      {
        selector: 'input[name="theme"][value="light"]',
        apply: () => settings.setAppTheme('light'),
        label: 'Light Theme',
      },
      {
        selector: 'button[aria-label="ink accent"]',
        apply: () => settings.setAccentColor('ink'),
        label: 'Ink Accent',
      },
      {
        selector: 'button[aria-label="rose accent"]',
        apply: () => settings.setAccentColor('rose'),
        label: 'Rose Accent',
      },
      {
        selector: 'input[name="theme"][value="dark"]',
        apply: () => settings.setAppTheme('dark'),
        label: 'Dark Theme',
      },
    ],
    800,
  );
  const here = currentPoint();
  await glideTo({ x: here.x + 200, y: here.y + 100 }, 600);
}

async function density(): Promise<void> {
  await settingsSteps(
    'input[name="font-size"]',
    [
      {
        selector: 'input[name="font-size"][value="large"]',
        apply: () => settings.setFontSize('large'),
        label: 'Large Font',
      },
      {
        selector: 'input[name="font-size"][value="small"]',
        apply: () => settings.setFontSize('small'),
        label: 'Small Font',
      },
      {
        selector: 'input[name="font-size"][value="medium"]',
        apply: () => settings.setFontSize('medium'),
        label: 'Medium Font',
      },
    ],
    1200,
  );
}

async function compact(): Promise<void> {
  await sleep(1000);
  if (!query('.settings')) fail('Settings panel not open');
  const checkbox = query<HTMLInputElement>(
    '.settings input[type="checkbox"][aria-label="Compact mode"]',
  );
  if (!checkbox) return;
  checkbox.scrollIntoView({ behavior: 'smooth', block: 'center' });
  await sleep(500);
  await glideTo(centreOf(checkbox.closest('label') ?? checkbox), 800);
  await sleep(150);
  press();
  checkbox.click();
  await sleep(150);
  release();
  await sleep(1500);
  press();
  checkbox.click();
  await sleep(150);
  release();
  await sleep(1000);
}

// --- Task walkthroughs ----------------------------------------------------------------------

async function addTask(): Promise<void> {
  const restore = suppressRemoteSync();
  try {
    await commonPreparation();
    const input = query<HTMLInputElement>(
      '.add-task-input input, [placeholder*="Add"], [placeholder*="task"]',
    );
    if (!input) fail('Add task input not found');
    const box = input.getBoundingClientRect();
    await glideTo({ x: box.left + 100, y: box.top + box.height / 2 }, 800);
    await sleep(200);
    press();
    await sleep(100);
    input.focus();
    release();
    await sleep(200);
    await typeInto(input, 'Prepare presentation for Monday', 40, 25);
    await sleep(400);
    pressEnter(input);
    await sleep(1200);
  } finally {
    restore();
  }
}

async function complete(): Promise<void> {
  const restore = suppressRemoteSync();
  try {
    settings.setHideCompletedTasks(false);
    await commonPreparation();
    const card = query('.task-card:not(.task-card--completed)');
    if (!card) fail('No uncompleted task found');
    const box = query('.task-card__checkbox, [role="checkbox"], input[type="checkbox"]', card);
    if (!box) fail('Checkbox not found');
    await glideTo(centreOf(box), 800, { curvePx: 30 });
    await sleep(200);
    press();
    await sleep(100);
    box.click();
    await sleep(100);
    release();
    await sleep(900);
    const done = query('article.task-list__section[data-section="completed"]');
    if (done) {
      done.scrollIntoView({ behavior: 'smooth', block: 'center' });
      await sleep(1200);
    }
  } finally {
    restore();
  }
}

async function ink(): Promise<void> {
  const restore = suppressRemoteSync();
  try {
    await commonPreparation();
    const dot = query('[data-ink-id="ember"]');
    const card = query('.task-card');
    if (!dot || !card) fail('Missing ink button or task');
    await glideTo(centreOf(dot), 800);
    await sleep(200);
    await playInkDrag({
      from: centreOf(dot),
      to: centreOf(card),
      target: card,
      detail: { inkId: 'ember', source: 'marketing-script' },
      firstWaitMs: 100,
    });
    await sleep(500);
    const funnel = query('[data-ink-target="palette-filter"]');
    if (funnel) {
      await playInkDrag({
        from: centreOf(card),
        to: centreOf(funnel),
        target: funnel,
        detail: { inkId: 'ember' },
        firstWaitMs: 120,
      });
      await sleep(900);
      funnel.click();
      await sleep(700);
    }
  } finally {
    hideInkDroplet();
    restore();
  }
}

async function filter(): Promise<void> {
  const restore = suppressRemoteSync();
  try {
    await commonPreparation();
    const dot = query('[data-ink-id="ember"]');
    const funnel = query('[data-ink-target="palette-filter"]');
    if (!dot || !funnel) fail('Missing ink button or filter target');
    await glideTo(centreOf(dot), 800);
    await sleep(200);
    await playInkDrag({
      from: centreOf(dot),
      to: centreOf(funnel),
      target: funnel,
      detail: { inkId: 'ember' },
      firstWaitMs: 100,
    });
    await sleep(1500);
  } finally {
    hideInkDroplet();
    restore();
  }
}

/** The calendar day to show: one with tasks, else today, else any. */
async function findCalendarDay(): Promise<HTMLElement | null> {
  const dotted = query('.calendar-month__day .calendar-month__dot')?.closest<HTMLElement>(
    '.calendar-month__day',
  );
  if (dotted) return dotted;
  const today = await waitForElement('.calendar-month__day.is-today', { timeoutMs: 2000 });
  if (today) return today;
  return waitForElement('.calendar-month__day', { timeoutMs: 2000 });
}

async function timeline(): Promise<void> {
  const restore = suppressRemoteSync();
  try {
    await commonPreparation();
    const card = query('.task-card[data-has-due-date="false"]') ?? query('.task-card');
    if (!card) fail('No task found');
    await glideTo(centreOf(card), 800);
    await sleep(250);
    // An undated card offers its date as the ghost button of the same row.
    const dateButton = query('.task-card__date-button, .task-card__date-ghost', card);
    if (!dateButton) fail('Date button not found');
    await glideTo(centreOf(dateButton), 450, { curvePx: 18 });
    await sleep(120);
    dateButton.click();
    const panel = await waitForElement('.inline-schedule', { timeoutMs: 4000 });
    if (!panel) fail('Schedule panel did not open');
    await sleep(220);
    const input = query<HTMLInputElement>('.inline-schedule__input', panel);
    if (!input) fail('Schedule input not found');
    const box = input.getBoundingClientRect();
    await glideTo({ x: box.left + 80, y: box.top + box.height / 2 }, 520, { curvePx: 12 });
    await sleep(120);
    press();
    await sleep(80);
    input.focus();
    input.value = '';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    release();
    await sleep(120);
    await typeInto(input, 'next week 5pm weekly', 40, 20);
    await sleep(260);
    pressEnter(input);
    await sleep(500);
    await waitForElementGone('.inline-schedule', { timeoutMs: 3000 });
    selectTab('calendar');
    await sleep(900);
    const day = await findCalendarDay();
    if (day) {
      const centre = windowCentre();
      moveMarketingCursor({ ...centre, pressed: false });
      await glideTo(centreOf(day), 800, { curvePx: 22, from: centre });
      await sleep(160);
      day.click();
      await sleep(1200);
    }
  } finally {
    restore();
  }
}

async function scribbleWalkthrough(): Promise<void> {
  const restore = suppressRemoteSync();
  try {
    closeSettings();
    await sleep(400);
    try {
      localStorage.setItem(
        LEGACY_PAGES_KEY,
        JSON.stringify({
          pages: [
            {
              id: 'demo',
              title: 'Quick thoughts',
              content: '',
              updatedAt: new Date().toISOString(),
            },
          ],
          activePageId: 'demo',
        }),
      );
    } catch {
      // Without local storage the walkthrough writes into whatever page is open.
    }
    window.dispatchEvent(new CustomEvent(SCRIBBLE_REFRESH_EVENT));
    selectTab('scribble');
    await sleep(800);
    const textarea = query<HTMLTextAreaElement>('.scribble__textarea');
    if (!textarea) fail('Scribble textarea not found');
    const box = textarea.getBoundingClientRect();
    await glideTo({ x: box.left + 60, y: box.top + 40 }, 800);
    await sleep(200);
    textarea.focus();
    textarea.value = '';
    await typeInto(textarea, 'Call dentist tomorrow at 2pm', 50, 30);
    await sleep(500);
    textarea.select();
    await sleep(400);
    pressEnter(textarea, { metaKey: true });
    await sleep(1500);
  } finally {
    restore();
  }
}

async function pinned(): Promise<void> {
  const restore = suppressRemoteSync();
  try {
    await commonPreparation();
    const pin = query('[aria-label="Toggle sticky mode"]');
    if (!pin) fail('Pin button not found');
    await glideTo(centreOf(pin), 800, { curvePx: 25 });
    await sleep(200);
    for (const after of [1500, 800]) {
      press();
      await sleep(100);
      pin.click();
      await sleep(100);
      release();
      await sleep(after);
    }
  } finally {
    restore();
  }
}

async function calendar(): Promise<void> {
  const restore = suppressRemoteSync();
  try {
    await commonPreparation('calendar', 1000);
    const day = await findCalendarDay();
    if (!day) fail('Calendar day not found');
    await glideTo(centreOf(day), 760, { curvePx: 14, overshoot: false });
    await sleep(140);
    press();
    day.click();
    await sleep(120);
    release();
    await sleep(520);
    const box = await waitForElement('.calendar-agenda__list .task-card__checkbox', {
      timeoutMs: 2500,
    });
    if (box) {
      await glideTo(centreOf(box), 620, { curvePx: 10, overshoot: false, from: centreOf(day) });
      await sleep(110);
      press();
      box.click();
      await sleep(120);
      release();
      await sleep(1000);
    }
  } finally {
    restore();
  }
}

interface WalkthroughDefinition {
  run: () => Promise<void>;
  failureToast: string;
  /** Changes tasks or notes, so the user's own are kept aside while it runs. */
  changesData: boolean;
}

const DEFINITIONS: Record<WalkthroughName, WalkthroughDefinition> = {
  theme: { run: theme, failureToast: 'Theme script failed', changesData: false },
  density: { run: density, failureToast: 'Density script failed', changesData: false },
  compact: { run: compact, failureToast: 'Compact mode script failed', changesData: false },
  'add-task': { run: addTask, failureToast: 'Add task script failed', changesData: true },
  complete: { run: complete, failureToast: 'Task complete script failed', changesData: true },
  ink: { run: ink, failureToast: 'Ink script failed', changesData: true },
  filter: { run: filter, failureToast: 'Ink filter script failed', changesData: true },
  timeline: { run: timeline, failureToast: 'Timeline script failed', changesData: true },
  scribble: {
    run: scribbleWalkthrough,
    failureToast: 'Scribble promote script failed',
    changesData: true,
  },
  pinned: { run: pinned, failureToast: 'Pinned mode script failed', changesData: true },
  calendar: { run: calendar, failureToast: 'Calendar script failed', changesData: true },
};

export function isWalkthroughName(name: unknown): name is WalkthroughName {
  return typeof name === 'string' && Object.prototype.hasOwnProperty.call(DEFINITIONS, name);
}

/** Runs one walkthrough inside an open session; never fails to its caller. */
async function runInSession(name: WalkthroughName): Promise<void> {
  const definition = DEFINITIONS[name];
  try {
    await definition.run();
  } catch (error) {
    console.error(`[demo] The "${name}" walkthrough failed:`, error);
    showToast(definition.failureToast);
  } finally {
    hideMarketingCursor();
  }
}

/** The walkthroughs by name, each as its own session (refused while another demo runs). */
export const marketingScripts: Readonly<Record<WalkthroughName, () => Promise<void>>> =
  Object.freeze(
    Object.fromEntries(
      (Object.keys(DEFINITIONS) as WalkthroughName[]).map((name) => [
        name,
        async () => {
          await withDemoSession(DEFINITIONS[name].changesData, () => runInSession(name));
        },
      ]),
    ) as Record<WalkthroughName, () => Promise<void>>,
  );

/** The hero demo: five walkthroughs in turn as one session; false when refused. */
export function runHeroDemo(beforeStart: () => Promise<void>): Promise<boolean> {
  return withDemoSession(true, async () => {
    await beforeStart();
    for (const name of HERO_DEMO) await runInSession(name);
  });
}
