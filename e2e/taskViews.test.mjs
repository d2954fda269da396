// @ts-check
// The task views in the real window: typing a task, its reminder pulse, ink drags by pointer
// inside the shell, and a reorder by the platform's drag and drop with the real X pointer.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { answerFirstRun, appPid, invoke, makeHome, pollUntil, withApp } from './harness.mjs';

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

const cardCount = (driver) =>
  driver.executeScript('return document.querySelectorAll("article.task-card").length');

/** Types a task into the composer and waits until its card is on screen. */
async function typeTask(driver, text) {
  const before = await cardCount(driver);
  const field = await driver.findElement(By.css('input.add-task-input__field'));
  await field.click();
  await field.sendKeys(text, Key.ENTER);
  await driver.wait(async () => (await field.getAttribute('value')) === '', 5000);
  await driver.wait(async () => (await cardCount(driver)) > before, 5000, `no card for ${text}`);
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

/** The centre of an element in the window, plus an offset, in whole pixels. */
async function pointAt(driver, element, dx = 0, dy = 0) {
  const [x, y] = await driver.executeScript(
    `const box = arguments[0].getBoundingClientRect();
     return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
    element,
  );
  return { x: x + dx, y: y + dy };
}

/**
 * Presses on `from`, moves past the drag distance and releases over `to`. The places are taken
 * before the press: a mark being dragged lets the pointer through, so the driver could not aim
 * at it once the drag has begun.
 */
async function pointerDrag(driver, from, to, toOffset = { x: 0, y: 0 }) {
  const start = await pointAt(driver, from);
  const end = await pointAt(driver, to, toOffset.x, toOffset.y);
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
      await pointerDrag(driver, await mark(), title, { x: 150, y: 0 });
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

/** The app window's top-left corner on the X screen. */
function windowOrigin(home) {
  const pid = appPid(home);
  assert.ok(pid, 'the app is not running');
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], {
    encoding: 'utf8',
  })
    .trim()
    .split('\n')
    .filter(Boolean);
  assert.ok(ids.length > 0, 'no visible window of the app');
  const shape = execFileSync('xdotool', ['getwindowgeometry', '--shell', ids[ids.length - 1]], {
    encoding: 'utf8',
  });
  const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(shape)[1]);
  return { x: value('X'), y: value('Y') };
}

/**
 * Presses, moves in small steps and releases the real pointer, as a hand on a mouse does;
 * `whileHeld` runs with the pointer still pressed over `to`.
 */
async function dragWithThePointer(from, to, whileHeld = async () => {}) {
  const steps = 12;
  const args = ['mousemove', '--sync', String(from.x), String(from.y), 'mousedown', '1'];
  for (let step = 1; step <= steps; step += 1) {
    const x = Math.round(from.x + ((to.x - from.x) * step) / steps);
    const y = Math.round(from.y + ((to.y - from.y) * step) / steps);
    args.push('sleep', '0.05', 'mousemove', String(x), String(y));
  }
  args.push('sleep', '0.2', 'mousemove', String(to.x), String(to.y + 1), 'sleep', '0.2');
  execFileSync('xdotool', args);
  try {
    await whileHeld();
  } finally {
    execFileSync('xdotool', ['mouseup', '1']);
  }
}

/** The X geometry of a window. */
function windowBox(id) {
  const shape = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
  const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(shape)[1]);
  return { id, x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

/**
 * The app's windows that show on the X screen besides its main window: a platform drag's
 * image is such a window, drawn opaque on a screen without a compositor.
 */
function otherWindowsOnScreen(home) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(appPid(home))], {
    encoding: 'utf8',
  })
    .trim()
    .split('\n')
    .filter(Boolean);
  const boxes = ids.map(windowBox);
  const main = boxes.reduce((a, b) => (a.width * a.height >= b.width * b.height ? a : b));
  const [width, height] = execFileSync('xdotool', ['getdisplaygeometry'], { encoding: 'utf8' })
    .trim()
    .split(/\s+/)
    .map(Number);
  return boxes.filter(
    (box) =>
      box !== main &&
      box.x < width &&
      box.y < height &&
      box.x + box.width > 0 &&
      box.y + box.height > 0,
  );
}

async function noDateTitles(driver) {
  return driver.executeScript(
    `return [...document.querySelectorAll('[data-section="no-date"] .task-card__title')]
       .map((title) => title.textContent.trim());`,
  );
}

test("a new user reorders undated tasks with the platform's drag and drop", async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      await waitForBoard(driver);
      for (const title of ['Water plants', 'Call the bank', 'Pack lunch']) {
        await typeTask(driver, title);
      }
      // The native store puts a new undated task first.
      await driver.wait(async () => (await noDateTitles(driver)).length === 3, 5000);
      assert.deepEqual(await noDateTitles(driver), ['Pack lunch', 'Call the bank', 'Water plants']);

      // Grab the last card by its empty date row and drop it on the first card.
      const origin = windowOrigin(home);
      const row = await driver
        .findElement(cardSelector('Water plants'))
        .findElement(By.css('.task-card__date-row'))
        .getRect();
      const target = await driver.findElement(cardSelector('Pack lunch')).getRect();
      await dragWithThePointer(
        { x: origin.x + Math.round(row.x + row.width - 6), y: origin.y + Math.round(row.y + 3) },
        {
          x: origin.x + Math.round(target.x + target.width / 2),
          y: origin.y + Math.round(target.y + target.height / 2) - 8,
        },
        async () => {
          // The drag is under way over the first card: its image is empty, nothing shows, and
          // the press that started it selected no text.
          await driver.wait(
            () =>
              driver.executeScript('return !!document.querySelector(".task-list__item--dragover")'),
            5000,
          );
          assert.deepEqual(otherWindowsOnScreen(home), []);
          assert.equal(await driver.executeScript('return String(getSelection())'), '');
        },
      );
      const moved = await pollUntil(
        async () => (await noDateTitles(driver)).join() === 'Water plants,Pack lunch,Call the bank',
        5000,
      );
      assert.ok(moved, `order after the drop: ${(await noDateTitles(driver)).join()}`);
      const stored = (await nativeTasks(driver)).map((task) => [task.title, task.sort_order]);
      assert.deepEqual(stored, [
        ['Water plants', 0],
        ['Pack lunch', 1],
        ['Call the bank', 2],
      ]);
    });
    await withApp(home, async (driver) => {
      await waitForBoard(driver);
      await driver.wait(async () => (await noDateTitles(driver)).length === 3, 5000);
      assert.deepEqual(await noDateTitles(driver), ['Water plants', 'Pack lunch', 'Call the bank']);
    });
  } finally {
    home.remove();
  }
});
