// @ts-check
// Quick capture in the real app: the system-wide shortcut, typed with the real keyboard.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { answerFirstRun, invoke, makeHome, pollUntil, withApp } from './harness.mjs';

const key = (...keys) => execFileSync('xdotool', ['key', ...keys]);
const type = (text) => execFileSync('xdotool', ['type', '--delay', '20', text]);

async function openCapture(driver) {
  // The welcome dialog and the offline notice hold captures back until answered.
  await answerFirstRun(driver);
  // The page listens once its board has mounted; press until the dialog shows.
  const opened = await pollUntil(async () => {
    key('ctrl+shift+space');
    return driver.executeScript(
      `return new Promise((done) => setTimeout(() => done(
         document.querySelector('[role="dialog"][aria-label="Quick capture"]') !== null), 300));`,
    );
  }, 15000);
  assert.ok(opened, 'the shortcut never opened the capture dialog');
  await driver.wait(
    () =>
      driver.executeScript(
        `const field = document.activeElement;
         return field?.tagName === 'TEXTAREA' && field.placeholder === 'Capture a task…';`,
      ),
    5000,
    'the capture field did not get the focus',
  );
}

async function waitForToast(driver, message) {
  await driver.wait(
    () =>
      driver.executeScript(
        `return [...document.querySelectorAll('.toast')].some((t) => t.textContent.includes(arguments[0]));`,
        message,
      ),
    5000,
    `no toast "${message}"`,
  );
}

async function dialogGone(driver) {
  await driver.wait(
    () =>
      driver.executeScript(
        'return document.querySelector(\'[role="dialog"][aria-label="Quick capture"]\') === null',
      ),
    5000,
    'the capture dialog stayed open',
  );
}

function storedInbox(home) {
  const file = JSON.parse(readFileSync(join(home.dataDir, 'scribble.json'), 'utf8'));
  const workspace = JSON.parse(file.content);
  return workspace.pages.find((page) => page.id === 'inbox').document.lines.map((l) => l.text);
}

test('the shortcut captures a task and a scribble line that survives a restart', async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      await openCapture(driver);
      type('Water the ferns');
      key('Return');
      await waitForToast(driver, 'Added task');
      await dialogGone(driver);
      const tasks = await invoke(driver, 'get_tasks');
      assert.ok(tasks.ok, tasks.error);
      assert.deepEqual(
        tasks.value.map((t) => t.title),
        ['Water the ferns'],
      );

      await openCapture(driver);
      type('Call the plumber');
      key('ctrl+Return');
      await waitForToast(driver, 'Captured to Scribble');
      await dialogGone(driver);
      assert.ok(
        await pollUntil(
          () =>
            existsSync(join(home.dataDir, 'scribble.json')) &&
            storedInbox(home)[0] === 'Call the plumber',
          5000,
        ),
        'scribble.json never held the line',
      );
    });

    assert.equal(storedInbox(home)[0], 'Call the plumber');
    await withApp(home, async (driver) => {
      await answerFirstRun(driver);
      const tab = await driver.wait(
        until.elementLocated(By.css('[data-nav-tab="scribble"]')),
        10000,
      );
      await driver.actions().move({ origin: tab }).perform();
      const row = await driver.wait(until.elementLocated(By.css('.scribble-peek__row')), 5000);
      assert.equal((await row.getAttribute('textContent')).trim(), 'Call the plumber');
    });
  } finally {
    home.remove();
  }
});

test('a scribble.json that cannot be read stays as it is while captures work in memory', async () => {
  const home = makeHome();
  try {
    mkdirSync(home.dataDir, { recursive: true });
    const corrupt = Buffer.from('{"content": "half a file', 'utf8');
    writeFileSync(join(home.dataDir, 'scribble.json'), corrupt);
    await withApp(home, async (driver) => {
      await driver.wait(
        () =>
          driver.executeScript(
            `return [...document.querySelectorAll('[role="alert"]')].some((n) => n.textContent.includes('Notes are not being saved'));`,
          ),
        10000,
        'no notice that notes are not saved',
      );
      await openCapture(driver);
      type('Kept in memory');
      key('ctrl+Return');
      await waitForToast(driver, 'Captured to Scribble');
      const peek = await driver.wait(until.elementLocated(By.css('.scribble-peek__row')), 5000);
      assert.equal((await peek.getAttribute('textContent')).trim(), 'Kept in memory');
    });
    assert.deepEqual(readFileSync(join(home.dataDir, 'scribble.json')), corrupt);
  } finally {
    home.remove();
  }
});
