// @ts-check
// The board of the built page in Debian's chromium, in plain-browser mode: the offline notice,
// the palette, the shortcuts sheet and the composer keys, the window events, and the tour, all
// driven by playwright's real keyboard and mouse.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchTestBrowser } from './chromium.mjs';
import { card, centre, pointerDrag, toast } from './pageActions.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';
import { storedTask } from './storedTask.mjs';

const screenshotDir = process.env.QUORVEL_SCREENSHOTS ?? null;

// Wednesday 4 March 2026, 10:45 in the page's time zone (Europe/Berlin).
const NOW = new Date('2026-03-04T10:45:00+01:00');
const DAY_MS = 86_400_000;
const SNOOZE_KEY = 'quorvel.offline_notice_snooze_until';
const STATUS_KEY = 'quorvel.onboarding_v2_status';

const server = servePage(builtPageDir());
let browser;

before(async () => {
  // Nothing answered: each test meets the page as a new user does, unless it seeds storage.
  browser = await launchTestBrowser('quorvel-board', {
    firstRun: true,
    locale: 'en-GB',
    timezoneId: 'Europe/Berlin',
    viewport: { width: 400, height: 600 },
  });
});

after(async () => {
  await browser?.close();
});

const ANSWERED = { [STATUS_KEY]: 'skipped', [SNOOZE_KEY]: String(NOW.getTime() + 30 * DAY_MS) };

/**
 * A fresh page at "/" with the clock at NOW; `storage` seeds local storage on the first load
 * only, so reloads keep what the page saved.
 */
/**
 * @param {{ storage?: Record<string, string>, tasks?: unknown[] | null, site?: typeof server, clock?: boolean }} [options]
 */
async function openBoard({ storage = ANSWERED, tasks = null, site = server, clock = true } = {}) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (clock) await page.clock.install({ time: NOW });
  await page.addInitScript(
    ({ storage, tasks }) => {
      if (!sessionStorage.getItem('seeded')) {
        localStorage.clear();
        localStorage.setItem('quorvel-theme', 'light');
        for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
        if (tasks) localStorage.setItem('quorvel:web-tasks.json', JSON.stringify({ tasks }));
        sessionStorage.setItem('seeded', '1');
      }
      window.__toasts = [];
      window.addEventListener('quorvel-toast', (/** @type {CustomEvent} */ event) =>
        window.__toasts.push(event.detail?.message),
      );
    },
    { storage, tasks },
  );
  await page.goto(site.url + '/');
  await page.getByRole('navigation', { name: 'Workspace view' }).waitFor();
  await page.getByRole('textbox', { name: 'Add a new task' }).waitFor();
  return { page, errors };
}

const task = storedTask;

async function stored(page, key) {
  return page.evaluate((key) => localStorage.getItem(key), key);
}

async function snap(page, name) {
  if (screenshotDir) await page.screenshot({ path: join(screenshotDir, `${name}.png`) });
}

/** The stored snooze ends `span` after the moment it was written (the page's clock runs). */
async function assertSnoozedFor(page, span) {
  const { until, now } = await page.evaluate(
    (key) => ({
      until: Number(localStorage.getItem(key)),
      now: Date.now(),
    }),
    SNOOZE_KEY,
  );
  assert.ok(
    until <= now + span && until > now + span - 10_000,
    `snoozed until ${until}, now ${now}`,
  );
}

const notice = (page) => page.getByRole('dialog', { name: 'Offline mode notice' });
const welcome = (page) =>
  page.getByRole('dialog', { name: 'Your thoughts, beautifully organized' });
const coach = (page, title) => page.getByRole('dialog', { name: title, exact: true });
const palette = (page) => page.getByRole('dialog', { name: 'Search tasks and notes' });
const sheet = (page) => page.getByRole('dialog', { name: 'Keyboard shortcuts' });
const composer = (page) => page.getByRole('textbox', { name: 'Add a new task' });

async function focusedIsComposer(page) {
  return page.evaluate(() => document.activeElement?.matches('.add-task-input__field') ?? false);
}

