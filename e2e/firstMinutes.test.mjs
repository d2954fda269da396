// @ts-check
// A new user's first minutes in the real app, by WebDriver key and pointer actions only: the
// welcome and its demo day, a first task with a date, an ink, a completion, a scribble line made
// a task, a theme, the data folder; then a restart on the same home. And the first start by
// keys alone: the welcome holds the keyboard, the offline notice comes after it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import { invoke, makeHome, pollUntil, startFileManager, stopProcess, withApp } from './harness.mjs';

const FILE_MANAGER = process.env.QUORVEL_E2E_FILE_MANAGER;

const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)=${JSON.stringify(text)}]`);

function cardSelector(title) {
  return By.xpath(
    `//article[contains(@class,"task-card")][.//h3[normalize-space(.)=${JSON.stringify(title)}]]`,
  );
}

async function click(driver, locator, timeoutMs = 10000) {
  const element = await driver.wait(until.elementLocated(locator), timeoutMs);
  await driver.wait(until.elementIsVisible(element), timeoutMs);
  await element.click();
  return element;
}

/** Every toast the page shows, noted as it appears (they go by in under two seconds). */
async function noteToasts(driver) {
  await driver.executeScript(`
    window.__e2eToasts = window.__e2eToasts || [];
    window.addEventListener('quorvel-toast', (event) => window.__e2eToasts.push(event.detail?.message));`);
}

async function waitForToast(driver, message) {
  await driver.wait(
    () => driver.executeScript('return (window.__e2eToasts || []).includes(arguments[0])', message),
    10000,
    `no toast "${message}"`,
  );
}

async function pointerDrag(driver, from, to) {
  await driver
    .actions({ async: true })
    .move({ origin: from })
    .press()
    .move({ origin: from, x: 4, y: 4, duration: 50 })
    .move({ origin: from, x: 10, y: 10, duration: 50 })
    .move({ origin: to, duration: 200 })
    .move({ origin: to, x: 2, y: 1, duration: 50 })
    .release()
    .perform();
}

async function nativeTasks(driver) {
  const answer = await invoke(driver, 'get_tasks');
  assert.ok(answer.ok, answer.error);
  return answer.value;
}

const lines = (file) =>
  existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];

async function captureDialogCount(driver) {
  return driver.executeScript(
    'return document.querySelectorAll(\'[role="dialog"][aria-label="Quick capture"]\').length',
  );
}

/** Whether the focus is inside the element `css` finds. */
function focusInside(driver, css) {
  return driver.executeScript(
    'return document.querySelector(arguments[0])?.contains(document.activeElement) ?? false',
    css,
  );
}

async function press(driver, key) {
  await driver.actions().sendKeys(key).perform();
}

