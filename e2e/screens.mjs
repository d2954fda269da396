// @ts-check
// Screenshots of every view of the real window, for looking at by eye (run by hand, not a test):
//   xvfb-run -a dbus-run-session -- node e2e/screens.mjs [out-folder]
// QUORVEL_SCREENS_SIZES (e.g. "400x600,400x530") and QUORVEL_SCREENS_THEMES (e.g. "light,dark")
// narrow the run; QUORVEL_SCREENS_TOUR=0 leaves out the tour, walked at every size and theme.
// Data is typed in or made through the page's task store, as a user's would be.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { appPid, makeHome, startApp, waitForShell } from './harness.mjs';

const OUT = process.argv[2] ?? '/tmp/quorvel-screens';
const SIZES = (process.env.QUORVEL_SCREENS_SIZES ?? '400x600,400x530,520x680,700x900')
  .split(',')
  .map((size) => /** @type {[number, number]} */ (size.split('x').map(Number)));
const THEMES = (process.env.QUORVEL_SCREENS_THEMES ?? 'light,dark').split(',');
// Themes beyond the first two are taken at the first size only, on the main views.
const EXTRA_THEMES = (process.env.QUORVEL_SCREENS_EXTRA ?? 'fog,midnight,paper,sunrise')
  .split(',')
  .filter(Boolean);

const TOUR = process.env.QUORVEL_SCREENS_TOUR !== '0';
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
mkdirSync(OUT, { recursive: true });

async function shot(driver, name) {
  await pause(350);
  writeFileSync(join(OUT, `${name}.png`), await driver.takeScreenshot(), 'base64');
  console.log(name);
}

async function clickCss(driver, css, timeoutMs = 8000) {
  const element = await driver.wait(until.elementLocated(By.css(css)), timeoutMs);
  await driver.wait(until.elementIsVisible(element), timeoutMs);
  await element.click();
  return element;
}

const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)=${JSON.stringify(text)}]`);

async function escape(driver) {
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await pause(250);
}

async function gone(driver, css) {
  await driver.wait(
    async () => (await driver.findElements(By.css(css))).length === 0,
    5000,
    `${css} stayed`,
  );
}

async function firstRun(driver) {
  await driver.wait(
    () => driver.executeScript('return document.querySelector("[data-board-region]") !== null'),
    15000,
  );
  await driver.wait(
    () => driver.executeScript('return document.querySelector(".titlebar__pulse") === null'),
    15000,
  );
  await pause(800);
  await shot(driver, 'first-welcome');
  await driver.findElement(byText('button', 'Skip for now')).click();
  await pause(500);
  await shot(driver, 'first-offline-notice');
  await driver.findElement(byText('button', 'Keep working offline')).click();
  await pause(400);
}

async function seedTasks(driver) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const store = window.__QUORVEL_TASK_STORE__;
    const day = (offset, hour) => {
      const d = new Date(); d.setDate(d.getDate() + offset); d.setHours(hour, 30, 0, 0);
      return d.toISOString();
    };
    (async () => {
      await store.addTask('Renew the passport before the summer trip', { dueDate: day(-2, 9), ink: 'ember' });
      await store.addTask('Send invoice to Marta', { dueDate: day(-1, 17) });
      await store.addTask('Stand-up notes', { dueDate: day(0, 23), ink: 'lagoon', recurrence: 'weekdays' });
      await store.addTask('Dentist', { dueDate: day(1, 10), ink: 'violet' });
      await store.addTask('Plan the garden beds and order seeds for spring', { dueDate: day(6, 18), recurrence: 'weekly', ink: 'forest' });
      await store.addTask('Water the ferns', { ink: 'sunrise' });
      await store.addTask('Read chapter four');
      await store.addTask('Call grandma', { ink: 'sky' });
      const a = await store.addTask('Buy oat milk', { ink: 'coral' });
      const b = await store.addTask('Book train tickets', { dueDate: day(-3, 12) });
      const c = await store.addTask('Return library books');
      for (const t of [a, b, c]) await store.toggleComplete(t.id);
      done(true);
    })().catch((e) => done(String(e)));`);
}

