// @ts-check
// The developer switch: the developer page carries the developer tools, the release page
// carries none of their code. QUORVEL_RELEASE_FRONTEND_OUT names a release page when the
// build has one (the main page of a build with the switch off).
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { launchTestBrowser } from './chromium.mjs';
import { fakeShellScript } from './fakeInternals.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';

const developerDir = builtPageDir('QUORVEL_DEVELOPER_FRONTEND_OUT', 'frontend-developer');
const releaseDir = process.env.QUORVEL_RELEASE_FRONTEND_OUT
  ? resolve(process.env.QUORVEL_RELEASE_FRONTEND_OUT)
  : null;

const servers = { developer: servePage(developerDir, 'developer page') };
if (releaseDir) servers.release = servePage(releaseDir, 'release page');
let browser;

before(async () => {
  browser = await launchTestBrowser('quorvel-developer', { viewport: { width: 400, height: 600 } });
});

after(async () => {
  await browser?.close();
});

beforeEach(async () => {
  for (const page of browser.context.pages()) await page.close();
});

/** A page of the given build with `entries` as its local storage, noting every toast shown. */
async function openApp(build, entries = {}, { shell = null, debugMetrics = false } = {}) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(
    ({ shell, fakeShellScript, debugMetrics }) => {
      if (shell) {
        (0, eval)(fakeShellScript);
        window.__installFakeShell(shell);
      }
      if (debugMetrics) window.__QUORVEL_DEBUG_METRICS__ = true;
    },
    { shell, fakeShellScript, debugMetrics },
  );
  await page.addInitScript((entries) => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.clear();
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }
    window.__shownToasts = [];
    new MutationObserver(() => {
      for (const toast of document.querySelectorAll('.toast[role="status"]')) {
        const text = toast.textContent.trim();
        if (!window.__shownToasts.includes(text)) window.__shownToasts.push(text);
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  }, entries);
  await page.goto(servers[build].url + '/');
  await page.waitForFunction(
    () => window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'ready',
  );
  return { page, errors };
}

async function openSettings(page) {
  await page.getByRole('button', { name: 'Open settings' }).click();
  await page.locator('.settings[role="dialog"]').waitFor();
}

/** Every text file of a built page, concatenated. */
async function builtText(dir) {
  const parts = [];
  for (const entry of await readdir(dir, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !/\.(js|html|css|json)$/.test(entry.name)) continue;
    parts.push(await readFile(join(entry.parentPath ?? entry.path, entry.name), 'utf8'));
  }
  return parts.join('\n');
}

const USER_TASK = {
  id: '0b6c2f0e-5a43-4c54-9d0e-6d8f3f2b1a11',
  title: 'Water the plants',
  dueDate: null,
  isCompleted: false,
  completedAt: null,
  createdAt: '2025-01-15T10:00:00.000Z',
  sortOrder: 0,
  recurrence: 'none',
  ink: null,
};

/** A user with one task and one inbox line. */
const USER_DATA = {
  'quorvel:web-tasks.json': JSON.stringify({ tasks: [USER_TASK] }),
  'scribble.pages.v2': JSON.stringify({
    pages: [
      { id: 'inbox', title: 'Inbox', content: 'Call the plumber', updatedAt: USER_TASK.createdAt },
    ],
    activePageId: 'inbox',
  }),
};

const taskTitles = (page) =>
  page.evaluate(() => window.__QUORVEL_TASK_STORE__.currentTasks().map((task) => task.title));
const savedScribble = (page) =>
  page.evaluate(
    () => JSON.parse(localStorage.getItem('quorvel:scribble.json') ?? '{}').content ?? '',
  );
// The board answers the demo events from its mount on, when its cursor is there.
const demosReady = (page) => page.locator('.marketing-cursor').waitFor({ state: 'attached' });
const runScript = async (page, script) =>
  page.evaluate(
    (script) => window.dispatchEvent(new CustomEvent('quorvel:run-script', { detail: { script } })),
    script,
  );