test('on a first start the welcome holds the keyboard, and the offline notice comes after it', async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      await driver.wait(until.elementLocated(By.css('.welcome-overlay__card')), 15000);
      // The page's router has started (it takes over scrolling last) and a few frames went by.
      await driver.wait(
        () => driver.executeScript("return history.scrollRestoration === 'manual'"),
        15000,
        'the router never started',
      );
      await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100)));`);
      assert.ok(
        await driver.executeScript(
          'return document.activeElement?.matches(".welcome-overlay__card") ?? false',
        ),
        'the welcome lost the focus',
      );
      assert.equal(
        (await driver.findElements(By.css('.offline-notice'))).length,
        0,
        'the offline notice came with the welcome',
      );
      for (const key of [Key.TAB, Key.TAB, Key.TAB, Key.TAB, Key.TAB]) {
        await press(driver, key);
        assert.ok(await focusInside(driver, '.welcome-overlay'), 'Tab left the welcome');
      }
      await press(driver, Key.ESCAPE);
      await driver.wait(
        async () => (await driver.findElements(By.css('.welcome-overlay'))).length === 0,
        5000,
        'Escape did not skip the welcome',
      );
      assert.equal(
        await driver.executeScript('return localStorage.getItem("quorvel.onboarding_v2_status")'),
        'skipped',
      );
      // Now the notice, which holds the keyboard in turn; Escape dismisses it.
      await driver.wait(until.elementLocated(By.css('.offline-notice')), 5000);
      await driver.wait(
        () => focusInside(driver, '.offline-notice-layer'),
        5000,
        'the notice did not take the focus',
      );
      await press(driver, Key.TAB);
      assert.ok(await focusInside(driver, '.offline-notice-layer'), 'Tab left the notice');
      await press(driver, Key.ESCAPE);
      await driver.wait(
        async () => (await driver.findElements(By.css('.offline-notice'))).length === 0,
        5000,
        'Escape did not dismiss the notice',
      );
    });
  } finally {
    home.remove();
  }
});

test(
  'a new user captures, inks, completes, scribbles and picks a theme, and it all comes back',
  {
    skip: FILE_MANAGER ? false : 'no stand-in file manager',
  },
  async () => {
    const home = makeHome();
    const shown = join(home.root, 'shown.log');
    const fileManager = await startFileManager(shown);
    try {
      await withApp(home, async (driver) => {
        await driver.wait(until.elementLocated(By.css('[data-board-region]')), 15000);
        await noteToasts(driver);

        // The welcome comes first; the offline notice waits until it and its tour are done.
        await driver.wait(
          until.elementLocated(byText('h2', 'Your thoughts, beautifully organized')),
          15000,
        );
        assert.equal(
          (await driver.findElements(byText('button', 'Keep working offline'))).length,
          0,
          'the offline notice came with the welcome',
        );
        await click(driver, byText('button', 'Start with demo day'));
        await driver.wait(until.elementLocated(cardSelector('Plan today in Quorvel')), 10000);
        await driver.wait(until.elementLocated(cardSelector('Weekly review (repeat)')), 5000);

        // The tour put the caret in the composer.
        await driver.wait(
          () =>
            driver.executeScript(
              'return document.activeElement?.classList.contains("add-task-input__field")',
            ),
          5000,
          'the composer did not take the focus',
        );
        await driver.actions().sendKeys('Call dentist tomorrow at 2pm', Key.ENTER).perform();
        const dentist = await driver.wait(until.elementLocated(cardSelector('Call dentist')), 5000);
        let said = '';
        const saysWhen = await pollUntil(async () => {
          said = await dentist.getText();
          // 14:00, as the page's locale writes it.
          return /Tomorrow \u00b7 (14:00|2:00\sPM)/.test(said);
        }, 5000);
        assert.ok(saysWhen, `the new card says ${JSON.stringify(said)}`);
        await waitForToast(driver, 'Nice \u2014 first task captured.');

        // The palette's first ink onto the new card.
        const firstInk = await driver.findElement(By.css('[data-onboarding="ink-dot-primary"]'));
        const inkId = await firstInk.getAttribute('data-ink-id');
        await pointerDrag(driver, firstInk, dentist);
        assert.ok(
          await pollUntil(
            async () =>
              (await nativeTasks(driver)).find((t) => t.title === 'Call dentist')?.ink === inkId,
            5000,
          ),
          `the card never took the ${inkId} ink`,
        );

        // Ticked, it moves to "Completed".
        await dentist.findElement(By.css('.task-card__checkbox')).click();
        const completedCard = By.xpath(
          `//article[contains(@class,"task-list__section")][@data-section="completed"]//h3[normalize-space(.)="Call dentist"]`,
        );
        await driver.wait(until.elementLocated(completedCard), 5000);

        // A scribble line becomes a task with Ctrl+Enter.
        await click(driver, By.css('[data-nav-tab="scribble"]'));
        const field = await driver.wait(until.elementLocated(By.css('.scribble__textarea')), 10000);
        await field.click();
        await driver.actions().sendKeys('Book flights next friday').perform();
        await driver
          .actions()
          .keyDown(Key.CONTROL)
          .sendKeys(Key.ENTER)
          .keyUp(Key.CONTROL)
          .perform();
        await waitForToast(driver, 'Task made from scribble');

        // Settings: the shortcut waits while they are open; "Paper"; the data folder.
        await click(driver, By.css('[data-onboarding="settings"]'));
        await driver.wait(until.elementLocated(By.css('.settings')), 5000);
        execFileSync('xdotool', ['key', 'ctrl+shift+space']);
        await driver.sleep(1000);
        assert.equal(await captureDialogCount(driver), 0, 'the shortcut opened a capture');
        await click(
          driver,
          By.xpath('//label[contains(@class,"radio-pill")][normalize-space(.)="Paper"]'),
        );
        await driver.wait(
          () => driver.executeScript('return document.documentElement.dataset.theme === "paper"'),
          5000,
          'the theme did not become paper',
        );
        // The folder opens in the file manager and its path shows in the row.
        await click(driver, byText('button', 'Open data folder'));
        const path = await driver.wait(
          until.elementLocated(By.css('[data-testid="data-folder-path"]')),
          5000,
        );
        assert.equal((await path.getText()).trim(), home.dataDir);
        assert.ok(
          await pollUntil(() => lines(shown).length > 0, 5000),
          'the file manager was never asked',
        );
        assert.deepEqual(lines(shown), [pathToFileURL(home.dataDir).href]);
        await click(driver, By.css('.settings [aria-label="Close settings panel"]:not([role])'));
        await driver.wait(
          async () => (await driver.findElements(By.css('.settings'))).length === 0,
          5000,
          'the settings stayed open',
        );
      });

      await withApp(home, async (driver) => {
        await driver.wait(until.elementLocated(cardSelector('Plan today in Quorvel')), 15000);
        await driver.sleep(500);
        assert.equal(
          (await driver.findElements(byText('h2', 'Your thoughts, beautifully organized'))).length,
          0,
          'the welcome came back',
        );
        assert.equal(
          await driver.executeScript('return document.documentElement.dataset.theme'),
          'paper',
        );
        const tasks = await nativeTasks(driver);
        const dentist = tasks.find((t) => t.title === 'Call dentist');
        assert.ok(dentist?.is_completed, 'the dentist task is no longer completed');
        assert.ok(dentist.ink, 'the dentist task lost its ink');
        const flights = tasks.find((t) => t.title.startsWith('Book flights'));
        assert.ok(flights?.due_date, 'the scribble task has no due date');
        // Every card shows its ink, state and date as stored.
        for (const task of tasks) {
          const card = await driver.findElement(By.css(`[data-task-id="${task.id}"]`));
          const classes = await card.getAttribute('class');
          assert.equal(
            await card.getAttribute('data-completed'),
            String(task.is_completed),
            task.title,
          );
          assert.equal(
            classes.includes('task-card--inked'),
            task.ink !== null,
            `${task.title} ink`,
          );
          assert.equal(
            await card.getAttribute('data-has-due-date'),
            String(task.due_date !== null),
            `${task.title} date`,
          );
        }
        await click(driver, By.css('[data-nav-tab="scribble"]'));
        const field = await driver.wait(until.elementLocated(By.css('.scribble__textarea')), 10000);
        await driver.wait(
          async () => (await field.getAttribute('value')).includes('Book flights next friday'),
          5000,
          'the scribble line is gone',
        );
      });
    } finally {
      await stopProcess(fileManager);
      home.remove();
    }
  },
);
