// @ts-check
// Links of the "quorvel" scheme: handed from a later start to the running app, held for a page
// that listens late, and opened through the desktop entry. One app per data folder: a later start
// on the same folder never runs beside the app, even while the app does not answer.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  APP_BINARY,
  appPid,
  invoke,
  makeHome,
  pollUntil,
  record,
  startApp,
  waitForEvents,
  waitForShell,
} from './harness.mjs';

const CALLBACK = 'quorvel://auth/callback?code=a%2Bb&state=x#f';
const EVENT = 'deep-link://new-url';
// What a start that waits for the running instance writes after 3 s.
const WAITING = 'has not taken this start yet';
// build_app writes this on every start of a build without a backend: a start that never wrote it
// never opened the data folder.
const BUILT = '[supabase]';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Runs a program with the home's environment; answers { code, ms, output }. */
function run(home, file, args, timeoutMs = 30000) {
  const started = Date.now();
  return new Promise((resolve) => {
    execFile(
      file,
      args,
      { env: { ...process.env, ...home.env, QUORVEL_DISABLE_UPDATER: '1' }, timeout: timeoutMs },
      (error, stdout, stderr) =>
        resolve({
          code: error ? (error.code ?? error.signal) : 0,
          ms: Date.now() - started,
          output: stdout + stderr,
        }),
    );
  });
}

// App processes of this home (not the web engine's helpers).
function appProcesses(home) {
  const marker = `HOME=${home.root}\0`;
  return readdirSync('/proc').filter((name) => {
    if (!/^\d+$/.test(name)) return false;
    try {
      return (
        readFileSync(`/proc/${name}/environ`, 'latin1').includes(marker) &&
        readFileSync(`/proc/${name}/cmdline`, 'latin1').split('\0')[0] === APP_BINARY
      );
    } catch {
      return false;
    }
  });
}

async function payloads(driver) {
  return driver.executeScript(
    'return (window.__e2eEvents && window.__e2eEvents[arguments[0]]) || []',
    EVENT,
  );
}

test('links of later starts reach the running page, in order, and bring the window forward', async () => {
  const home = makeHome();
  const { driver, stop } = await startApp(home);
  try {
    await waitForShell(driver);
    await record(driver, EVENT);
    await invoke(driver, 'minimize_window');
    const handed = await run(home, APP_BINARY, [CALLBACK]);
    assert.equal(handed.code, 0, handed.output);
    // The running instance answers at once; the rest is the start of the program itself, which a
    // loaded test machine slows down.
    assert.ok(handed.ms < 10000, `took ${handed.ms} ms`);
    assert.ok(!handed.output.includes(BUILT), handed.output);
    assert.deepEqual(await waitForEvents(driver, EVENT), [[CALLBACK]]);
    assert.deepEqual(await invoke(driver, 'plugin:window|is_visible'), { ok: true, value: true });
    assert.deepEqual(await invoke(driver, 'plugin:window|is_minimized'), {
      ok: true,
      value: false,
    });
    assert.ok(
      await pollUntil(async () => (await invoke(driver, 'plugin:window|is_focused')).value, 3000),
      'the window did not get the focus',
    );
    assert.equal(appProcesses(home).length, 1);

    // Two links of one start: one payload, in order.
    const pair = await run(home, APP_BINARY, ['quorvel://third', 'QUORVEL://fourth']);
    assert.equal(pair.code, 0, pair.output);
    // An argument that is not UTF-8 is no link, and ends nothing.
    const mixed = await run(home, '/bin/sh', [
      '-c',
      `exec "$0" "$(printf 'quorvel://bad\\377')" quorvel://good`,
      APP_BINARY,
    ]);
    assert.equal(mixed.code, 0, mixed.output);
    assert.match(mixed.output, /not UTF-8/);
    // Through the desktop entry written at start, as a browser hands a link over.
    const viaEntry = 'quorvel://auth/callback?code=from-xdg-open';
    const opened = await run(home, 'xdg-open', [viaEntry]);
    assert.equal(opened.code, 0, opened.output);
    assert.ok(await pollUntil(async () => (await payloads(driver)).length === 4, 10000));
    assert.deepEqual(await payloads(driver), [
      [CALLBACK],
      ['quorvel://third', 'QUORVEL://fourth'],
      ['quorvel://good'],
      [viaEntry],
    ]);
    assert.equal(appProcesses(home).length, 1);
  } finally {
    await stop();
    home.remove();
  }
});

test('a start-up link waits for a late listener and is sent once', async () => {
  const home = makeHome();
  const { driver, stop } = await startApp(home, { args: [CALLBACK] });
  try {
    await waitForShell(driver);
    await new Promise((r) => setTimeout(r, 3000));
    await record(driver, EVENT);
    assert.deepEqual(await waitForEvents(driver, EVENT), [[CALLBACK]]);
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await payloads(driver), [[CALLBACK]]);
    // A reloaded page listening again gets nothing.
    await driver.navigate().refresh();
    await waitForShell(driver);
    await record(driver, EVENT);
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(await payloads(driver), []);
  } finally {
    await stop();
    home.remove();
  }
});