async function typeScribble(driver) {
  await clickCss(driver, '[data-nav-tab="scribble"]');
  const field = await driver.wait(until.elementLocated(By.css('.scribble__textarea')), 8000);
  await field.click();
  const lines = [
    '# Weekly plan',
    '## Errands',
    '- Buy oat milk',
    '- Pick up the parcel from the post office on Main Street',
    'Ideas for the **garden** and _balcony_ ==soon==',
    '### Reading',
    '1. Chapter four',
    '',
    '| Item | Qty | Where |',
    '| --- | --- | --- |',
    '| Apples | 3 | Market |',
  ];
  for (const [index, line] of lines.entries()) {
    await driver.actions().sendKeys(line).perform();
    if (index < lines.length - 1) await driver.actions().sendKeys(Key.ENTER).perform();
    // Lists continue themselves: take the new bullet off before the next line.
    const value = await field.getAttribute('value');
    const last = value.split('\n').at(-1);
    if (index < lines.length - 1 && last !== '') {
      for (let i = 0; i < last.length; i += 1)
        await driver.actions().sendKeys(Key.BACK_SPACE).perform();
    }
  }
  console.log(JSON.stringify(await field.getAttribute('value')));
}

async function setSize(driver, [width, height]) {
  await driver.manage().window().setRect({ width, height });
  await pause(600);
}

async function setTheme(driver, theme) {
  await clickCss(driver, '[aria-label="Open settings"]');
  const pill = await driver.wait(
    until.elementLocated(By.xpath(`//label[.//input[@name="theme" and @value="${theme}"]]`)),
    5000,
  );
  await driver.executeScript('arguments[0].scrollIntoView({block: "center"})', pill);
  await pill.click();
  await clickCss(driver, '.settings__close');
  await gone(driver, '.settings');
  await driver.wait(
    () =>
      driver.executeScript('return document.documentElement.dataset.theme === arguments[0]', theme),
    3000,
  );
}

async function scrollView(driver, css, where) {
  await driver.executeScript(
    `const el = document.querySelector(arguments[0]); if (el) el.scrollTop = arguments[1] === 'end' ? el.scrollHeight : 0;`,
    css,
    where,
  );
}

async function tasksViews(driver, prefix, full) {
  await clickCss(driver, '[data-nav-tab="tasks"]');
  await driver.wait(until.elementLocated(By.css('.task-card')), 8000);
  await scrollView(driver, '.board__view', 'top');
  await shot(driver, `${prefix}-tasks`);
  await scrollView(driver, '.board__view', 'end');
  await shot(driver, `${prefix}-tasks-end`);
  await scrollView(driver, '.board__view', 'top');
  if (!full) return;

  const field = await clickCss(driver, 'input.add-task-input__field');
  await field.sendKeys('Buy flowers #');
  await driver.wait(until.elementLocated(By.css('.add-task-input__menu')), 5000);
  await shot(driver, `${prefix}-composer-ink-menu`);
  await field.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  await driver
    .findElement(By.css('.board__view'))
    .click()
    .catch(() => {});

  const dateButton = await driver.findElement(
    By.xpath(
      '(//article[contains(@class,"task-card")])[3]//*[@aria-label or @title][contains(@class,"date")]',
    ),
  );
  await dateButton.click();
  await pause(400);
  await shot(driver, `${prefix}-schedule-panel`);
  await escape(driver);

  await driver.executeScript(
    `window.dispatchEvent(new CustomEvent('quorvel-toast', { detail: { message: 'Task made from scribble' } }));
     window.dispatchEvent(new CustomEvent('quorvel-toast', { detail: { message: 'Could not reach the sync service. Your changes are kept on this device and will sync later.' } }));`,
  );
  await pause(150);
  await shot(driver, `${prefix}-toasts`);
}

