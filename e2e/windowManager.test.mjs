// @ts-check
// The borderless window under a real window manager, handled with the real X pointer: the title
// bar's own surface moves the window, and a double click there maximises and restores it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import {
  answerFirstRun,
  appWindow,
  invoke,
  makeHome,
  pollUntil,
  startWindowManager,
  stopProcess,
  withApp,
} from './harness.mjs';

/** Runs `body(driver, home)` on the app under a window manager started for it. */
async function underWindowManager(body) {
  const home = makeHome();
  const manager = await startWindowManager(home);
  try {
    await withApp(home, async (driver) => {
      await answerFirstRun(driver);
      await body(driver, home);
    });
  } finally {
    await stopProcess(manager);
    home.remove();
  }
}

/** A point of the title bar that moves the window (no tab, logo or button), in the page. */
async function titleBarSurface(driver) {
  const spot = await driver.executeScript(`
    const bar = document.querySelector('header.titlebar').getBoundingClientRect();
    const y = Math.round(bar.top + bar.height / 2);
    for (let x = Math.round(bar.right) - 1; x > bar.left; x -= 2) {
      const region = document.elementFromPoint(x, y)?.closest('[data-quorvel-drag-region]');
      if (region?.getAttribute('data-quorvel-drag-region') === 'true') return { x, y };
    }
    return null;`);
  assert.ok(spot, 'the title bar has no surface that moves the window');
  return spot;
}

const maximized = async (driver) => {
  const answer = await invoke(driver, 'plugin:window|is_maximized');
  assert.ok(answer.ok, answer.error);
  return answer.value;
};

const maximizeLabel = (driver) =>
  driver.executeScript(
    `return document.querySelector('button[aria-label="Restore window"], ' +
       'button[aria-label="Maximize window"]')?.getAttribute('aria-label') ?? null;`,
  );

/** Two presses of the primary button at a point of the page, as a hand double-clicks. */
function doubleClick(window, spot) {
  execFileSync('xdotool', [
    'mousemove',
    '--sync',
    String(window.x + spot.x),
    String(window.y + spot.y),
    'click',
    '--repeat',
    '2',
    '--delay',
    '80',
    '1',
  ]);
}

test('a double click on the title bar maximises the window, and another restores it', async () => {
  await underWindowManager(async (driver, home) => {
    assert.equal(await maximized(driver), false);
    const normal = appWindow(home);

    doubleClick(normal, await titleBarSurface(driver));
    assert.ok(await pollUntil(() => maximized(driver), 5000), 'the window was not maximised');
    const large = appWindow(home);
    assert.ok(large.width > normal.width && large.height > normal.height, JSON.stringify(large));
    await driver.wait(async () => (await maximizeLabel(driver)) === 'Restore window', 5000);

    doubleClick(large, await titleBarSurface(driver));
    assert.ok(
      await pollUntil(async () => !(await maximized(driver)), 5000),
      'the window was not restored',
    );
    await driver.wait(async () => (await maximizeLabel(driver)) === 'Maximize window', 5000);
    const restored = appWindow(home);
    assert.deepEqual([restored.width, restored.height], [normal.width, normal.height]);
  });
});

test('pressing on the title bar and moving the pointer moves the window', async () => {
  await underWindowManager(async (driver, home) => {
    const before = appWindow(home);
    const spot = await titleBarSurface(driver);
    const from = { x: before.x + spot.x, y: before.y + spot.y };
    const pointer = (x, y) =>
      execFileSync('xdotool', ['mousemove', '--sync', String(x), String(y)]);
    execFileSync('xdotool', [
      'mousemove',
      '--sync',
      String(from.x),
      String(from.y),
      'mousedown',
      '1',
    ]);
    try {
      // The move begins once the page has seen the pointer leave the press and asked for it
      // (later on a busy machine): keep the button down and the pointer moving until the window
      // follows.
      let step = 0;
      const follows = await pollUntil(() => {
        step += 1;
        pointer(from.x - 10 - (step % 2), from.y + 10);
        const now = appWindow(home);
        return now.x !== before.x || now.y !== before.y;
      }, 15000);
      assert.ok(follows, 'the window never followed the pointer');
      pointer(from.x - 60, from.y + 40);
      // From here on it follows the pointer one to one.
      const moved = await pollUntil(() => {
        const now = appWindow(home);
        return now.x <= before.x - 49 && now.y >= before.y + 29;
      }, 5000);
      assert.ok(moved, `from ${JSON.stringify(before)} to ${JSON.stringify(appWindow(home))}`);
    } finally {
      execFileSync('xdotool', ['mouseup', '1']);
    }
    const after = appWindow(home);
    assert.ok(after.x >= before.x - 60 && after.y <= before.y + 40, JSON.stringify(after));
    assert.equal(await maximized(driver), false);
  });
});
