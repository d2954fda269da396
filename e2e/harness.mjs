// @ts-check
// Whole-app test harness: the real quorvel binary, started by WebKitWebDriver under the
// test-only automation switch, with a throw-away HOME and XDG folders per test. Every
// e2e/*.test.mjs file becomes one ctest entry (e2e/CMakeLists.txt) run under
// xvfb-run -a dbus-run-session; the update test goes in e2e/update.test.mjs the same way (pass
// env: { QUORVEL_DISABLE_UPDATER: '0' } to startApp to keep the updater on).
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Builder, By } from 'selenium-webdriver';

export const APP_BINARY =
  process.env.QUORVEL_BINARY ?? join(import.meta.dirname, '..', 'build', 'quorvel');

/** A throw-away home whose GTK settings ask for fewer animations (see below). */
export function makeHome() {
  const root = mkdtempSync(join(tmpdir(), 'quorvel-e2e-'));
  const home = {
    root,
    dataDir: join(root, 'data', 'app.quorvel.desktop'),
    env: {
      HOME: root,
      XDG_DATA_HOME: join(root, 'data'),
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_CACHE_HOME: join(root, 'cache'),
    },
    remove() {
      rmSync(root, { recursive: true, force: true });
    },
  };
  preferFewerAnimations(home);
  return home;
}

/**
 * Under Xvfb without a compositor the web view paints no frames, so animations never end: the
 * GTK setting for fewer animations turns them off, as the page honours it.
 */
export function preferFewerAnimations(home) {
  const folder = join(home.env.XDG_CONFIG_HOME, 'gtk-3.0');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'settings.ini'), '[Settings]\ngtk-enable-animations=0\n');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

/** Checks `condition` (may be async) every 50 ms until it holds; false when `timeoutMs` passed. */
export async function pollUntil(condition, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return true;
    if (Date.now() >= deadline) return false;
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function waitForPort(port, timeoutMs) {
  const listening = () =>
    new Promise((resolve) => {
      const socket = connect(port, '127.0.0.1');
      socket.once('connect', () => {
        socket.destroy();
        resolve(true);
      });
      socket.once('error', () => resolve(false));
    });
  if (!(await pollUntil(listening, timeoutMs))) {
    throw new Error(`WebKitWebDriver did not listen on ${port}`);
  }
}

// Processes started with this home (the app and its web processes), found by their environment.
function processesOf(home) {
  const marker = `HOME=${home.root}\0`;
  const pids = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readFileSync(`/proc/${name}/environ`, 'latin1').includes(marker)) pids.push(Number(name));
    } catch {
      // gone already, or not ours to read
    }
  }
  return pids;
}

/** Waits until no process of this home is left (the app has ended). */
export async function waitForAppExit(home, timeoutMs = 10000) {
  const ended = () => processesOf(home).every((pid) => pid === process.pid);
  if (!(await pollUntil(ended, timeoutMs))) throw new Error('the app did not end');
}

function killAll(home) {
  for (const pid of processesOf(home)) {
    if (pid === process.pid) continue;
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
}

/**
 * Starts the app for one session. `env` is added to the app's environment (through the
 * driver, which starts the app). `automationSwitch: false` starts it as a user would, without
 * the test-only switch. `onOutput` sees what the driver and the app write as it comes, before the
 * session starts too. Answers { driver, stop }; rejects when no session starts in time.
 *
 * @param {ReturnType<typeof makeHome>} home
 * @param {{
 *   args?: string[],
 *   env?: Record<string, string>,
 *   automationSwitch?: boolean,
 *   sessionTimeoutMs?: number,
 *   onOutput?: (text: string) => void,
 * }} [options]
 */
export async function startApp(
  home,
  { args = [], env = {}, automationSwitch = true, sessionTimeoutMs = 20000, onOutput } = {},
) {
  const port = await freePort();
  const switchEnv = automationSwitch ? { QUORVEL_TEST_AUTOMATION: '1' } : {};
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...home.env, QUORVEL_DISABLE_UPDATER: '1', ...env, ...switchEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  // What the driver and the app it started write (the app's standard error included).
  let output = '';
  const collect = (chunk) => {
    output += chunk;
    onOutput?.(String(chunk));
  };
  driverProcess.stdout.on('data', collect);
  driverProcess.stderr.on('data', collect);
  try {
    await waitForPort(port, 10000);
    const session = new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'quorvel',
        'webkitgtk:browserOptions': {
          binary: APP_BINARY,
          args: [...(automationSwitch ? ['--test-automation'] : []), ...args],
        },
      })
      .build();
    let timer;
    const driver = await Promise.race([
      session,
      new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('no WebDriver session')), sessionTimeoutMs);
      }),
    ]).finally(() => clearTimeout(timer));
    let stopped = false;
    const stop = async () => {
      if (stopped) return;
      stopped = true;
      try {
        await driver.quit();
      } catch {
        // the session may be gone already (the app restarted or ended)
      }
      driverProcess.kill('SIGTERM');
      try {
        await waitForAppExit(home, 5000);
      } catch {
        killAll(home);
        await waitForAppExit(home);
      }
    };
    return { driver, stop, output: () => output };
  } catch (error) {
    driverProcess.kill('SIGKILL');
    killAll(home);
    await waitForAppExit(home);
    throw error;
  }
}