describe('offline notice', () => {
  it('"Keep working offline" hides it for seven days, over reloads', async () => {
    const { page, errors } = await openBoard({ storage: { [STATUS_KEY]: 'skipped' } });
    await notice(page).waitFor();
    assert.equal(
      await notice(page).getByRole('heading').textContent(),
      'You\u2019re working offline',
    );
    await snap(page, 'board-offline-notice');
    await page.getByRole('button', { name: 'Keep working offline' }).click();
    await notice(page).waitFor({ state: 'detached' });
    await assertSnoozedFor(page, 7 * DAY_MS);

    await page.reload();
    await composer(page).waitFor();
    await page.waitForTimeout(300);
    assert.equal(await notice(page).count(), 0);

    // A day after the seven it asks again.
    await page.clock.setFixedTime(NOW.getTime() + 8 * DAY_MS);
    await page.reload();
    await notice(page).waitFor();
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('its backdrop and "Sign in to sync" snooze it for a day', async () => {
    const { page } = await openBoard({ storage: { [STATUS_KEY]: 'skipped' } });
    await notice(page).waitFor();
    // The backdrop lies around the card: press it near the top of the window.
    await page.mouse.click(200, 80);
    await notice(page).waitFor({ state: 'detached' });
    await assertSnoozedFor(page, DAY_MS);

    await page.evaluate((key) => localStorage.setItem(key, 'not a time'), SNOOZE_KEY);
    await page.reload();
    await notice(page).waitFor();
    await page.getByRole('button', { name: 'Sign in to sync' }).click();
    await notice(page).waitFor({ state: 'detached' });
    await assertSnoozedFor(page, DAY_MS);
    // The account entry opened: this build has no hosted backend, so it says so.
    await page.getByRole('dialog', { name: 'Sign in' }).waitFor();
    await page.keyboard.press('Escape');
    await page.close();
  });
});

describe('palette and shortcuts', () => {
  const tasks = [
    task('a1', 'Call dentist', { sortOrder: 0 }),
    task('b"2', 'Buy oat milk', { sortOrder: 1 }),
    task('c3', 'Call plumber', { sortOrder: 2 }),
  ];

  it('Ctrl+K searches and jumps to a task whose id needs escaping', async () => {
    const { page, errors } = await openBoard({ tasks });
    await card(page, 'Buy oat milk').waitFor();
    await page.mouse.click(200, 300);
    await page.keyboard.press('Control+k');
    await palette(page).waitFor();
    const search = page.getByRole('searchbox', { name: 'Search tasks or scribbles' });
    assert.equal(await search.evaluate((el) => el === document.activeElement), true);
    assert.equal(await page.getByRole('option').count(), 3);

    await page.keyboard.type('CALL');
    assert.deepEqual(await page.getByRole('option').allTextContents(), [
      'Task Call dentist',
      'Task Call plumber',
    ]);
    // The pill reads as written, not in capitals.
    assert.equal(await page.locator('.command-palette__pill').first().innerText(), 'Task');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(
      await page.getByRole('option', { selected: true }).textContent(),
      'Task Call plumber',
    );
    await snap(page, 'board-palette');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal(
      await page.getByRole('option', { selected: true }).textContent(),
      'Task Call dentist',
    );

    await search.fill('oat');
    await page.keyboard.press('Enter');
    await palette(page).waitFor({ state: 'detached' });
    await page.waitForFunction(
      () => /** @type {HTMLElement | null} */ (document.activeElement)?.dataset?.taskId === 'b"2',
    );

    // Nothing found: Enter does nothing; Escape closes.
    await page.keyboard.press('Control+k');
    await palette(page).waitFor();
    await page.keyboard.type('zebra');
    assert.equal(await palette(page).getByText('No matches yet. Try another keyword.').count(), 1);
    await page.keyboard.press('Enter');
    assert.equal(await palette(page).count(), 1);
    await page.keyboard.press('Escape');
    await palette(page).waitFor({ state: 'detached' });

    // A click chooses any result; the search starts empty again.
    await page.mouse.click(200, 300);
    await page.keyboard.press('Control+k');
    await palette(page).waitFor();
    assert.equal(await search.inputValue(), '');
    await page.getByRole('option', { name: 'Task Call plumber' }).click();
    await palette(page).waitFor({ state: 'detached' });
    await page.waitForFunction(
      () => /** @type {HTMLElement | null} */ (document.activeElement)?.dataset?.taskId === 'c3',
    );
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a click on the Scribble tab leaves the focus on the tab; a palette scribble result focuses the editor', async () => {
    const { page, errors } = await openBoard({ tasks });
    const scribbleTab = page.locator('[data-nav-tab="scribble"]');
    const editor = page.locator('.scribble__textarea');
    const editorFocused = () =>
      page.evaluate(() => document.activeElement?.classList.contains('scribble__textarea'));

    await scribbleTab.click();
    await editor.waitFor();
    // Give a late focus request its chance before looking.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    assert.equal(await editorFocused(), false);
    assert.equal(await scribbleTab.evaluate((el) => el === document.activeElement), true);

    // The user puts the caret in the editor and writes a line.
    await editor.click();
    await page.keyboard.type('Pack the tent poles');
    await page.locator('[data-nav-tab="tasks"]').click();
    await editor.waitFor({ state: 'detached' });

    await page.mouse.click(200, 300);
    await page.keyboard.press('Control+k');
    await palette(page).waitFor();
    await page.keyboard.type('tent');
    assert.deepEqual(await page.getByRole('option').allTextContents(), [
      'Scribble Pack the tent poles',
    ]);
    await page.keyboard.press('Enter');
    await palette(page).waitFor({ state: 'detached' });
    await page.waitForFunction(() =>
      document.activeElement?.classList.contains('scribble__textarea'),
    );
    assert.equal(await editor.inputValue(), 'Pack the tent poles');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('Ctrl+K does nothing while settings are open, or in the composer', async () => {
    const { page } = await openBoard({ tasks });
    await page.getByRole('button', { name: 'Open settings' }).click();
    const closeSettings = page
      .locator('.settings')
      .getByRole('button', { name: 'Close settings panel' });
    await closeSettings.waitFor();
    await page.keyboard.press('Control+k');
    await page.waitForTimeout(300);
    assert.equal(await palette(page).count(), 0);
    await closeSettings.click();
    await closeSettings.waitFor({ state: 'detached' });

    await composer(page).click();
    await page.keyboard.press('Control+k');
    await page.waitForTimeout(300);
    assert.equal(await palette(page).count(), 0);

    await page.mouse.click(200, 300);
    await page.keyboard.press('Control+k');
    await palette(page).waitFor();
    await page.close();
  });

  it('Ctrl+/ and Ctrl+? open the shortcuts sheet with its rows', async () => {
    const { page } = await openBoard();
    await page.mouse.click(200, 300);
    await page.keyboard.press('Control+/');
    await sheet(page).waitFor();
    assert.deepEqual(await sheet(page).locator('dt').allTextContents(), [
      'Cmd/Ctrl + ?',
      'Cmd/Ctrl + K',
      'T',
      'N',
      'Cmd/Ctrl + Enter',
      'Cmd/Ctrl + Shift + Space',
    ]);
    assert.equal(
      await sheet(page).locator('dd').nth(3).textContent(),
      'New scribble note (sheet open)',
    );
    await snap(page, 'board-shortcuts');
    await sheet(page).getByRole('button', { name: 'Close' }).click();
    await sheet(page).waitFor({ state: 'detached' });

    await page.keyboard.press('Control+Shift+?');
    await sheet(page).waitFor();
    await page.close();
  });

  it('T and N focus the composer from the page, not from a field or another tab', async () => {
    const { page } = await openBoard({ tasks });
    for (const key of ['t', 'n']) {
      await page.mouse.click(200, 300);
      assert.equal(await focusedIsComposer(page), false);
      await page.keyboard.press(key);
      assert.equal(await focusedIsComposer(page), true, `${key} did not focus the composer`);
      // Typed into the composer, the letter stays text.
      await page.keyboard.press(key);
      assert.equal(await composer(page).inputValue(), key);
      await composer(page).fill('');
    }

    // From a button (a field of the page's own): nothing.
    await page.getByRole('button', { name: 'Open settings' }).focus();
    await page.keyboard.press('t');
    assert.equal(await focusedIsComposer(page), false);
    await page.keyboard.press('Escape');

    await page.locator('[data-nav-tab="calendar"]').click();
    await page.mouse.click(380, 580);
    await page.keyboard.press('n');
    await page.keyboard.press('t');
    assert.equal(await composer(page).count(), 0);
    await page.close();
  });
});

/** The focused element, told in a few words for a failure message. */
function focusedElement(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'the page';
    const label = el.getAttribute('aria-label') ?? el.textContent?.trim().slice(0, 30) ?? '';
    return `${el.tagName.toLowerCase()}.${[...el.classList].join('.')} "${label}"`;
  });
}

function focusInside(page, selector) {
  return page.evaluate(
    (selector) => document.querySelector(selector)?.contains(document.activeElement) ?? false,
    selector,
  );
}

async function waitForFocusInside(page, selector) {
  await page.waitForFunction(
    (selector) => document.querySelector(selector)?.contains(document.activeElement) ?? false,
    selector,
  );
}

/** Tab, then Shift+Tab, `count` times each, never take the focus out of `selector`. */
async function assertTabStaysInside(page, selector, count = 6) {
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let press = 1; press <= count; press += 1) {
      await page.keyboard.press(key);
      assert.ok(
        await focusInside(page, selector),
        `${key} #${press} took the focus out of ${selector}, to ${await focusedElement(page)}`,
      );
    }
  }
}

