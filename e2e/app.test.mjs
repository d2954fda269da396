// @ts-check
// The real app, driven the way a user and the page drive it.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  appPid,
  argumentsOf,
  invoke,
  makeHome,
  pollUntil,
  record,
  startApp,
  waitForEvents,
  waitForShell,
  withApp,
} from './harness.mjs';

test('the window shows the embedded page and the bridge answers, rejects and refuses', async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      assert.equal(await driver.getCurrentUrl(), 'quorvel-app://localhost/');
      assert.equal(await driver.getTitle(), 'Quorvel');
      // The page's router found its route: the board, not the error page.
      await driver.wait(
        () => driver.executeScript('return document.querySelector("main, [data-board]") !== null'),
        5000,
      );
      const text = await driver.executeScript('return document.body.innerText');
      assert.doesNotMatch(text, /Not Found/);

      const size = await invoke(driver, 'plugin:window|inner_size');
      assert.deepEqual(size, { ok: true, value: { width: 400, height: 600 } });
      const title = await invoke(driver, 'plugin:window|title');
      assert.deepEqual(title, { ok: true, value: 'Quorvel' });
      const screen = await driver.executeScript('return [screen.width, screen.height]');
      const position = await invoke(driver, 'plugin:window|outer_position');
      assert.ok(position.ok, position.error);
      assert.ok(Math.abs(position.value.x - (screen[0] - 400) / 2) <= 1, JSON.stringify(position));
      assert.ok(Math.abs(position.value.y - (screen[1] - 600) / 2) <= 1, JSON.stringify(position));

      assert.deepEqual(await invoke(driver, 'plugin:window|is_decorated'), {
        ok: true,
        value: false,
      });
      // Never smaller than 400 x 400, however the page asks.
      await invoke(driver, 'plugin:window|set_size', { width: 300, height: 300 });
      await driver.wait(async () => {
        const now = await invoke(driver, 'plugin:window|inner_size');
        return now.value.width === 400 && now.value.height === 400;
      }, 3000);

      assert.deepEqual(await invoke(driver, 'get_tasks'), { ok: true, value: [] });
      // Arguments reach the command as the page wrote them, even text that looks like a channel.
      const lookalike = await invoke(driver, 'create_task_command', { title: '__CHANNEL__:5' });
      assert.ok(lookalike.ok, lookalike.error);
      assert.equal(lookalike.value.title, '__CHANNEL__:5');
      assert.deepEqual(await invoke(driver, 'no_such_command'), {
        ok: false,
        error: 'Command no_such_command not found',
      });
      assert.deepEqual(await invoke(driver, 'plugin:window|close'), {
        ok: false,
        error: 'Command plugin:window|close not allowed by ACL',
      });
      assert.deepEqual(await invoke(driver, 'plugin:deep-link|get_current'), {
        ok: false,
        error: 'Command plugin:deep-link|get_current not allowed by ACL',
      });
      // The internals object cannot be replaced by the page.
      const replaced = await driver.executeScript(
        `try { window.__QUORVEL_INTERNALS__ = null; } catch (e) {}
         return window.__QUORVEL_INTERNALS__ !== null;`,
      );
      assert.equal(replaced, true);
    });
  } finally {
    home.remove();
  }
});

test('the quick-capture shortcut brings the window forward and tells the page', async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      const info = await invoke(driver, 'get_quick_capture_shortcut_info');
      assert.ok(info.ok, info.error);
      assert.equal(info.value.enabled, true, JSON.stringify(info.value));
      await record(driver, 'quick-capture-triggered');
      execFileSync('xdotool', ['key', 'ctrl+shift+space']);
      await waitForEvents(driver, 'quick-capture-triggered');
      const visible = await invoke(driver, 'plugin:window|is_visible');
      assert.deepEqual(visible, { ok: true, value: true });
      const focused = await invoke(driver, 'plugin:window|is_focused');
      assert.deepEqual(focused, { ok: true, value: true });
    });
  } finally {
    home.remove();
  }
});

test('holding the quick-capture shortcut down triggers once; the next press triggers again', async () => {
  const home = makeHome();
  const triggeredLines = () =>
    readFileSync(join(home.dataDir, 'events.log'), 'utf8')
      .split('\n')
      .filter((line) => line.endsWith('| quick capture triggered | source=global-shortcut')).length;
  try {
    await withApp(home, async (driver) => {
      await record(driver, 'quick-capture-triggered');
      // Held past the X server's repeat delay, the key repeats many times before the release.
      execFileSync('xdotool', ['keydown', 'ctrl+shift+space']);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      execFileSync('xdotool', ['keyup', 'ctrl+shift+space']);
      await waitForEvents(driver, 'quick-capture-triggered');
      execFileSync('xdotool', ['key', 'ctrl+shift+space']);
      // Events arrive in order: once the second press is in, any repeat of the first would be too.
      let payloads = [];
      await driver.wait(
        async () => {
          payloads = await driver.executeScript(
            'return window.__e2eEvents["quick-capture-triggered"]',
          );
          return payloads.length >= 2;
        },
        5000,
        'the second press never triggered',
      );
      assert.deepEqual(payloads, [{ source: 'global-shortcut' }, { source: 'global-shortcut' }]);
      assert.equal(triggeredLines(), 2);
    });
  } finally {
    home.remove();
  }
});