/** Starts the app, waits for its page's shell, runs `body(driver)` and stops the app. */
export async function withApp(home, body, options) {
  const { driver, stop } = await startApp(home, options);
  try {
    await waitForShell(driver);
    await body(driver);
  } finally {
    await stop();
  }
}

/** The pid of the app itself (the process of this home running the app binary). */
export function appPid(home) {
  return processesOf(home).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0')[0] === APP_BINARY;
    } catch {
      return false;
    }
  });
}

/** The arguments a process runs with. */
export function argumentsOf(pid) {
  return readFileSync(`/proc/${pid}/cmdline`, 'latin1').split('\0').slice(0, -1);
}

/** Calls a command through the page's internals object; answers { ok, value } or { ok, error }. */
export async function invoke(driver, cmd, args = {}) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__QUORVEL_INTERNALS__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error) }));`,
    cmd,
    args,
  );
}

/** Waits until the page's internals object exists (the page has started). */
export async function waitForShell(driver, timeoutMs = 10000) {
  await driver.wait(
    () => driver.executeScript('return Boolean(window.__QUORVEL_INTERNALS__)'),
    timeoutMs,
    'the page never got the internals object',
  );
}

/** Starts recording the page's events of that name into window.__e2eEvents[name]. */
export async function record(driver, event) {
  const answer = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const name = arguments[0];
     const shell = window.__QUORVEL_INTERNALS__;
     window.__e2eEvents = window.__e2eEvents || {};
     window.__e2eEvents[name] = [];
     const handler = shell.transformCallback((e) => window.__e2eEvents[name].push(e.payload));
     shell.invoke('plugin:event|listen', { event: name, target: { kind: 'Any' }, handler }).then(
       () => done({ ok: true }), (error) => done({ ok: false, error: String(error) }));`,
    event,
  );
  if (!answer.ok) throw new Error(`listen ${event}: ${answer.error}`);
}

/** Waits for at least one recorded event of that name; answers the payloads. */
export async function waitForEvents(driver, event, timeoutMs = 5000) {
  let payloads = [];
  await driver.wait(
    async () => {
      payloads = await driver.executeScript(
        'return (window.__e2eEvents && window.__e2eEvents[arguments[0]]) || []',
        event,
      );
      return payloads.length > 0;
    },
    timeoutMs,
    `the page never received ${event}`,
  );
  return payloads;
}

/**
 * Answers the first-run questions as a returning user has: "Skip for now" on the welcome dialog
 * and then "Keep working offline" on the offline notice that follows it, when the board shows
 * them.
 */
export async function answerFirstRun(driver, timeoutMs = 15000) {
  await driver.wait(
    () => driver.executeScript('return document.querySelector("[data-board-region]") !== null'),
    timeoutMs,
    'the board never showed',
  );
  // The offline notice follows the sign-in state, which a build with a backend learns only after
  // reading the stored session: wait for it, so that the notice is decided before it is looked
  // for.
  await driver.wait(
    () => driver.executeScript('return document.querySelector(".titlebar__pulse") === null'),
    timeoutMs,
    'the sign-in state never settled',
  );
  // The board opens the welcome right after its first render.
  await driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; setTimeout(done, 300);',
  );
  // The notice comes once the welcome is answered.
  for (const label of ['Skip for now', 'Keep working offline']) {
    const locator = By.xpath(`//button[normalize-space(.)=${JSON.stringify(label)}]`);
    const shown = async () => (await driver.findElements(locator)).length > 0;
    // A click while the dialog still moves in can miss it on a loaded machine: click again.
    for (let attempt = 0; (await shown()) && attempt < 4; attempt += 1) {
      try {
        await (await driver.findElement(locator)).click();
      } catch {
        // It went or moved meanwhile; look again.
      }
      await pollUntil(async () => !(await shown()), 5000);
    }
    if (await shown()) throw new Error(`"${label}" stayed on screen`);
  }
}