function storedTasks(page) {
  return page.evaluate(() => window.__QUORVEL_TASK_STORE__.currentTasks());
}

describe('modal dialogs hold the keyboard', () => {
  const tasks = [
    task('a1', 'Call dentist', { sortOrder: 0 }),
    task('b2', 'Buy oat milk', { sortOrder: 1 }),
    task('c3', 'Call plumber', { sortOrder: 2, isCompleted: true, completedAt: NOW.toISOString() }),
  ];

  it('the shortcuts sheet: Tab stays in, Enter completes no task behind it, Escape closes', async () => {
    const { page, errors } = await openBoard({ tasks });
    const first = card(page, 'Call dentist');
    await first.waitFor();
    // The user clicks the first card (which takes the focus), then opens the sheet.
    const box = await first.boundingBox();
    await page.mouse.click(box.x + 6, box.y + 6);
    await page.waitForFunction(
      () => /** @type {HTMLElement | null} */ (document.activeElement)?.dataset?.taskId === 'a1',
    );
    await page.keyboard.press('Control+/');
    await sheet(page).waitFor();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    // Enter either pressed something of the sheet's (it closes) or completed a task behind it.
    await page.waitForFunction(
      () =>
        !document.querySelector('.shortcuts-sheet') ||
        window.__QUORVEL_TASK_STORE__.currentTasks().some((t) => t.id === 'a1' && t.isCompleted),
    );
    assert.deepEqual(
      (await storedTasks(page)).map((t) => [t.id, t.isCompleted]),
      [
        ['a1', false],
        ['b2', false],
        ['c3', true],
      ],
      'a key in the sheet reached a task behind it',
    );
    // The Tab went to the sheet's own "Close", and Enter pressed it.
    await sheet(page).waitFor({ state: 'detached' });

    await page.keyboard.press('Control+/');
    await sheet(page).waitFor();
    await waitForFocusInside(page, '.shortcuts-sheet');
    await assertTabStaysInside(page, '.shortcuts-sheet');
    // The page behind hears none of the keys: no palette, no composer.
    await page.keyboard.press('Control+k');
    await page.keyboard.press('n');
    assert.equal(await palette(page).count(), 0);
    assert.equal(await focusInside(page, '.shortcuts-sheet'), true);
    await page.keyboard.press('Escape');
    await sheet(page).waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a press behind the sheet lands on its backdrop, not on the task there', async () => {
    const { page } = await openBoard({ tasks });
    await card(page, 'Call dentist').waitFor();
    const checkbox = await centre(card(page, 'Call dentist').locator('.task-card__checkbox'));
    await page.mouse.click(200, 80);
    await page.keyboard.press('Control+/');
    await sheet(page).waitFor();
    await page.mouse.click(checkbox.x, checkbox.y);
    await sheet(page).waitFor({ state: 'detached' });
    assert.equal((await storedTasks(page)).find((t) => t.id === 'a1').isCompleted, false);
    await page.close();
  });

  // Each dialog from the control a user opens it with: the focus moves in, Tab and Shift+Tab stay
  // inside, Escape does the dialog's close, and the focus goes back to that control.
  const dialogs = [
    {
      name: 'settings',
      root: '.settings-layer',
      opener: (page) => page.getByRole('button', { name: 'Open settings' }),
      focused: '.settings__close',
    },
    {
      name: 'sign-in',
      root: '.sign-in-modal',
      opener: (page) => page.locator('[data-onboarding="auth"]'),
    },
    {
      name: 'history',
      root: '.history-overlay',
      opener: (page) => page.getByRole('button', { name: 'View older history' }),
    },
    {
      name: 'palette',
      root: '.command-palette',
      opener: (page) => card(page, 'Buy oat milk'),
      // A press on the card's edge gives it the focus; the keys open the palette from there.
      open: async (page, opener) => {
        const box = await opener.boundingBox();
        await page.mouse.click(box.x + box.width - 6, box.y + box.height - 4);
        await page.waitForFunction(
          () =>
            /** @type {HTMLElement | null} */ (document.activeElement)?.dataset?.taskId === 'b2',
        );
        await page.keyboard.press('Control+k');
      },
      focused: '.command-palette__input',
    },
  ];

  for (const dialog of dialogs) {
    it(`${dialog.name}: the focus moves in, stays in, and comes back on Escape`, async () => {
      const { page, errors } = await openBoard({ tasks });
      await card(page, 'Call dentist').waitFor();
      const opener = dialog.opener(page);
      if (dialog.open) await dialog.open(page, opener);
      else await opener.click();
      await page.locator(dialog.root).waitFor();
      await waitForFocusInside(page, dialog.root);
      if (dialog.focused) {
        await page.waitForFunction((css) => document.activeElement?.matches(css), dialog.focused);
      }
      await assertTabStaysInside(page, dialog.root);
      await page.keyboard.press('Escape');
      await page.locator(dialog.root).waitFor({ state: 'detached' });
      const back = await opener.evaluate((el) => el === document.activeElement);
      assert.ok(back, `the focus went to ${await focusedElement(page)}, not back to its opener`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('a dialog over the settings hands the focus back to the settings, then to the title bar', async () => {
    const { page } = await openBoard({ tasks });
    await page.getByRole('button', { name: 'Open settings' }).click();
    await waitForFocusInside(page, '.settings-layer');
    const view = page.getByRole('button', { name: 'View shortcuts' });
    await view.scrollIntoViewIfNeeded();
    await view.click();
    await sheet(page).waitFor();
    await waitForFocusInside(page, '.shortcuts-sheet');
    await assertTabStaysInside(page, '.shortcuts-sheet', 3);
    await page.keyboard.press('Escape');
    await sheet(page).waitFor({ state: 'detached' });
    assert.equal(await view.evaluate((el) => el === document.activeElement), true);

    // "Clear All Tasks" asks inside the settings: the focus moves to "Cancel", and "Cancel"
    // gives it back.
    const clear = page.getByRole('button', { name: 'Clear All Tasks' });
    await clear.scrollIntoViewIfNeeded();
    await clear.click();
    const confirm = page.getByRole('alertdialog', { name: 'Clear all tasks?' });
    await confirm.waitFor();
    await page.waitForFunction(() => document.activeElement?.textContent?.trim() === 'Cancel');
    await assertTabStaysInside(page, '.settings-layer', 3);
    await confirm.getByRole('button', { name: 'Cancel' }).focus();
    await page.keyboard.press('Enter');
    await confirm.waitFor({ state: 'detached' });
    assert.equal(await page.locator('.settings').count(), 1, 'Cancel closed the settings too');
    assert.equal(await clear.evaluate((el) => el === document.activeElement), true);
    assert.equal((await storedTasks(page)).length, 3);

    await page.keyboard.press('Escape');
    await page.locator('.settings').waitFor({ state: 'detached' });
    assert.equal(
      await page
        .getByRole('button', { name: 'Open settings' })
        .evaluate((el) => el === document.activeElement),
      true,
    );
    await page.close();
  });

  it('the offline notice: the focus moves in and stays; Escape dismisses it for a day', async () => {
    const { page } = await openBoard({ storage: { [STATUS_KEY]: 'skipped' } });
    await notice(page).waitFor();
    await waitForFocusInside(page, '.offline-notice-layer');
    await assertTabStaysInside(page, '.offline-notice-layer', 3);
    await page.keyboard.press('Escape');
    await notice(page).waitFor({ state: 'detached' });
    await assertSnoozedFor(page, DAY_MS);
    await page.close();
  });
});

describe('first start', () => {
  it('the welcome keeps the focus after the page has started, and Escape skips it', async () => {
    const { page, errors } = await openBoard({ storage: {} });
    await welcome(page).waitFor();
    // The router has started (it takes over scrolling last), and a few frames have passed.
    await page.waitForFunction(() => history.scrollRestoration === 'manual');
    await page.evaluate(
      () =>
        new Promise((done) =>
          requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100))),
        ),
    );
    assert.equal(
      await page.evaluate(() => document.activeElement?.matches('.welcome-overlay__card')),
      true,
      `the welcome lost the focus to ${await focusedElement(page)}`,
    );
    await assertTabStaysInside(page, '.welcome-overlay', 4);
    await page.keyboard.press('Escape');
    await welcome(page).waitFor({ state: 'detached' });
    assert.equal(await stored(page, STATUS_KEY), 'skipped');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('the window behind the welcome is blurred while it is open, and clear once it is skipped', async () => {
    const { page } = await openBoard({ storage: {} });
    await welcome(page).waitFor();
    const regions = ['.board__header', '.board__main', '.board__footer'];
    const filters = () =>
      page.evaluate(
        (selectors) =>
          selectors.map((selector) => getComputedStyle(document.querySelector(selector)).filter),
        regions,
      );
    assert.deepEqual(await filters(), ['blur(10px)', 'blur(10px)', 'blur(10px)']);
    await page.getByRole('button', { name: 'Skip for now' }).click();
    await welcome(page).waitFor({ state: 'detached' });
    // The blur clears with the tint's fade.
    await page.waitForFunction(
      (selectors) =>
        selectors.every(
          (selector) => getComputedStyle(document.querySelector(selector)).filter === 'none',
        ),
      regions,
    );
    await page.close();
  });

  it('the welcome card stands no higher than 92% of a short window, and scrolls within', async () => {
    const { page } = await openBoard({ storage: {} });
    await page.setViewportSize({ width: 400, height: 500 });
    await welcome(page).waitFor();
    const sizes = await page.evaluate(() => {
      const card = /** @type {HTMLElement} */ (document.querySelector('.welcome-overlay__card'));
      return {
        height: card.getBoundingClientRect().height,
        content: card.scrollHeight,
        window: window.innerHeight,
      };
    });
    const limit = 0.92 * sizes.window;
    assert.ok(sizes.content > limit, `the content (${sizes.content} px) fits without a limit`);
    assert.ok(Math.abs(sizes.height - limit) < 1, `card ${sizes.height} px, limit ${limit} px`);
    await page.close();
  });

  it('the offline notice waits for the welcome, covering none of its buttons', async () => {
    const { page } = await openBoard({ storage: {} });
    await welcome(page).waitFor();
    for (const name of ['Start with demo day', 'Load demo only', 'Skip for now']) {
      const button = page.getByRole('button', { name, exact: true });
      const hit = await page.evaluate(
        ({ x, y, name }) =>
          document.elementFromPoint(x, y)?.closest('button')?.textContent.trim() === name,
        { ...(await centre(button)), name },
      );
      assert.ok(hit, `"${name}" is covered`);
    }
    assert.equal(await notice(page).count(), 0);
    await page.getByRole('button', { name: 'Skip for now' }).click();
    await welcome(page).waitFor({ state: 'detached' });
    await notice(page).waitFor();
    await waitForFocusInside(page, '.offline-notice-layer');
    await page.close();
  });

  it('the offline notice waits for the tour the welcome starts, and comes when it ends', async () => {
    const { page } = await openBoard({ storage: {} });
    await page.getByRole('button', { name: 'Start with demo day' }).click();
    await coach(page, 'Capture your first task').waitFor();
    assert.equal(await focusedIsComposer(page), true);
    assert.equal(await notice(page).count(), 0);
    await page.getByRole('button', { name: 'Skip tour' }).click();
    await notice(page).waitFor();
    await page.close();
  });
});

describe('views', () => {
  it('the view is blurred while the scribble page sheet is open', async () => {
    const { page, errors } = await openBoard();
    await page.locator('[data-nav-tab="scribble"]').click();
    const view = page.locator('.board__view');
    await page.locator('.scribble__title-button').click();
    await page.getByRole('dialog', { name: 'Scribble pages' }).waitFor();
    await page.locator('.board__view.board__view--blurred').waitFor();
    assert.equal(await view.count(), 1);
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Scribble pages' }).waitFor({ state: 'detached' });
    await page.locator('.board__view--blurred').waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('window events', () => {
  it('toast, tab requests, settings and the drag state reach the board', async () => {
    const { page, errors } = await openBoard();
    const dispatch = (name, detail) =>
      page.evaluate(({ name, detail }) => window.dispatchEvent(new CustomEvent(name, { detail })), {
        name,
        detail,
      });

    await dispatch('quorvel-toast', { message: 'Hello from elsewhere' });
    await page.getByRole('status').filter({ hasText: 'Hello from elsewhere' }).waitFor();

    await dispatch('quorvel:request-tab', { tab: 'calendar' });
    await page.locator('[data-board-region][data-active-tab="calendar"]').waitFor();
    await dispatch('quorvel:request-tab', { tab: 'history' });
    await page.waitForTimeout(200);
    await page.locator('[data-board-region][data-active-tab="calendar"]').waitFor();
    await dispatch('quorvel:request-tab', { tab: 'tasks' });
    await composer(page).waitFor();

    const panel = page.locator('.settings');
    await dispatch('quorvel:open-settings');
    await panel.waitFor();
    await dispatch('quorvel:close-settings');
    await panel.waitFor({ state: 'detached' });

    await dispatch('quorvel-drag-state', { active: true, inkId: 'lagoon', origin: 'palette' });
    await page.locator('.app-shell.app-shell--ink-drag').waitFor();
    const accent = await page
      .locator('.app-shell')
      .evaluate((el) => el.style.getPropertyValue('--drag-accent'));
    assert.match(accent, /^#/);
    await dispatch('quorvel-drag-state', { active: false, inkId: null, origin: null });
    await page.locator('.app-shell:not(.app-shell--ink-drag)').waitFor();
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('tour', () => {
  it('runs from the welcome to "completed"', async () => {
    const { page, errors } = await openBoard({ storage: {} });
    await welcome(page).waitFor();
    assert.equal(await stored(page, STATUS_KEY), 'pending');
    await snap(page, 'board-welcome');
    await page.getByRole('button', { name: 'Start with demo day' }).click();
    await welcome(page).waitFor({ state: 'detached' });
    await card(page, 'Plan today in Quorvel').waitFor();
    await card(page, 'Weekly review (repeat)').waitFor();
    await toast(page, 'Demo day loaded. Edit or complete them to explore.');
    assert.equal(await stored(page, STATUS_KEY), 'in-progress');
    assert.equal(await stored(page, 'quorvel.demo_loaded'), '1');

    // Step 1: capture.
    await coach(page, 'Capture your first task').waitFor();
    assert.equal(await focusedIsComposer(page), true);
    await snap(page, 'board-tour-capture');
    await page.keyboard.type('Go for a walk at 7pm');
    await page.keyboard.press('Enter');
    await toast(page, 'Nice \u2014 first task captured.');

    // Step 2: ink onto a task, then onto the funnel.
    await coach(page, 'Drag Ink onto a task').waitFor();
    await pointerDrag(
      page,
      page.locator('[data-onboarding="ink-dot-primary"]'),
      // The time phrase starts at its digit: the "at" before it stays in the title.
      card(page, 'Go for a walk at'),
    );
    await coach(page, 'Filter with the funnel').waitFor();
    await pointerDrag(
      page,
      page.locator('[data-ink-id="ember"]'),
      page.locator('[data-onboarding="ink-filter"]'),
    );
    await toast(page, 'Nice \u2014 you\u2019ve learned the Ink workflow.');
    // The lesson over, the list and the funnel show every ink again.
    await card(page, 'Plan today in Quorvel').waitFor();
    await card(page, 'Weekly review (repeat)').waitFor();
    await page
      .locator('[data-onboarding="ink-filter"]:not(.ink-palette__funnel--active)')
      .waitFor();

    // Step 3: a scribble line promoted with Ctrl+Enter; back on Tasks, its card has the focus.
    await coach(page, 'Open Scribble').getByRole('button', { name: 'Open Scribble' }).click();
    await page.waitForFunction(() =>
      document.activeElement?.classList.contains('scribble__textarea'),
    );
    // Typed before any step is seen, and nothing more: with the caret on a stored line, the
    // selection is promotable, so the tour moves on by itself.
    await page.keyboard.type('Stretch for five minutes');
    await coach(page, 'Promote to Tasks').waitFor();
    await page.keyboard.press('Control+Enter');
    await toast(page, 'Nice \u2014 Scribble can become tasks instantly.');
    await page.waitForFunction(
      () =>
        document.activeElement?.matches('.task-card[data-task-id]') &&
        document.activeElement.textContent.includes('Stretch for five minutes'),
    );
    assert.equal(
      (await page.evaluate(() => window.__toasts)).includes('Task not visible in current view.'),
      false,
    );

    // Step 4: make it yours.
    await coach(page, 'Pin Quorvel (sticky mode)').waitFor();
    await coach(page, 'Pin Quorvel (sticky mode)').getByRole('button', { name: 'Next' }).click();
    await coach(page, 'Optional: Sign in for sync')
      .getByRole('button', { name: 'Sign in' })
      .click();
    await page.getByRole('dialog', { name: 'Sign in' }).waitFor();
    await coach(page, 'Open Settings').getByRole('button', { name: 'Open Settings' }).click();
    // The sign-in dialog closes with it: nothing lies over the theme pills the next step shows.
    await page.getByRole('dialog', { name: 'Sign in' }).waitFor({ state: 'detached' });
    const pills = page.locator('[data-onboarding="settings-theme"]');
    await coach(page, 'Pick a theme').waitFor();
    const covered = await page.evaluate(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest('.sign-in-modal') !== null,
      await centre(pills),
    );
    assert.equal(covered, false, 'the sign-in dialog lies over the theme pills');
    await coach(page, 'Pick a theme').getByRole('button', { name: 'Next' }).click();
    await page.getByRole('dialog', { name: 'Sign in' }).waitFor({ state: 'detached' });
    await page.locator('.settings').waitFor({ state: 'detached' });

    // Step 5: the calendar; leaving it finishes the tour.
    await coach(page, 'Plan by date').waitFor();
    await snap(page, 'board-tour-calendar');
    await page.locator('[data-nav-tab="tasks"]').click();
    await toast(page, 'Nice \u2014 you\u2019ve learned the planning loop.');
    assert.equal(await stored(page, STATUS_KEY), 'completed');
    await page.waitForTimeout(300);
    assert.equal(await page.locator('.coach').count(), 0);

    // A restart asks nothing and keeps the demo day single.
    await page.reload();
    await composer(page).waitFor();
    await page.waitForTimeout(300);
    assert.equal(await welcome(page).count(), 0);
    assert.equal(await card(page, 'Plan today in Quorvel').count(), 1);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('"Skip tour" ends it, and a restart mid-tour resumes at step 1', async () => {
    const { page } = await openBoard({
      storage: { [SNOOZE_KEY]: String(NOW.getTime() + DAY_MS) },
    });
    await page.getByRole('button', { name: 'Load demo only' }).click();
    await page.getByRole('button', { name: 'Demo day ready' }).waitFor();
    await page.getByRole('button', { name: 'Start quick tour' }).click();
    await coach(page, 'Capture your first task').waitFor();

    await page.reload();
    await coach(page, 'Capture your first task').waitFor();
    assert.equal(await welcome(page).count(), 0);
    await page.waitForFunction(() => document.activeElement?.matches('.add-task-input__field'));
    assert.equal(await card(page, 'Plan today in Quorvel').count(), 1);

    await page.getByRole('button', { name: 'Skip tour' }).click();
    await toast(page, 'Tour skipped. You can restart it from Settings.');
    assert.equal(await stored(page, STATUS_KEY), 'skipped');
    await coach(page, 'Capture your first task').waitFor({ state: 'detached' });
    await page.close();
  });

  it('"Open tour" brings the welcome over the open settings; Escape and "Skip for now" go back to them', async () => {
    const { page, errors } = await openBoard();
    await page.getByRole('button', { name: 'Open settings' }).click();
    await waitForFocusInside(page, '.settings-layer');
    const openTour = page.getByRole('button', { name: 'Open tour' });
    await openTour.scrollIntoViewIfNeeded();
    for (const answer of ['Escape', 'Skip for now']) {
      await openTour.click();
      await welcome(page).waitFor();
      assert.equal(await stored(page, STATUS_KEY), 'pending');
      assert.equal(await page.locator('.settings').count(), 1, 'the settings closed');
      await waitForFocusInside(page, '.welcome-overlay');
      await assertTabStaysInside(page, '.welcome-overlay', 4);
      // The welcome lies over the panel: its middle is the welcome's.
      const over = await page.evaluate(() => {
        const { innerWidth: w, innerHeight: h } = window;
        return document.elementFromPoint(w / 2, h / 2)?.closest('.welcome-overlay') !== null;
      });
      assert.ok(over, 'the welcome is under the settings');
      if (answer === 'Escape') await page.keyboard.press('Escape');
      else await page.getByRole('button', { name: answer }).click();
      await welcome(page).waitFor({ state: 'detached' });
      assert.equal(await stored(page, STATUS_KEY), 'skipped');
      assert.equal(await page.locator('.settings').count(), 1, `${answer} closed the settings`);
      assert.equal(
        await openTour.evaluate((el) => el === document.activeElement),
        true,
        `after ${answer} the focus went to ${await focusedElement(page)}`,
      );
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('the tour started from the settings closes them: nothing covers the composer', async () => {
    const { page, errors } = await openBoard();
    await page.getByRole('button', { name: 'Open settings' }).click();
    await page.getByRole('button', { name: 'Open tour' }).click();
    await welcome(page).waitFor();
    await page.getByRole('button', { name: 'Start with demo day' }).click();
    await page.locator('.settings').waitFor({ state: 'detached' });
    // The first coach mark points at the composer, which nothing covers now.
    await coach(page, 'Capture your first task').waitFor();
    await page.waitForFunction(() => document.activeElement?.matches('.add-task-input__field'));
    const target = await centre(composer(page));
    const hit = await page.evaluate(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest('.add-task-input') !== null,
      target,
    );
    assert.ok(hit, 'the composer is covered');
    assert.deepEqual(errors, []);
    await page.close();
  });
});

/** The box of the coach bubble titled `title` once it holds still (it follows the page). */
async function settledCoach(page, title) {
  const bubble = coach(page, title);
  await bubble.waitFor();
  let before = null;
  for (;;) {
    const box = await bubble.boundingBox();
    if (before && box && JSON.stringify(box) === JSON.stringify(before)) return box;
    before = box;
    await page.waitForTimeout(150);
  }
}

/**
 * Each of `targets` (selectors; the first match counts) is whole inside the window, apart from
 * the bubble, and its middle takes the pointer: nothing lies over it. A target given as
 * [selector, hit] is drawn under a transparent element inside `hit` that takes the pointer.
 */
async function assertClearOf(page, title, targets) {
  const bubble = await settledCoach(page, title);
  const { width, height } = page.viewportSize();
  for (const target of targets) {
    const [selector, hitSelector] = Array.isArray(target) ? target : [target, target];
    const box = await page.locator(selector).first().boundingBox();
    assert.ok(box, `${title}: ${selector} is not shown`);
    const where = `${title} at ${width}x${height}: ${selector} ${JSON.stringify(box)}`;
    assert.ok(
      box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
      `${where} is not in view`,
    );
    const apart =
      bubble.x + bubble.width <= box.x ||
      box.x + box.width <= bubble.x ||
      bubble.y + bubble.height <= box.y ||
      box.y + box.height <= bubble.y;
    assert.ok(apart, `${where} lies under the bubble ${JSON.stringify(bubble)}`);
    const hit = await page.evaluate(
      ({ selector, x, y }) => document.elementFromPoint(x, y)?.closest(selector) !== null,
      { selector: hitSelector, x: box.x + box.width / 2, y: box.y + box.height / 2 },
    );
    assert.ok(hit, `${where} is covered`);
  }
}

/** Clicks the middle of the first match of `selector` with the mouse, as a user aims. */
async function clickMiddle(page, selector) {
  const { x, y } = await centre(page.locator(selector).first());
  await page.mouse.click(x, y);
}

describe('coach marks leave what they point at clear', () => {
  for (const [width, height] of [
    [400, 600],
    [400, 530],
    [520, 680],
    [700, 900],
  ]) {
    it(`at ${width} by ${height}`, async () => {
      // Errands due earlier today fill the list: the card captured later lands below the fold.
      const errands = Array.from({ length: 6 }, (_, index) =>
        task(`errand-${index}`, `Earlier errand ${index + 1}`, {
          dueDate: '2026-03-04T08:00:00.000Z',
        }),
      );
      const { page, errors } = await openBoard({
        storage: { [SNOOZE_KEY]: ANSWERED[SNOOZE_KEY] },
        tasks: errands,
      });
      await page.setViewportSize({ width, height });
      await page.getByRole('button', { name: 'Start with demo day' }).click();
      await coach(page, 'Capture your first task').waitFor();
      await page.waitForFunction(() => document.activeElement?.matches('.add-task-input__field'));

      // The "#" menu opens over the list, under where the bubble first stood.
      await page.keyboard.type('Go for a walk at 7pm #');
      await page.locator('.add-task-input__menu').waitFor();
      await assertClearOf(page, 'Capture your first task', [
        '[data-onboarding="add-task-input"]',
        '.add-task-input__menu',
      ]);
      await page.keyboard.press('Escape');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Enter');

      // The new card is where the first ink goes.
      const newId = await card(page, 'Go for a walk at').getAttribute('data-task-id');
      const newCard = `.task-card[data-task-id="${newId}"]`;
      await assertClearOf(page, 'Drag Ink onto a task', [
        '[data-onboarding="ink-dot-primary"]',
        newCard,
      ]);
      await pointerDrag(
        page,
        page.locator('[data-onboarding="ink-dot-primary"]'),
        page.locator(newCard),
      );
      await assertClearOf(page, 'Filter with the funnel', [
        '[data-onboarding="ink-filter"]',
        '[data-ink-id="ember"]',
      ]);
      await pointerDrag(
        page,
        page.locator('[data-ink-id="ember"]'),
        page.locator('[data-onboarding="ink-filter"]'),
      );

      await clickMiddle(page, '.coach__primary');
      await page.waitForFunction(() =>
        document.activeElement?.classList.contains('scribble__textarea'),
      );
      // A page long enough to fill the editor: the line typed last is at its foot.
      for (let line = 1; line <= 14; line += 1) {
        await page.keyboard.type(`Note line ${line}`);
        await page.keyboard.press('Enter');
      }
      await page.keyboard.type('Stretch for five minutes');
      // The button is pressed by the pointer: nothing may lie over it.
      await assertClearOf(page, 'Promote to Tasks', [
        '[data-onboarding="scribble-promote"]',
        // The line typed, marked under the text area that takes the pointer over it.
        ['.scribble__coach-focus', '.scribble__text-wrapper'],
      ]);
      await clickMiddle(page, '[data-onboarding="scribble-promote"]');
      await toast(page, 'Nice \u2014 Scribble can become tasks instantly.');

      await coach(page, 'Pin Quorvel (sticky mode)').getByRole('button', { name: 'Next' }).click();
      await coach(page, 'Optional: Sign in for sync')
        .getByRole('button', { name: 'Sign in' })
        .click();
      await coach(page, 'Open Settings').getByRole('button', { name: 'Open Settings' }).click();
      await assertClearOf(page, 'Pick a theme', ['[data-onboarding="settings-theme"]']);
      await clickMiddle(page, 'label.radio-pill:has(input[value="paper"])');
      await page.waitForFunction(() => document.documentElement.dataset.theme === 'paper');
      await coach(page, 'Pick a theme').getByRole('button', { name: 'Next' }).click();

      await assertClearOf(page, 'Plan by date', [
        '[data-onboarding="tab-calendar"]',
        '.calendar-month__grid',
        '.calendar-agenda__add',
      ]);
      await clickMiddle(page, '.calendar-month__grid button');
      await toast(page, 'Nice \u2014 you\u2019ve learned the planning loop.');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe('fit in small windows', () => {
  it('the welcome card shows whole at the note size, 400 by 530', async () => {
    const { page } = await openBoard({ storage: { [SNOOZE_KEY]: ANSWERED[SNOOZE_KEY] } });
    await page.setViewportSize({ width: 400, height: 530 });
    await welcome(page).waitFor();
    await page.waitForTimeout(400);
    const { scroll, client } = await welcome(page).evaluate((card) => ({
      scroll: card.scrollHeight,
      client: card.clientHeight,
    }));
    assert.ok(scroll <= client, `the card scrolls: ${scroll} > ${client}`);
    await page.close();
  });

  it('a long toast stays 16 pixels inside each side of the window, on one line', async () => {
    const { page } = await openBoard();
    const message = 'Could not reach the sync service; your changes stay on this device for now.';
    await page.evaluate(
      (message) => window.dispatchEvent(new CustomEvent('quorvel-toast', { detail: { message } })),
      message,
    );
    const shown = page.getByRole('status').filter({ hasText: message });
    await shown.waitFor();
    await page.waitForTimeout(300);
    const box = await shown.boundingBox();
    assert.ok(box.x >= 16 - 0.5, `left edge at ${box.x}`);
    assert.ok(box.x + box.width <= 400 - 16 + 0.5, `right edge at ${box.x + box.width}`);
    assert.ok(box.height < 40, `toast ${box.height} px high`);
    await page.close();
  });
});

describe('demo events', () => {
  const runScript = (page, script) =>
    page.evaluate(
      (script) =>
        window.dispatchEvent(new CustomEvent('quorvel:run-script', { detail: { script } })),
      script,
    );
  const mine = [task('mine', 'My own task')];

  it('the release page runs a walkthrough with its cursor, then gives the tasks back', async () => {
    // The walkthrough paces itself by animation frames: the page keeps the real clock.
    const { page, errors } = await openBoard({ tasks: mine, clock: false });
    // Mounted from the start, unseen until a walkthrough shows it.
    await page.locator('.marketing-cursor').waitFor({ state: 'attached' });
    assert.equal(await page.locator('.marketing-cursor').isVisible(), false);
    await card(page, 'My own task').waitFor();
    await runScript(page, 'no-such-walkthrough');
    await runScript(page, 'add-task');
    await page.locator('.marketing-cursor.marketing-cursor--visible').waitFor();
    await card(page, 'Write weekly status email').waitFor();
    // "Monday" is read as the due day; the rest is the title.
    await page
      .locator('.task-card', {
        has: page.getByRole('heading', { name: /^Prepare presentation/ }),
      })
      .waitFor({ timeout: 15_000 });
    await snap(page, 'board-demo-add-task');
    await card(page, 'My own task').waitFor({ timeout: 15_000 });
    assert.equal(await card(page, 'Write weekly status email').count(), 0);
    await page
      .locator('.marketing-cursor.marketing-cursor--visible')
      .waitFor({ state: 'detached' });
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('quorvel:record-hero-demo')));
    await toast(page, 'Recording is available in the desktop app.');
    assert.deepEqual(errors, []);
    await page.close();
  });
});