// The card menu opened at the window's right edge and near its foot, and the schedule panel of
// the lowest card in view: each opens wholly inside the window.
async function edgeViews(driver, prefix) {
  await clickCss(driver, '[data-nav-tab="tasks"]');
  await driver.wait(until.elementLocated(By.css('.task-card')), 8000);
  await scrollView(driver, '.board__view', 'top');
  // A right click of the real pointer at the right end of a card's text (the driver's own right
  // click leaves its keyboard without Shift afterwards): on the first card, and on the last.
  const cards = await driver.findElements(By.css('.task-card__body'));
  const corners = [
    ['menu-right', cards[0], (box) => ({ x: box.right - 4, y: box.top + 8 })],
    ['menu-foot', cards.at(-1), (box) => ({ x: box.right - 12, y: box.bottom - 12 })],
  ];
  await scrollView(driver, '.board__view', 'end');
  for (const [name, card, pointIn] of corners) {
    await driver.executeScript('arguments[0].scrollIntoView({ block: "nearest" })', card);
    // Cards scrolled into view for the first time take their real height in the next frames.
    await driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1];' +
        'requestAnimationFrame(() => requestAnimationFrame(() => done()));',
    );
    await driver.executeScript('arguments[0].scrollIntoView({ block: "nearest" })', card);
    const box = await driver.executeScript('return arguments[0].getBoundingClientRect()', card);
    const origin = windowOrigin();
    const point = pointIn(box);
    execFileSync('xdotool', [
      'mousemove',
      '--sync',
      String(origin.x + Math.round(point.x)),
      String(origin.y + Math.round(point.y)),
      'click',
      '3',
    ]);
    await driver.wait(until.elementLocated(By.css('.context-menu')), 5000);
    await shot(driver, `${prefix}-${name}`);
    await clickCss(driver, '.context-backdrop');
    await gone(driver, '.context-menu');
  }
  await scrollView(driver, '.board__view', 'top');
  const lowest = await driver.executeScript(`
    const view = document.querySelector('.board__view').getBoundingClientRect();
    const rows = [...document.querySelectorAll('.task-card__date-row button')];
    return rows.filter((b) => b.getBoundingClientRect().bottom <= view.bottom).at(-1) ?? null;`);
  if (lowest) {
    await lowest.click();
    await driver.wait(until.elementLocated(By.css('.inline-schedule')), 5000);
    await shot(driver, `${prefix}-schedule-panel-lowest`);
    await escape(driver);
  }
  await scrollView(driver, '.board__view', 'top');
}

/** The app window's top-left corner on the X screen: its largest shown window. */
function windowOrigin() {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(appPid(home))], {
    encoding: 'utf8',
  })
    .trim()
    .split('\n')
    .filter(Boolean);
  const boxes = ids.flatMap((id) => {
    let shape;
    try {
      shape = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], {
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'ignore'],
      });
    } catch {
      return []; // a short-lived window (a menu, a drag image) went between the two calls
    }
    const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(shape)[1]);
    return [{ x: value('X'), y: value('Y'), area: value('WIDTH') * value('HEIGHT') }];
  });
  return boxes.reduce((a, b) => (a.area >= b.area ? a : b));
}

async function calendarViews(driver, prefix) {
  await clickCss(driver, '[data-nav-tab="calendar"]');
  await driver.wait(until.elementLocated(By.css('.calendar-month')), 8000);
  await scrollView(driver, '.board__view', 'top');
  await shot(driver, `${prefix}-calendar`);
  await scrollView(driver, '.board__view', 'end');
  await shot(driver, `${prefix}-calendar-end`);
}