/** Whether a name has an owner on the session bus of `env`. */
export function busOwns(name, env) {
  const reply = execFileSync(
    'gdbus',
    [
      'call',
      '--session',
      '--dest',
      'org.freedesktop.DBus',
      '--object-path',
      '/org/freedesktop/DBus',
      '--method',
      'org.freedesktop.DBus.NameHasOwner',
      name,
    ],
    { env, encoding: 'utf8' },
  );
  return reply.includes('true');
}

/**
 * gnome-keyring-daemon on the test's bus, its keyrings in the home, unlocked: the desktop's
 * Secret Service, as a signed-in user has it. Answers the daemon's process; kill it at the end.
 */
export async function startKeyring(home) {
  const runtime = join(home.root, 'runtime');
  mkdirSync(runtime, { mode: 0o700, recursive: true });
  const env = { ...process.env, XDG_DATA_HOME: home.env.XDG_DATA_HOME, XDG_RUNTIME_DIR: runtime };
  const daemon = spawn(
    'gnome-keyring-daemon',
    ['--foreground', '--replace', '--unlock', '--components=secrets'],
    { env, stdio: ['pipe', 'ignore', 'ignore'] },
  );
  daemon.stdin.end('e2e-keyring-password');
  if (!(await pollUntil(() => busOwns('org.freedesktop.secrets', env), 10000))) {
    daemon.kill('SIGTERM');
    throw new Error('the keyring did not take the Secret Service name');
  }
  return daemon;
}

/** Starts the stand-in file manager on the test's bus, recording to `record`; `silent` never answers. */
export async function startFileManager(record, silent = false) {
  const child = spawn(
    process.env.QUORVEL_E2E_FILE_MANAGER,
    [record, ...(silent ? ['--silent'] : [])],
    {
      stdio: ['ignore', 'pipe', 'inherit'],
    },
  );
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  if (!(await pollUntil(() => output.includes('ready'), 5000))) {
    child.kill('SIGTERM');
    throw new Error('no stand-in file manager');
  }
  return child;
}

/** Ends a child process and waits for it. */
export async function stopProcess(child) {
  // Ended already, by itself or by a signal (the app's teardown ends every process of its home).
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await ended;
}

/** Whether a window manager that follows the desktop conventions manages the screen. */
function windowManagerRuns() {
  try {
    execFileSync('xdotool', ['get_num_desktops'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/**
 * Starts a real window manager (xfwm4, without compositing) on the test's display, its settings
 * in the home, as a desktop has one. Answers its process once it manages the screen; end it with
 * stopProcess after the app has ended.
 */
export async function startWindowManager(home) {
  const child = spawn('xfwm4', ['--compositor=off', '--sm-client-disable'], {
    env: { ...process.env, ...home.env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let output = '';
  let failed = false;
  child.stderr.on('data', (chunk) => (output += chunk));
  child.once('error', (error) => {
    failed = true;
    output += error.message;
  });
  const running = () => !failed && child.exitCode === null && windowManagerRuns();
  if (!(await pollUntil(running, 10000))) {
    child.kill('SIGTERM');
    throw new Error(`no window manager: ${output}`);
  }
  return child;
}

/** The app window's X id and its top-left corner on the X screen. */
export function appWindow(home) {
  const pid = appPid(home);
  if (!pid) throw new Error('the app is not running');
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], {
    encoding: 'utf8',
  })
    .trim()
    .split('\n')
    .filter(Boolean);
  if (ids.length === 0) throw new Error('no visible window of the app');
  const id = ids[ids.length - 1];
  const shape = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], {
    encoding: 'utf8',
  });
  const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(shape)[1]);
  return { id, x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}
