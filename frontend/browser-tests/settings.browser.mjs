// @ts-check
// The settings panel of the built page in chromium, driven with the real mouse and keyboard.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchTestBrowser } from './chromium.mjs';
import { fakeShellScript } from './fakeInternals.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';

const server = servePage(builtPageDir());
let browser;
let context;

before(async () => {
  browser = await launchTestBrowser('quorvel-settings', { viewport: { width: 400, height: 600 } });
  context = browser.context;
});

after(async () => {
  await browser?.close();
});

beforeEach(async () => {
  for (const page of context.pages()) await page.close();
});

/**
 * A page of the app whose local storage holds exactly `entries` when it starts, optionally
 * under a stand-in shell answering from `shell`. Toasts are noted as they appear.
 */
async function openApp({ entries = {}, shell = null } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(
    ({ entries, shell, fakeShellScript }) => {
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1');
        localStorage.clear();
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }
      if (shell) {
        (0, eval)(fakeShellScript);
        window.__installFakeShell(shell);
      }
      window.__shownToasts = [];
      new MutationObserver(() => {
        for (const toast of document.querySelectorAll('.toast[role="status"]')) {
          const text = toast.textContent.trim();
          if (!window.__shownToasts.includes(text)) window.__shownToasts.push(text);
        }
      }).observe(document, { childList: true, subtree: true, characterData: true });
    },
    { entries, shell, fakeShellScript },
  );
  await page.goto(server.url + '/');
  return { page, errors };
}

async function openSettings(page) {
  await page.getByRole('button', { name: 'Open settings' }).click();
  await page.locator('.settings[role="dialog"]').waitFor();
}

const waitForToast = (page, text) =>
  page.waitForFunction((wanted) => window.__shownToasts.includes(wanted), text);

const browserTasks = (tasks) => ({ 'quorvel:web-tasks.json': JSON.stringify({ tasks }) });