test('two links in one start arrive in order, in either letter case of the scheme', async () => {
  const home = makeHome();
  const links = ['QUORVEL://auth/callback#access_token=a&refresh_token=b', 'quorvel://second'];
  const { driver, stop } = await startApp(home, { args: ['--not-a-link', ...links] });
  try {
    await waitForShell(driver);
    await record(driver, EVENT);
    assert.deepEqual(await waitForEvents(driver, EVENT), [links]);
  } finally {
    await stop();
    home.remove();
  }
});

/** Starts the app binary as a user would; answers { child, output(), exited }. */
function launch(home, args, env = {}) {
  const child = spawn(APP_BINARY, args, {
    env: { ...process.env, ...home.env, QUORVEL_DISABLE_UPDATER: '1', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) =>
    child.once('exit', (code, signal) => resolve(code ?? signal)),
  );
  return { child, output: () => output, exited };
}

test('a link start while the running instance is stopped for 5 s: one process, one delivery', async () => {
  const home = makeHome();
  const { driver, stop } = await startApp(home);
  try {
    await waitForShell(driver);
    await record(driver, EVENT);
    const pid = appPid(home);
    process.kill(pid, 'SIGSTOP');
    const stoppedAt = Date.now();
    let later;
    try {
      later = launch(home, [CALLBACK]);
      // It keeps offering the link instead of starting on the data folder.
      assert.ok(await pollUntil(() => later.output().includes(WAITING), 15000), later.output());
      await sleep(Math.max(0, 5000 - (Date.now() - stoppedAt)));
      assert.equal(later.child.exitCode, null, later.output());
    } finally {
      process.kill(pid, 'SIGCONT');
    }
    assert.equal(await later.exited, 0, later.output());
    assert.ok(!later.output().includes(BUILT), later.output());
    assert.deepEqual(await waitForEvents(driver, EVENT, 10000), [[CALLBACK]]);
    await sleep(1500);
    assert.deepEqual(await payloads(driver), [[CALLBACK]]);
    assert.equal(appProcesses(home).length, 1);
  } finally {
    await stop();
    home.remove();
  }
});

test('a link start waiting on an instance that dies runs on the data folder itself and gets the link once', async () => {
  const home = makeHome();
  const first = await startApp(home);
  let pid;
  let starting;
  let second;
  try {
    await waitForShell(first.driver);
    pid = appPid(home);
    process.kill(pid, 'SIGSTOP');
    let output = '';
    starting = startApp(home, {
      args: [CALLBACK],
      sessionTimeoutMs: 60000,
      onOutput: (chunk) => (output += chunk),
    });
    starting.catch(() => {});
    assert.ok(await pollUntil(() => output.includes(WAITING), 15000), output);
    process.kill(pid, 'SIGKILL');
    second = await starting;
    await waitForShell(second.driver);
    await record(second.driver, EVENT);
    assert.deepEqual(await waitForEvents(second.driver, EVENT), [[CALLBACK]]);
    await sleep(1500);
    assert.deepEqual(await payloads(second.driver), [[CALLBACK]]);
    assert.equal(appProcesses(home).length, 1);
  } finally {
    // A stopped app would hold its session's end up for good.
    try {
      if (pid) process.kill(pid, 'SIGKILL');
    } catch {
      // ended already
    }
    second ??= await starting?.catch(() => undefined);
    await second?.stop();
    await first.stop();
    home.remove();
  }
});

test('a start without a link on the data folder of the running app brings its window forward and ends', async () => {
  const home = makeHome();
  const { driver, stop } = await startApp(home);
  try {
    await waitForShell(driver);
    await record(driver, EVENT);
    await invoke(driver, 'minimize_window');
    const bare = await run(home, APP_BINARY, []);
    assert.equal(bare.code, 0, bare.output);
    assert.ok(!bare.output.includes(BUILT), bare.output);
    assert.deepEqual(await invoke(driver, 'plugin:window|is_minimized'), {
      ok: true,
      value: false,
    });
    assert.equal(appProcesses(home).length, 1);
    assert.deepEqual(await payloads(driver), []);
  } finally {
    await stop();
    home.remove();
  }
});

test('a start without a link on another data folder runs a process of its own', async () => {
  const home = makeHome();
  const { driver, stop } = await startApp(home);
  const otherData = join(home.root, 'other-data');
  const second = launch(home, [], { XDG_DATA_HOME: otherData });
  try {
    await waitForShell(driver);
    assert.ok(
      await pollUntil(
        () => existsSync(join(otherData, 'app.quorvel.desktop', 'tasks.sqlite3')),
        20000,
      ),
      second.output(),
    );
    assert.equal(second.child.exitCode, null, second.output());
    assert.equal(appProcesses(home).length, 2);
  } finally {
    second.child.kill('SIGKILL');
    await stop();
    home.remove();
  }
});