async function scribbleViews(driver, prefix, full) {
  await clickCss(driver, '[data-nav-tab="scribble"]');
  const field = await driver.wait(until.elementLocated(By.css('.scribble__textarea')), 8000);
  await pause(300);
  await shot(driver, `${prefix}-scribble`);
  if (!full) return;
  // A plain line selected: the formatting pill shows.
  await driver.executeScript(
    `const f = arguments[0]; const at = f.value.indexOf('Ideas'); f.focus();
     f.setSelectionRange(at, at + 'Ideas for the'.length); f.dispatchEvent(new Event('select'));`,
    field,
  );
  await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ARROW_RIGHT).keyUp(Key.SHIFT).perform();
  await pause(300);
  await shot(driver, `${prefix}-scribble-pill`);
  await clickCss(driver, '.scribble__title-button');
  await pause(400);
  await shot(driver, `${prefix}-scribble-browser`);
  await escape(driver);
  await clickCss(driver, '[data-nav-tab="tasks"]');
}

async function settingsViews(driver, prefix) {
  await clickCss(driver, '[aria-label="Open settings"]');
  await driver.wait(until.elementLocated(By.css('.settings__body')), 5000);
  await pause(300);
  const steps = await driver.executeScript(
    `const b = document.querySelector('.settings__body'); return Math.ceil(b.scrollHeight / (b.clientHeight * 0.85));`,
  );
  for (let i = 0; i < steps; i += 1) {
    await driver.executeScript(
      `const b = document.querySelector('.settings__body'); b.scrollTop = arguments[0] * b.clientHeight * 0.85;`,
      i,
    );
    await shot(driver, `${prefix}-settings-${i}`);
  }
  await clickCss(driver, '.settings__close');
  await gone(driver, '.settings');
}

async function overlays(driver, prefix) {
  await driver
    .findElement(By.css('.board__main'))
    .click()
    .catch(() => {});
  await driver.executeScript('document.activeElement?.blur()');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('k').keyUp(Key.CONTROL).perform();
  await driver.wait(until.elementLocated(By.css('.command-palette__dialog')), 5000);
  await shot(driver, `${prefix}-palette`);
  await driver.actions().sendKeys('pl').perform();
  await shot(driver, `${prefix}-palette-search`);
  await escape(driver);
  await gone(driver, '.command-palette');

  await driver.executeScript('document.activeElement?.blur()');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('/').keyUp(Key.CONTROL).perform();
  await driver.wait(until.elementLocated(By.css('.shortcuts-sheet')), 5000);
  await shot(driver, `${prefix}-shortcuts`);
  await escape(driver);
  await gone(driver, '.shortcuts-sheet');

  // The completed history, from the end of the list.
  await clickCss(driver, '.task-list__history');
  await driver.wait(until.elementLocated(By.css('.history-panel')), 5000);
  await pause(300);
  await shot(driver, `${prefix}-history`);
  await escape(driver);
  await gone(driver, '.history-overlay');

  // The confirmation before all tasks are cleared, at the end of the settings' Data section.
  await clickCss(driver, '[aria-label="Open settings"]');
  const clear = await driver.wait(until.elementLocated(byText('button', 'Clear All Tasks')), 5000);
  await driver.executeScript('arguments[0].scrollIntoView({block: "center"})', clear);
  await clear.click();
  const confirm = await driver.wait(until.elementLocated(By.css('[role="alertdialog"]')), 5000);
  await driver.executeScript('arguments[0].scrollIntoView({block: "center"})', confirm);
  await pause(300);
  await shot(driver, `${prefix}-settings-clear-confirm`);
  await confirm.findElement(By.xpath('.//button[normalize-space(.)="Cancel"]')).click();
  await gone(driver, '[role="alertdialog"]');
  await escape(driver);
  await gone(driver, '.settings');

  // The capture dialog, from the system-wide shortcut.
  execFileSync('xdotool', ['key', 'ctrl+shift+space']);
  const captured = await driver
    .wait(until.elementLocated(By.css('.quick-capture-overlay')), 5000)
    .then(
      () => true,
      () => false,
    );
  if (captured) {
    await driver.actions().sendKeys('Water the ferns on Friday').perform();
    await shot(driver, `${prefix}-capture`);
    await escape(driver);
    await gone(driver, '.quick-capture-overlay');
  }

  const account = await driver.findElements(
    By.css('[aria-label="Sign in to enable sync"], [aria-label="Check sync status"]'),
  );
  if (account.length) {
    await account[0].click();
    await pause(500);
    await shot(driver, `${prefix}-sign-in`);
    await escape(driver);
  }

  const close = await driver.findElements(By.css('.settings__close'));
  if (close.length) await close[0].click().catch(() => {});
  await pause(300);
}