describe('the developer page', () => {
  it('shows the developer block with its demo buttons', async () => {
    const { page, errors } = await openApp('developer');
    await openSettings(page);
    const block = page.locator('[data-testid="developer-tools"]');
    await block.scrollIntoViewIfNeeded();
    await block.getByText('Visible in dev/test builds only.').waitFor();
    assert.equal(await block.getByRole('button').count(), 13);
    assert.deepEqual(errors, []);
  });

  it('"add-task" shows the cursor and the new card, then gives the user their data back', async () => {
    const { page, errors } = await openApp('developer', USER_DATA);
    await page.waitForFunction(() => window.__QUORVEL_TASK_STORE__.currentTasks().length === 1);
    await page.waitForFunction(() =>
      (localStorage.getItem('quorvel:scribble.json') ?? '').includes('Call the plumber'),
    );
    await demosReady(page);
    await runScript(page, 'add-task');
    await page.locator('.marketing-cursor.marketing-cursor--visible').waitFor();
    await page
      .locator('.task-card', { hasText: 'Prepare presentation' })
      .waitFor({ timeout: 20000 });
    assert.ok((await taskTitles(page)).includes('Review Q4 budget'));
    // The walkthrough has ended once the cursor is hidden again.
    await page.locator('.marketing-cursor--visible').waitFor({ state: 'detached', timeout: 20000 });
    await page.waitForFunction(() =>
      window.__QUORVEL_TASK_STORE__
        .currentTasks()
        .every((task) => task.title === 'Water the plants'),
    );
    assert.deepEqual(await taskTitles(page), ['Water the plants']);
    const scribble = await savedScribble(page);
    assert.ok(scribble.includes('Call the plumber'), scribble);
    assert.ok(!scribble.includes('Review Q4 budget #violet'), scribble);
    const stored = await page.evaluate(
      () => JSON.parse(localStorage.getItem('quorvel:web-tasks.json')).tasks,
    );
    assert.deepEqual(
      stored.map((task) => task.title),
      ['Water the plants'],
    );
    assert.equal(await page.evaluate(() => localStorage.getItem('quorvel:demo-backup.json')), '{}');
    assert.deepEqual(errors, []);
  });

  for (const [script, failure] of [
    ['complete', 'Task complete script failed'],
    ['ink', 'Ink script failed'],
    ['filter', 'Ink filter script failed'],
    ['timeline', 'Timeline script failed'],
    ['pinned', 'Pinned mode script failed'],
    ['calendar', 'Calendar script failed'],
    ['scribble', 'Scribble promote script failed'],
  ]) {
    it(`"${script}" finds what it needs on the page and gives the data back`, async () => {
      const { page, errors } = await openApp('developer', USER_DATA);
      await page.waitForFunction(() =>
        (localStorage.getItem('quorvel:scribble.json') ?? '').includes('Call the plumber'),
      );
      await demosReady(page);
      await runScript(page, script);
      await page.locator('.marketing-cursor--visible').waitFor();
      if (script === 'scribble') {
        // The typed line becomes a task while the walkthrough runs.
        await page.waitForFunction(
          () =>
            window.__QUORVEL_TASK_STORE__
              .currentTasks()
              .some((task) => task.title.startsWith('Call dentist')),
          null,
          { timeout: 20000, polling: 100 },
        );
      }
      await page.waitForFunction(
        () => localStorage.getItem('quorvel:demo-backup.json') === '{}',
        null,
        { timeout: 60000, polling: 200 },
      );
      assert.equal(await page.locator('.marketing-cursor--visible').count(), 0);
      const toasts = await page.evaluate(() => window.__shownToasts);
      assert.ok(!toasts.includes(failure), toasts.join(' | '));
      assert.deepEqual(await taskTitles(page), ['Water the plants']);
      assert.deepEqual(errors, []);
    });
  }

  it('refuses a second walkthrough while one runs', async () => {
    const { page } = await openApp('developer', USER_DATA);
    await demosReady(page);
    await runScript(page, 'add-task');
    await page.locator('.marketing-cursor--visible').waitFor();
    await runScript(page, 'ink');
    await page.waitForFunction(() => window.__shownToasts.includes('Demo already running.'));
    await page.locator('.marketing-cursor--visible').waitFor({ state: 'detached', timeout: 20000 });
    await page.waitForFunction(
      () =>
        window.__QUORVEL_TASK_STORE__
          .currentTasks()
          .map((t) => t.title)
          .join() === 'Water the plants',
    );
  });

  it('"theme" opens the settings panel and switches theme and accent', async () => {
    const { page } = await openApp('developer', {
      'quorvel:settings.json': JSON.stringify({
        settings: { theme: 'paper', accentColor: 'teal' },
      }),
    });
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'paper');
    await demosReady(page);
    await runScript(page, 'theme');
    await page.locator('.settings[role="dialog"]').waitFor();
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'light', null, {
      timeout: 15000,
    });
    await page.waitForFunction(() => document.documentElement.dataset.accent === 'rose', null, {
      timeout: 15000,
    });
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark', null, {
      timeout: 15000,
    });
    await page.locator('.marketing-cursor--visible').waitFor({ state: 'detached', timeout: 15000 });
    const stored = await page.evaluate(
      () => JSON.parse(localStorage.getItem('quorvel:settings.json')).settings,
    );
    assert.deepEqual([stored.theme, stored.accentColor], ['dark', 'rose']);
  });

  it('"compact" switches compact mode on and off through the panel', async () => {
    const { page } = await openApp('developer');
    await demosReady(page);
    await runScript(page, 'compact');
    await page.waitForFunction(() => document.documentElement.dataset.density === 'compact', null, {
      timeout: 15000,
    });
    await page.waitForFunction(
      () => document.documentElement.dataset.density === 'comfortable',
      null,
      { timeout: 15000 },
    );
    await page.locator('.marketing-cursor--visible').waitFor({ state: 'detached', timeout: 15000 });
  });

  it('the hero demo runs its walkthroughs on one backup and gives the data back', async () => {
    const { page } = await openApp('developer', USER_DATA);
    await page.waitForFunction(() =>
      (localStorage.getItem('quorvel:scribble.json') ?? '').includes('Call the plumber'),
    );
    await demosReady(page);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('quorvel:start-hero-demo')));
    await page.waitForFunction(() => window.__shownToasts.includes('Running demo…'));
    const kept = await page.evaluate(() =>
      JSON.parse(localStorage.getItem('quorvel:demo-backup.json')),
    );
    assert.deepEqual(
      kept.backup.tasks.map((task) => task.title),
      ['Water the plants'],
    );
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('quorvel:start-hero-demo')));
    await page.waitForFunction(() => window.__shownToasts.includes('Demo already running.'));
    await page.waitForFunction(
      () => (localStorage.getItem('quorvel:demo-backup.json') ?? '{}') === '{}',
      null,
      { timeout: 120000, polling: 250 },
    );
    await page.locator('.marketing-cursor--visible').waitFor({ state: 'detached' });
    assert.deepEqual(await taskTitles(page), ['Water the plants']);
    const scribble = await savedScribble(page);
    assert.ok(scribble.includes('Call the plumber'), scribble);
    assert.ok(!scribble.includes('Ship onboarding update'), scribble);
  });

  it('"theme" with the panel gone fails with its toast', async () => {
    const { page } = await openApp('developer');
    await demosReady(page);
    await runScript(page, 'theme');
    await page.locator('.settings[role="dialog"]').waitFor();
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.__shownToasts.includes('Theme script failed'), null, {
      timeout: 10000,
    });
    assert.equal(await page.locator('.marketing-cursor--visible').count(), 0);
  });
});

