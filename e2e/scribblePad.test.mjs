// @ts-check
// The scribble pad in the real app: a line typed with WebDriver key actions becomes a task with
// Ctrl+Enter, and the line is still on the page after a restart.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import { answerFirstRun, invoke, makeHome, pollUntil, withApp } from './harness.mjs';

// Without a compositor the web view paints no frames, so animations never end: the user's GTK
// setting for fewer animations turns them off, as the page honours it.
function makeTestHome() {
  const home = makeHome();
  const folder = join(home.env.XDG_CONFIG_HOME, 'gtk-3.0');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'settings.ini'), '[Settings]\ngtk-enable-animations=0\n');
  return home;
}

function storedPageText(home) {
  const path = join(home.dataDir, 'scribble.json');
  if (!existsSync(path)) return null;
  const workspace = JSON.parse(JSON.parse(readFileSync(path, 'utf8')).content);
  const page = workspace.pages.find((p) => p.id === workspace.activePageId) ?? workspace.pages[0];
  return page.document.lines.map((l) => l.text).join('\n');
}

async function openPad(driver) {
  await answerFirstRun(driver);
  const tab = await driver.wait(until.elementLocated(By.css('[data-nav-tab="scribble"]')), 10000);
  await tab.click();
  const field = await driver.wait(until.elementLocated(By.css('.scribble__textarea')), 10000);
  await field.click();
  await driver.wait(
    () =>
      driver.executeScript(
        'return document.activeElement?.classList.contains("scribble__textarea")',
      ),
    5000,
    'the pad did not take the focus',
  );
  return field;
}

test('a typed line becomes a task with Ctrl+Enter and stays on the page after a restart', async () => {
  const home = makeTestHome();
  const line = 'Water the ferns tomorrow at 9am';
  try {
    await withApp(home, async (driver) => {
      const field = await openPad(driver);
      await driver.actions().sendKeys(line).perform();
      assert.equal(await field.getAttribute('value'), line);
      await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
      await driver.wait(
        () =>
          driver.executeScript(
            `return [...document.querySelectorAll('.toast')].some((t) => t.textContent.includes('Task made from scribble'));`,
          ),
        5000,
        'no toast for the new task',
      );
      const tasks = await invoke(driver, 'get_tasks');
      assert.ok(tasks.ok, tasks.error);
      assert.equal(tasks.value.length, 1);
      assert.match(tasks.value[0].title, /^Water the ferns/);
      assert.ok(tasks.value[0].due_date, 'the date phrase gave a due date');
      assert.equal(await field.getAttribute('value'), line, 'the line stays on the page');
      assert.ok(
        await pollUntil(() => storedPageText(home) === line, 5000),
        `scribble.json holds ${JSON.stringify(storedPageText(home))}`,
      );
    });

    await withApp(home, async (driver) => {
      const field = await openPad(driver);
      await driver.wait(
        async () => (await field.getAttribute('value')) === line,
        5000,
        'the line was not on the page after the restart',
      );
    });
  } finally {
    home.remove();
  }
});