/** The centre of an element in the window, in whole pixels. */
async function pointAt(driver, element) {
  const [x, y] = await driver.executeScript(
    `const box = arguments[0].getBoundingClientRect();
     return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
    element,
  );
  return { x, y };
}

/** A press, a few moves past the drag distance and a release, with the places taken before. */
async function pointerDrag(driver, fromCss, toCss) {
  const start = await pointAt(driver, await driver.findElement(By.css(fromCss)));
  const end = await pointAt(driver, await driver.findElement(By.css(toCss)));
  const at = (point, dx = 0, dy = 0) => ({ origin: 'viewport', x: point.x + dx, y: point.y + dy });
  await driver
    .actions({ async: true })
    .move(at(start))
    .press()
    .move({ ...at(start, 4, 4), duration: 50 })
    .move({ ...at(start, 10, 10), duration: 50 })
    .move({ ...at(end), duration: 200 })
    .move({ ...at(end, 2, 1), duration: 50 })
    .release()
    .perform();
}

/** Waits for the coach step titled `title` and lets its bubble settle beside what it shows. */
async function coachStep(driver, title) {
  await driver.wait(
    until.elementLocated(By.css(`.coach[role="dialog"][aria-label=${JSON.stringify(title)}]`)),
    10000,
    `no coach step "${title}"`,
  );
  await pause(500);
}

async function coachButton(driver, label) {
  await driver
    .findElement(
      By.xpath(
        `//div[contains(@class,"coach")]//button[normalize-space(.)=${JSON.stringify(label)}]`,
      ),
    )
    .click();
}

let tourRuns = 0;