test('a due task shows a system notification and tells the page', async () => {
  const home = makeHome();
  const monitor = spawn(
    'dbus-monitor',
    ["interface='org.freedesktop.Notifications',member='Notify'"],
    { stdio: ['ignore', 'pipe', 'ignore'] },
  );
  let seen = '';
  monitor.stdout.on('data', (chunk) => {
    seen += chunk.toString();
  });
  try {
    await withApp(home, async (driver) => {
      // Listen first: the board's own check may remind as soon as the task exists.
      await record(driver, 'reminder-triggered');
      const due = new Date(Date.now() + 5 * 60 * 1000).toISOString();
      const created = await invoke(driver, 'create_task_command', {
        title: 'Water the ferns',
        dueDate: due,
      });
      assert.ok(created.ok, created.error);
      // The board runs its own check when it mounts; whichever check comes first reminds once.
      const checked = await invoke(driver, 'check_due_tasks_command', {});
      assert.ok(checked.ok, checked.error);
      assert.ok(checked.value.length <= 1);
      const payloads = await waitForEvents(driver, 'reminder-triggered');
      assert.match(JSON.stringify(payloads), /Water the ferns/);
      await pollUntil(() => seen.includes('Water the ferns'), 5000);
      assert.match(seen, /member=Notify/);
      assert.match(seen, /string "Water the ferns"/);
    });
  } finally {
    monitor.kill('SIGTERM');
    home.remove();
  }
});

test('a store file and local storage written by the page survive a restart', async () => {
  const home = makeHome();
  const script = `const done = arguments[arguments.length - 1];
    const shell = window.__QUORVEL_INTERNALS__;
    (async () => {
      const rid = await shell.invoke('plugin:store|load', { path: 'e2e.json', options: {} });
      if (arguments[0]) {
        await shell.invoke('plugin:store|set', { rid, key: 'note', value: { text: 'kept' } });
        await shell.invoke('plugin:store|save', { rid });
        localStorage.setItem('e2e-key', 'kept too');
      }
      const got = await shell.invoke('plugin:store|get', { rid, key: 'note' });
      return { got, local: localStorage.getItem('e2e-key') };
    })().then(done, (error) => done({ error: String(error) }));`;
  try {
    await withApp(home, async (driver) => {
      const first = await driver.executeAsyncScript(script, true);
      assert.deepEqual(first.got, { value: { text: 'kept' }, exists: true });
    });
    const onDisk = JSON.parse(readFileSync(join(home.dataDir, 'e2e.json'), 'utf8'));
    assert.deepEqual(onDisk, { note: { text: 'kept' } });
    await withApp(home, async (driver) => {
      const second = await driver.executeAsyncScript(script, false);
      assert.deepEqual(second, {
        got: { value: { text: 'kept' }, exists: true },
        local: 'kept too',
      });
    });
  } finally {
    home.remove();
  }
});

test('the app cannot be automated without the test-only switch', async () => {
  const home = makeHome();
  try {
    await assert.rejects(
      startApp(home, { automationSwitch: false, sessionTimeoutMs: 6000 }),
      /Failed to match capabilities|no WebDriver session/,
    );
  } finally {
    home.remove();
  }
});

test('a restart request starts the same executable again with the same arguments', async () => {
  const home = makeHome();
  const link = 'quorvel://e2e/restart';
  const { driver, stop, output } = await startApp(home, { args: [link] });
  const starts = () => output().split('[supabase] missing SUPABASE_URL').length - 1;
  try {
    await waitForShell(driver);
    const pid = appPid(home);
    assert.ok(pid, 'the app process was not found');
    const before = argumentsOf(pid);
    assert.ok(before.includes(link), before.join(' '));
    assert.equal(starts(), 1);
    // Asked after the script returns: the restart ends this WebDriver session.
    await driver.executeScript(
      "setTimeout(() => window.__QUORVEL_INTERNALS__.invoke('request_restart_command'), 50);",
    );
    await pollUntil(() => starts() >= 2, 15000);
    assert.equal(starts(), 2, output());
    assert.deepEqual(argumentsOf(pid), before);
  } finally {
    await stop();
    home.remove();
  }
});