describe('the developer page in the desktop shell', () => {
  it('shows malformed metric rows with empty places and kinds as text', async () => {
    const { page } = await openApp(
      'developer',
      {},
      {
        debugMetrics: true,
        shell: {
          get_tasks: [],
          get_metrics_summary_command: [
            { kind: 'task_planned', total: 3, last_7d: 1 },
            { kind: '<img src=x onerror="window.__injected=1">', total: 'many' },
            { kind: 'ink_applied_to_task', total: 5 },
          ],
        },
      },
    );
    await openSettings(page);
    const block = page.locator('[data-testid="developer-tools"]');
    await block.scrollIntoViewIfNeeded();
    const rows = block.locator('.metrics__row');
    await rows.first().waitFor();
    const texts = await rows.evaluateAll((items) =>
      items.map((item) => [...item.children].map((cell) => cell.textContent)),
    );
    assert.deepEqual(texts, [
      ['<img src=x onerror="window.__injected=1">', ' total', ' last 7d'],
      ['ink_applied_to_task', '5 total', ' last 7d'],
      ['task_planned', '3 total', '1 last 7d'],
    ]);
    assert.equal(await block.locator('img').count(), 0);
    assert.equal(await page.evaluate(() => window.__injected), undefined);
    assert.equal(
      await block
        .locator('[data-testid="metrics-row-task_planned"]')
        .getAttribute('data-metrics-kind'),
      'task_planned',
    );
  });

  const metricsShell = {
    get_tasks: [],
    get_metrics_summary_command: [{ kind: 'task_planned', total: 3, last_7d: 1 }],
  };
  const metricsRow = (page) => page.locator('[data-testid="metrics-row-task_planned"]');

  it('shows the metrics switched on by the change event before the panel first opened', async () => {
    const { page } = await openApp('developer', {}, { shell: metricsShell });
    await page.evaluate(() =>
      window.dispatchEvent(
        new CustomEvent('quorvel:metrics-debug-change', { detail: { enabled: true } }),
      ),
    );
    await openSettings(page);
    await metricsRow(page).waitFor({ state: 'attached' });
  });

  it('shows the metrics the moment the global flag is set while the panel is open', async () => {
    const { page } = await openApp('developer', {}, { shell: metricsShell });
    await openSettings(page);
    await page.locator('[data-testid="developer-tools"]').waitFor();
    assert.equal(await page.locator('.metrics').count(), 0);
    await page.evaluate(() => (window.__QUORVEL_DEBUG_METRICS__ = true));
    await metricsRow(page).waitFor({ state: 'attached' });
  });

  it('"Record hero demo" fails on this platform with its toast and stops the recorder', async () => {
    const { page } = await openApp(
      'developer',
      {},
      {
        shell: {
          get_tasks: [],
          start_demo_recording_command: {
            error: 'Demo recorder is currently supported on macOS only.',
          },
          stop_demo_recording_command: {
            error: 'Demo recorder is currently supported on macOS only.',
          },
        },
      },
    );
    await demosReady(page);
    await openSettings(page);
    const chip = page.getByRole('button', { name: 'Record hero demo' });
    await chip.scrollIntoViewIfNeeded();
    await chip.click();
    await page.waitForFunction(() =>
      window.__shownToasts.includes('Recording failed — check console output.'),
    );
    const calls = await page.evaluate(() =>
      window.__fakeShell.calls.map((call) => call.cmd).filter((cmd) => cmd.includes('recording')),
    );
    assert.deepEqual(calls, ['start_demo_recording_command', 'stop_demo_recording_command']);
    assert.ok(await page.evaluate(() => window.__shownToasts.includes('Recording…')));
  });
});