const TASK = {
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

describe('the settings panel', () => {
  it('opens from the title bar, closes with Escape and focuses its close button', async () => {
    const { page, errors } = await openApp();
    await openSettings(page);
    await page.waitForFunction(
      () => document.activeElement?.getAttribute('aria-label') === 'Close settings panel',
    );
    await page.keyboard.press('Escape');
    await page.locator('.settings').waitFor({ state: 'detached' });
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('quorvel:open-settings')));
    await page.locator('.settings').waitFor();
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('quorvel:close-settings')));
    await page.locator('.settings').waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
  });

  it('keeps the theme "Paper" on the root element after a reload', async () => {
    const { page } = await openApp();
    await openSettings(page);
    const paper = page.locator('label.radio-pill', { hasText: 'Paper' });
    await paper.scrollIntoViewIfNeeded();
    await paper.click();
    assert.equal(await page.getAttribute('html', 'data-theme'), 'paper');
    assert.match(await paper.getAttribute('class'), /radio-pill--active/);
    await page.waitForFunction(
      () => JSON.parse(localStorage.getItem('quorvel:settings.json') ?? '{}').settings?.theme,
    );
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'paper');
    await openSettings(page);
    const checked = await page.locator('input[name="theme"]:checked').getAttribute('value');
    assert.equal(checked, 'paper');
  });

  it('says sync is disabled with ".env" set as code, not as markup text', async () => {
    const { page } = await openApp();
    await openSettings(page);
    const row = page.locator('.settings__row', { hasText: 'Sync disabled' });
    assert.equal(await row.locator('code').textContent(), '.env');
    assert.ok(!(await row.textContent()).includes('<code>'));
  });

  it('counts the changes queued while sync is disabled, without "Sync now"', async () => {
    const { page, errors } = await openApp();
    const composer = page.getByRole('textbox', { name: 'Add a new task' });
    for (let index = 1; index <= 10; index += 1) {
      await composer.click();
      await page.keyboard.type(`Queued change ${index}`);
      await page.keyboard.press('Enter');
      await page.getByRole('heading', { name: `Queued change ${index}`, exact: true }).waitFor();
    }
    await openSettings(page);
    const row = page.locator('.settings__row', { hasText: 'Queue status' });
    await row.getByText('10 task updates pending').waitFor();
    // Nothing reaches a sync service from here: the badge says so, whatever the queue holds.
    assert.equal(await row.locator('.sync-badge').textContent(), 'Offline');
    assert.equal(await row.getByText('All changes synced').count(), 0);
    assert.deepEqual(errors, []);
  });

  it('clears a loaded empty list at once when nobody is signed in', async () => {
    const { page } = await openApp();
    await page.waitForFunction(
      () => window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'ready',
    );
    await openSettings(page);
    await page.getByRole('button', { name: 'Clear All Tasks' }).click();
    await page.waitForFunction(() => window.__shownToasts.some((text) => /cleared/.test(text)));
    assert.equal(await page.getByRole('alertdialog', { name: 'Clear all tasks?' }).count(), 0);
  });

  it('asks before clearing a list with tasks; Cancel keeps them, confirming clears', async () => {
    const { page } = await openApp({ entries: browserTasks([TASK]) });
    await page.waitForFunction(() => window.__QUORVEL_TASK_STORE__?.currentTasks().length === 1);
    await openSettings(page);
    const clear = page.getByRole('button', { name: 'Clear All Tasks' });
    await clear.click();
    const dialog = page.getByRole('alertdialog', { name: 'Clear all tasks?' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => window.__QUORVEL_TASK_STORE__.currentTasks().length), 1);

    await clear.click();
    await dialog.getByRole('button', { name: 'Yes, clear everything' }).click();
    await page.waitForFunction(() => window.__QUORVEL_TASK_STORE__.currentTasks().length === 0);
    await page.waitForFunction(() => window.__shownToasts.some((text) => /cleared/.test(text)));
  });

  /** The settings over one task, "Clear All Tasks" pressed once. */
  async function askToClear() {
    const { page, errors } = await openApp({ entries: browserTasks([TASK]) });
    await page.waitForFunction(() => window.__QUORVEL_TASK_STORE__?.currentTasks().length === 1);
    await openSettings(page);
    const clear = page.getByRole('button', { name: 'Clear All Tasks' });
    await clear.scrollIntoViewIfNeeded();
    await clear.click();
    const dialog = page.getByRole('alertdialog', { name: 'Clear all tasks?' });
    await dialog.waitFor();
    return { page, errors, clear, dialog };
  }

  it('asks at the end of the Data section, where pressing "Clear All Tasks" again confirms', async () => {
    const { page, errors, clear, dialog } = await askToClear();
    assert.equal(
      await dialog.evaluate((el) => {
        const section = el.closest('.settings__section');
        return section?.querySelector('.settings__section-title')?.textContent === 'Data'
          ? section.lastElementChild === el
          : false;
      }),
      true,
      'the confirmation is not the last thing of the Data section',
    );
    assert.equal(
      await dialog.textContent().then((text) => text.replace(/\s+/g, ' ').trim()),
      'Clear all tasks? This will remove every task locally and from your cloud account. ' +
        'This action cannot be undone. Cancel Yes, clear everything',
    );
    // The focus moves to "Cancel", and Tab goes on to the rest of the panel.
    await page.waitForFunction(() => document.activeElement?.textContent?.trim() === 'Cancel');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(
      await page.evaluate(() => {
        const active = document.activeElement;
        return !!active?.closest('.settings') && !active.closest('[role="alertdialog"]');
      }),
      true,
    );
    assert.equal(await page.evaluate(() => window.__QUORVEL_TASK_STORE__.currentTasks().length), 1);

    await clear.click();
    await page.waitForFunction(() => window.__QUORVEL_TASK_STORE__.currentTasks().length === 0);
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(() => window.__shownToasts.some((text) => /cleared/.test(text)));
    assert.deepEqual(errors, []);
  });

  it('keeps the pending confirmation when Escape closes the panel', async () => {
    const { page, clear, dialog } = await askToClear();
    await page.waitForFunction(() => document.activeElement?.textContent?.trim() === 'Cancel');
    await page.keyboard.press('Escape');
    await page.locator('.settings').waitFor({ state: 'detached' });
    await openSettings(page);
    await dialog.waitFor();
    // Cancel by keyboard: the focus goes back to the button that asked.
    await dialog.getByRole('button', { name: 'Cancel' }).focus();
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await clear.evaluate((el) => el === document.activeElement), true);
    assert.equal(await page.evaluate(() => window.__QUORVEL_TASK_STORE__.currentTasks().length), 1);
  });

  it('asks before clearing when the task list failed to load', async () => {
    const { page } = await openApp({
      shell: { get_tasks: { error: 'database is locked' }, get_data_dir_command: '/tmp/q' },
    });
    await page.waitForFunction(
      () => window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'failed',
    );
    await openSettings(page);
    await page.getByRole('button', { name: 'Clear All Tasks' }).click();
    await page.getByRole('alertdialog', { name: 'Clear all tasks?' }).waitFor();
    const cleared = await page.evaluate(() =>
      window.__fakeShell.calls.some((call) => call.cmd === 'clear_tasks_command'),
    );
    assert.equal(cleared, false);
  });

  it('reveals the data folder through the opener and shows its path', async () => {
    const { page } = await openApp({
      shell: { get_data_dir_command: '/home/ana/.local/share/app.quorvel.desktop' },
    });
    await openSettings(page);
    const open = page.getByRole('button', { name: 'Open data folder' });
    await open.scrollIntoViewIfNeeded();
    assert.equal(await page.getByRole('button', { name: 'Copy path' }).isDisabled(), true);
    await open.click();
    await page
      .locator('[data-testid="data-folder-path"]', {
        hasText: '/home/ana/.local/share/app.quorvel.desktop',
      })
      .waitFor();
    const calls = await page.evaluate(() =>
      window.__fakeShell.calls.filter((call) => call.cmd.startsWith('plugin:opener|')),
    );
    // The fake shell refuses the reveal (it knows no answer): the path still shows, and the
    // failure is the panel's own toast.
    assert.deepEqual(calls, [
      {
        cmd: 'plugin:opener|reveal_item_in_dir',
        args: { path: '/home/ana/.local/share/app.quorvel.desktop' },
      },
    ]);
    await waitForToast(page, 'Could not open data folder.');
    assert.equal(await page.getByRole('button', { name: 'Copy path' }).isDisabled(), false);
  });

  it('exports all data as one snapshot in the desktop app, and refuses it in a browser', async () => {
    const { page } = await openApp({
      shell: { get_tasks: [], export_user_data_command: '/tmp/q/quorvel-export-2025-01-15.json' },
    });
    await page.waitForFunction(
      () => window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'ready',
    );
    await openSettings(page);
    const button = page.getByRole('button', { name: 'Export all data (JSON)' });
    await button.scrollIntoViewIfNeeded();
    await button.click();
    await waitForToast(page, 'Export saved.');
    const [call] = await page.evaluate(() =>
      window.__fakeShell.calls.filter((call) => call.cmd === 'export_user_data_command'),
    );
    const snapshot = call.args.snapshot;
    assert.deepEqual(Object.keys(snapshot), ['exportedAt', 'tasks', 'scribbles', 'settings']);
    assert.match(snapshot.exportedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.deepEqual(snapshot.tasks, []);
    assert.ok(snapshot.scribbles.pages.some((entry) => entry.id === 'inbox'));
    assert.equal(snapshot.settings.schemaVersion, 5);

    const browserOnly = await openApp();
    await openSettings(browserOnly.page);
    const again = browserOnly.page.getByRole('button', { name: 'Export all data (JSON)' });
    await again.scrollIntoViewIfNeeded();
    await again.click();
    await waitForToast(browserOnly.page, 'Failed to export data.');
  });

  it('puts back the tasks and notes a crashed demo left in its backup', async () => {
    const demoTask = { ...TASK, id: '7d0640c4-2b66-4a7c-8e7c-0e4d9f981b8d', title: 'Demo task' };
    const inbox = JSON.stringify({
      version: 1,
      activePageId: 'inbox',
      pages: [
        {
          id: 'inbox',
          title: 'Inbox',
          content: 'Call the plumber',
          createdAt: TASK.createdAt,
          updatedAt: TASK.createdAt,
        },
      ],
    });
    const { page } = await openApp({
      entries: {
        ...browserTasks([demoTask]),
        'quorvel:demo-backup.json': JSON.stringify({
          backup: { savedAt: TASK.createdAt, tasks: [TASK], scribble: inbox },
        }),
      },
    });
    await page.waitForFunction(
      () => localStorage.getItem('quorvel:demo-backup.json') === '{}',
      null,
      { timeout: 10000 },
    );
    const titles = await page.evaluate(() =>
      window.__QUORVEL_TASK_STORE__.currentTasks().map((task) => task.title),
    );
    assert.deepEqual(titles, ['Water the plants']);
    const stored = await page.evaluate(
      () => JSON.parse(localStorage.getItem('quorvel:web-tasks.json')).tasks,
    );
    assert.deepEqual(
      stored.map((task) => task.title),
      ['Water the plants'],
    );
    const scribble = await page.evaluate(
      () => JSON.parse(localStorage.getItem('quorvel:scribble.json')).content,
    );
    assert.ok(scribble.includes('Call the plumber'), scribble);
  });

  it('ends a refused update check in its own status row', async () => {
    const { page } = await openApp({
      shell: {
        'plugin:updater|check': { error: 'Command plugin:updater|check not allowed by ACL' },
      },
    });
    await openSettings(page);
    const button = page.getByRole('button', { name: 'Check for updates' });
    await button.scrollIntoViewIfNeeded();
    await button.click();
    await page
      .locator('.about-text--status', {
        hasText: 'Updates are disabled for this build (missing updater permissions).',
      })
      .waitFor();
    await waitForToast(page, 'Updates are disabled for this build.');
  });
});