/** The whole tour from the settings panel's "Open tour", by keys and pointer, step by step. */
async function tourViews(driver, prefix) {
  await clickCss(driver, '[aria-label="Open settings"]');
  const restart = await driver.wait(until.elementLocated(byText('button', 'Open tour')), 5000);
  await driver.executeScript('arguments[0].scrollIntoView({block: "center"})', restart);
  await restart.click();
  await pause(900);
  await shot(driver, `${prefix}-tour-welcome`);
  const start = await driver.findElements(
    By.xpath(
      '//button[normalize-space(.)="Start with demo day" or normalize-space(.)="Start quick tour"]',
    ),
  );
  await start[0].click();

  await coachStep(driver, 'Capture your first task');
  await shot(driver, `${prefix}-tour-1-capture`);
  // A title of its own each time round, so the card to ink is this tour's.
  tourRuns += 1;
  // The time phrase starts at its digit: the "at" before it stays in the title.
  const walk = `Walk number ${'abcdefghijklmnop'[tourRuns]} at`;
  await driver.actions().sendKeys(`${walk} 7pm #`).perform();
  await driver.wait(until.elementLocated(By.css('.add-task-input__menu')), 5000);
  await pause(400);
  await shot(driver, `${prefix}-tour-1-ink-menu`);
  await driver.actions().sendKeys(Key.ESCAPE, Key.BACK_SPACE, Key.ENTER).perform();

  await coachStep(driver, 'Drag Ink onto a task');
  await shot(driver, `${prefix}-tour-2-ink`);
  const walkCard = await driver.findElement(
    By.xpath(
      `//article[contains(@class,"task-card")][.//h3[normalize-space(.)=${JSON.stringify(walk)}]]`,
    ),
  );
  const walkId = await walkCard.getAttribute('data-task-id');
  await pointerDrag(driver, '[data-onboarding="ink-dot-primary"]', `[data-task-id="${walkId}"]`);
  await coachStep(driver, 'Filter with the funnel');
  await shot(driver, `${prefix}-tour-2-filter`);
  await pointerDrag(driver, '[data-ink-id="ember"]', '[data-onboarding="ink-filter"]');

  await coachStep(driver, 'Open Scribble');
  await shot(driver, `${prefix}-tour-3-open-scribble`);
  await coachButton(driver, 'Open Scribble');
  await driver.wait(
    () =>
      driver.executeScript(
        "return document.activeElement?.classList.contains('scribble__textarea')",
      ),
    5000,
  );
  // A page written before holds text: the line goes after it.
  await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).perform();
  const written = await driver.executeScript("return document.activeElement.value !== ''");
  if (written) await driver.actions().sendKeys(Key.ENTER).perform();
  await driver.actions().sendKeys('Stretch for five minutes').perform();
  await coachStep(driver, 'Promote to Tasks');
  await shot(driver, `${prefix}-tour-3-promote`);
  await clickCss(driver, '[data-onboarding="scribble-promote"]');

  await coachStep(driver, 'Pin Quorvel (sticky mode)');
  await shot(driver, `${prefix}-tour-4-sticky`);
  await coachButton(driver, 'Next');
  await coachStep(driver, 'Optional: Sign in for sync');
  await shot(driver, `${prefix}-tour-4-auth`);
  await coachButton(driver, 'Sign in');
  await coachStep(driver, 'Open Settings');
  await shot(driver, `${prefix}-tour-4-settings`);
  await coachButton(driver, 'Open Settings');
  await coachStep(driver, 'Pick a theme');
  await shot(driver, `${prefix}-tour-4-theme`);
  await coachButton(driver, 'Next');

  await coachStep(driver, 'Plan by date');
  await shot(driver, `${prefix}-tour-5-calendar`);
  await clickCss(driver, '.calendar-month__grid button');
  await pause(400);
  await clickCss(driver, '[data-nav-tab="tasks"]');
  await pause(300);
}

const home = makeHome();
const { driver, stop } = await startApp(home);
try {
  await waitForShell(driver);
  // The first-run dialogs at the first size.
  await setSize(driver, SIZES[0]);
  await firstRun(driver);
  await driver.wait(
    () =>
      driver.executeScript(
        "return window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'ready'",
      ),
    10000,
  );
  await seedTasks(driver);
  await typeScribble(driver);
  await clickCss(driver, '[data-nav-tab="tasks"]');
  for (const size of SIZES) {
    await setSize(driver, size);
    for (const theme of THEMES) {
      await setTheme(driver, theme);
      const prefix = `${size.join('x')}-${theme}`;
      const full = size === SIZES[0];
      await tasksViews(driver, prefix, full);
      await edgeViews(driver, prefix);
      await calendarViews(driver, prefix);
      await scribbleViews(driver, prefix, full);
      await settingsViews(driver, prefix);
      if (full) await overlays(driver, prefix);
      if (TOUR) await tourViews(driver, prefix);
    }
  }
  await setSize(driver, SIZES[0]);
  for (const theme of EXTRA_THEMES) {
    await setTheme(driver, theme);
    const prefix = `${SIZES[0].join('x')}-${theme}`;
    await tasksViews(driver, prefix, false);
    await scribbleViews(driver, prefix, false);
    await settingsViews(driver, prefix);
  }
} catch (error) {
  await shot(driver, 'failure').catch(() => {});
  throw error;
} finally {
  await stop();
  home.remove();
}