describe('the release page', { skip: releaseDir ? false : 'no release page in this build' }, () => {
  it('has no developer block', async () => {
    const { page } = await openApp('release');
    await openSettings(page);
    // The last block is in place once the panel has rendered.
    await page.getByText('Replay core loop tour').waitFor();
    assert.equal(await page.locator('[data-testid="developer-tools"]').count(), 0);
    assert.equal(await page.getByText('Developer tools').count(), 0);
  });

  it('answers the demo events as the developer page does', async () => {
    const { page } = await openApp('release', USER_DATA);
    await page.waitForFunction(() => window.__QUORVEL_TASK_STORE__.currentTasks().length === 1);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('quorvel:record-hero-demo')));
    await page.waitForFunction(() =>
      window.__shownToasts.includes('Recording is available in the desktop app.'),
    );
    assert.deepEqual(await taskTitles(page), ['Water the plants']);
  });

  it('holds none of the developer code in its assets', async () => {
    const text = await builtText(releaseDir);
    assert.ok(text.includes('Replay core loop tour'), 'the release page was not read');
    // The walkthroughs themselves answer their events in every build; only the block's own
    // texts are the developer page's.
    const phrases = ['Visible in dev/test builds only.', 'Record hero demo'];
    for (const phrase of phrases) assert.equal(text.includes(phrase), false, phrase);
    const developer = await builtText(developerDir);
    for (const phrase of phrases) assert.ok(developer.includes(phrase), phrase);
  });
});
