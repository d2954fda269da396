// The task views in the real window: typing a task, its reminder pulse, and ink drags by
// pointer inside the shell.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import {
  answerFirstRun,
  invoke,
  makeHome as makeBareHome,
  pollUntil,
  preferFewerAnimations,
  withApp,
} from './harness.mjs';

function makeHome() {
  const home = makeBareHome();
  preferFewerAnimations(home);
  return home;
}

async function waitForBoard(driver) {
  await answerFirstRun(driver);
  await driver.wait(async () => {
    const fields = await driver.findElements(By.css('input.add-task-input__field'));
    return fields.length === 1;
  }, 15000);
  await driver.wait(
    () =>
      driver.executeScript(
        "return window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'ready'",
      ),
    10000,
  );
}

async function typeTask(driver, text) {
  const field = await driver.findElement(By.css('input.add-task-input__field'));
  await field.click();
  await field.sendKeys(text, Key.ENTER);
  await driver.wait(async () => (await field.getAttribute('value')) === '', 5000);
}

function cardSelector(title) {
  return By.xpath(
    `//article[contains(@class,"task-card")][.//h3[normalize-space(.)=${JSON.stringify(title)}]]`,
  );
}

async function nativeTasks(driver) {
  const answer = await invoke(driver, 'get_tasks');
  assert.ok(answer.ok, answer.error);
  return answer.value;
}

async function pointerDrag(driver, from, to) {
  const actions = driver.actions({ async: true });
  await actions
    .move({ origin: from })
    .press()
    .move({ origin: from, x: 4, y: 4, duration: 50 })
    .move({ origin: from, x: 10, y: 10, duration: 50 })
    .move({ origin: to, duration: 200 })
    .move({ origin: to, x: 2, y: 1, duration: 50 })
    .release()
    .perform();
}

test('a task typed into the window lands in SQLite and survives a restart', async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      await waitForBoard(driver);
      await typeTask(driver, 'Buy oat milk #red tomorrow at 5pm');
      await driver.wait(
        async () => (await driver.findElements(cardSelector('Buy oat milk'))).length === 1,
        5000,
      );
      const [stored] = await nativeTasks(driver);
      assert.equal(stored.title, 'Buy oat milk');
      assert.equal(stored.ink, 'ember');
      assert.ok(stored.due_date ?? stored.dueDate);
    });
    await withApp(home, async (driver) => {
      await waitForBoard(driver);
      await driver.wait(
        async () => (await driver.findElements(cardSelector('Buy oat milk'))).length === 1,
        5000,
      );
      const meta = await driver.findElement(By.css('.task-card__meta-text')).getText();
      assert.match(meta, /^Tomorrow · /);
    });
  } finally {
    home.remove();
  }
});

test('a reminder pulses its card for about two seconds', async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      await waitForBoard(driver);
      const due = new Date(Date.now() + 2 * 60_000).toISOString();
      const id = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__QUORVEL_TASK_STORE__.addTask('Stretch break', { dueDate: arguments[0] })
           .then((task) => done(task.id), (error) => done(String(error)));`,
        due,
      );
      const card = await driver.wait(async () => {
        const found = await driver.findElements(By.css(`.task-card[data-task-id="${id}"]`));
        return found[0] ?? null;
      }, 5000);
      // The board checks every minute; ask now instead of waiting for the next round.
      await invoke(driver, 'check_due_tasks_command', { keepOverdueReminders: true });
      const pulsed = await pollUntil(
        async () => (await card.getAttribute('class')).includes('task-card--pulse'),
        70_000,
      );
      assert.ok(pulsed, 'the card never pulsed');
      const started = Date.now();
      const ended = await pollUntil(
        async () => !(await card.getAttribute('class')).includes('task-card--pulse'),
        5000,
      );
      assert.ok(ended, 'the pulse never ended');
      const lasted = Date.now() - started;
      assert.ok(lasted < 2600, `pulse lasted ${lasted} ms more`);
    });
  } finally {
    home.remove();
  }
});

test("a card's ink dragged by pointer inks, filters and is removed in empty space", async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      await waitForBoard(driver);
      await typeTask(driver, '#teal Source card');
      await typeTask(driver, 'Target card');
      const inks = async () =>
        Object.fromEntries(
          (await nativeTasks(driver)).map((task) => [task.title, task.ink ?? null]),
        );
      const mark = () =>
        driver
          .findElement(cardSelector('Source card'))
          .findElement(By.css('.task-card__ink-indicator'));

      // Onto another card: both carry the ink.
      await pointerDrag(
        driver,
        await mark(),
        await driver.findElement(cardSelector('Target card')),
      );
      assert.ok(
        await pollUntil(async () => (await inks())['Target card'] === 'lagoon', 5000),
        'target not inked',
      );
      assert.equal((await inks())['Source card'], 'lagoon');

      // Onto the funnel: the list is filtered by the ink, nothing loses it.
      await typeTask(driver, 'Plain card');
      await pointerDrag(
        driver,
        await mark(),
        await driver.findElement(By.css('[data-ink-target="palette-filter"]')),
      );
      assert.ok(
        await pollUntil(
          async () => (await driver.findElements(cardSelector('Plain card'))).length === 0,
          5000,
        ),
        'not filtered',
      );
      assert.equal((await inks())['Source card'], 'lagoon');
      await driver.findElement(By.css('[data-ink-target="palette-filter"]')).click();
      await driver.wait(
        async () => (await driver.findElements(cardSelector('Plain card'))).length === 1,
        5000,
      );

      // Into empty space: the ink comes off the source task.
      const title = await driver.findElement(By.css('.task-list__logbook'));
      const actions = driver.actions({ async: true });
      await actions
        .move({ origin: await mark() })
        .press()
        .move({ origin: await mark(), x: 12, y: 12, duration: 50 })
        .move({ origin: title, x: 150, y: 0, duration: 200 })
        .release()
        .perform();
      assert.ok(
        await pollUntil(async () => (await inks())['Source card'] === null, 5000),
        'ink not removed',
      );
      assert.equal((await inks())['Target card'], 'lagoon');
    });
  } finally {
    home.remove();
  }
});
