// @ts-check
// The scribble store and quick capture in the built page, in Debian's chromium, with the clock
// fixed: the older browser-local copy, and a capture driven by the real keyboard under a
// stand-in shell that sends "quick-capture-triggered".
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchTestBrowser } from './chromium.mjs';
import { fakeShellScript } from './fakeInternals.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';
import { BOARD_SHELL_ANSWERS } from './boardShellAnswers.mjs';

const NOW = new Date('2026-03-04T14:00:00.000Z');
const TASK_ID = '0b6c2f0e-5a43-4c54-9d0e-6d8f3f2b1a11';

const server = servePage(builtPageDir());
let browser;
let context;

before(async () => {
  browser = await launchTestBrowser('quorvel-scribble', { viewport: { width: 400, height: 600 } });
  context = browser.context;
});

after(async () => {
  await browser?.close();
});

async function openPage({ storage = {}, shell = null, colorScheme = 'light' } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // Time stands still unless a test runs it forward.
  await page.clock.install({ time: new Date(NOW.getTime() - 1000) });
  await page.clock.pauseAt(NOW);
  await page.emulateMedia({ colorScheme });
  await page.addInitScript(
    ({ storage, shell, fakeShellScript }) => {
      // Only the first load of a test starts from a clean slate; reloads keep what was saved.
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1');
        localStorage.clear();
        for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      }
      if (shell) {
        (0, eval)(fakeShellScript);
        window.__installFakeShell(shell);
      }
    },
    { storage, shell, fakeShellScript },
  );
  await page.goto(server.url + '/');
  await page.getByRole('navigation', { name: 'Workspace view' }).waitFor();
  return { page, errors };
}

function savedWorkspace(page) {
  return page.evaluate(() => {
    const entry = JSON.parse(localStorage.getItem('quorvel:scribble.json') ?? '{}');
    return entry.content ? { ...entry, workspace: JSON.parse(entry.content) } : entry;
  });
}

const LEGACY = JSON.stringify({
  activePageId: 'demo-plan',
  pages: [
    {
      id: 'demo-plan',
      title: 'Launch plan',
      content: 'Draft the announcement\nBook the venue',
      updatedAt: '2026-03-01T09:00:00.000Z',
    },
  ],
});

describe('the older browser-local copy', () => {
  it('is merged at start, removed, and marked', async () => {
    const { page, errors } = await openPage({ storage: { 'scribble.pages.v2': LEGACY } });
    await page.waitForFunction(() => localStorage.getItem('scribble.pages.migrated.v1') === 'true');
    const saved = await savedWorkspace(page);
    assert.deepEqual(
      saved.workspace.pages.map((p) => p.id),
      ['inbox', 'demo-plan'],
    );
    assert.deepEqual(
      saved.workspace.pages[1].document.lines.map((l) => l.text),
      ['Draft the announcement', 'Book the venue'],
    );
    assert.equal(saved.updated_at, NOW.toISOString());
    assert.equal(await page.evaluate(() => localStorage.getItem('scribble.pages.v2')), null);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('with the marker set, is merged only on the refresh event', async () => {
    const { page } = await openPage({
      storage: { 'scribble.pages.v2': LEGACY, 'scribble.pages.migrated.v1': 'true' },
    });
    await page.waitForFunction(() => localStorage.getItem('quorvel:scribble.json') !== null);
    assert.deepEqual(
      (await savedWorkspace(page)).workspace.pages.map((p) => p.id),
      ['inbox'],
    );
    assert.notEqual(await page.evaluate(() => localStorage.getItem('scribble.pages.v2')), null);
    await page.evaluate(() => window.dispatchEvent(new Event('quorvel:scribble-pages-refresh')));
    await page.waitForFunction(() => localStorage.getItem('scribble.pages.v2') === null);
    await page.waitForFunction(() =>
      localStorage.getItem('quorvel:scribble.json').includes('demo-plan'),
    );
    await page.close();
  });

  // The copy has no inbox page; the user's inbox, written before now, keeps its lines.
  const INBOX_LINES = ['buy milk', 'call Bo'];
  const stored = JSON.stringify({
    content: JSON.stringify({
      version: 1,
      activePageId: 'inbox',
      pages: [
        {
          id: 'inbox',
          title: 'Inbox',
          document: {
            version: 2,
            lines: INBOX_LINES.map((text, index) => ({ id: `l${index}`, text, ink: null })),
          },
          createdAt: '2026-03-02T09:00:00.000Z',
          updatedAt: '2026-03-02T09:00:00.000Z',
        },
      ],
    }),
    updated_at: '2026-03-02T09:00:00.000Z',
  });
  for (const [when, marker] of [
    ['at start', null],
    ['on the refresh event', 'true'],
  ]) {
    it(`leaves the inbox lines when merged ${when}`, async () => {
      const storage = { 'quorvel:scribble.json': stored, 'scribble.pages.v2': LEGACY };
      if (marker) storage['scribble.pages.migrated.v1'] = marker;
      const { page, errors } = await openPage({ storage });
      if (marker) {
        await page.waitForFunction(() => localStorage.getItem('quorvel:scribble.json') !== null);
        await page.evaluate(() =>
          window.dispatchEvent(new Event('quorvel:scribble-pages-refresh')),
        );
      }
      await page.waitForFunction(() => localStorage.getItem('scribble.pages.v2') === null);
      await page.waitForFunction(() =>
        localStorage.getItem('quorvel:scribble.json').includes('demo-plan'),
      );
      const pages = (await savedWorkspace(page)).workspace.pages;
      assert.deepEqual(
        pages.map((p) => [p.id, p.document.lines.map((l) => l.text)]),
        [
          ['inbox', INBOX_LINES],
          ['demo-plan', ['Draft the announcement', 'Book the venue']],
        ],
      );
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe('quick capture from the shortcut event', () => {
  async function openCapture(page) {
    await page.waitForFunction(() =>
      [...window.__fakeShell.listeners.values()].some((l) => l.event === 'quick-capture-triggered'),
    );
    await page.evaluate(() =>
      window.__fakeShell.emit('quick-capture-triggered', { source: 'shortcut' }),
    );
    const dialog = page.getByRole('dialog', { name: 'Quick capture' });
    await dialog.waitFor();
    return dialog;
  }

  it('captures two typed lines to the top of the inbox and flashes the peek', async () => {
    const { page, errors } = await openPage({ shell: BOARD_SHELL_ANSWERS });
    await page.waitForFunction(() => localStorage.getItem('quorvel:scribble.json') !== null);
    await openCapture(page);
    const field = page.getByPlaceholder('Capture a task…');
    await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
    await page.keyboard.type('Call the plumber');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('Renew **passport**');
    assert.equal(await field.inputValue(), 'Call the plumber\nRenew **passport**');
    await page.keyboard.press('Control+Enter');
    await page.getByRole('status').filter({ hasText: 'Captured 2 scribbles' }).waitFor();
    await page.clock.runFor(300);
    await page.getByRole('dialog', { name: 'Quick capture' }).waitFor({ state: 'detached' });

    const peek = page.getByRole('dialog', { name: 'Scribble preview' });
    await peek.waitFor();
    const rows = await page.locator('.scribble-peek__row').allTextContents();
    assert.deepEqual(
      rows.map((r) => r.trim()),
      ['Call the plumber', 'Renew passport'],
    );
    assert.equal(await page.locator('.scribble-peek__row strong').textContent(), 'passport');
    await page.waitForFunction(() =>
      (localStorage.getItem('quorvel:scribble.json') ?? '').includes('Renew'),
    );
    const saved = await savedWorkspace(page);
    const inbox = saved.workspace.pages.find((p) => p.id === 'inbox');
    assert.deepEqual(
      inbox.document.lines.map((l) => l.text),
      ['Call the plumber', 'Renew **passport**', ''],
    );

    // Shown for 2.4 s after the capture, then gone.
    await page.clock.runFor(2000);
    assert.equal(await peek.count(), 1);
    await page.clock.runFor(400);
    await peek.waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('pulses the open card on a second trigger and keeps Tab in the field', async () => {
    const { page } = await openPage({ shell: BOARD_SHELL_ANSWERS });
    await openCapture(page);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'TEXTAREA');
    const pulsing = () =>
      page.evaluate(() =>
        document
          .getElementById('quick-capture-card')
          .classList.contains('quick-capture-card--pulse'),
      );
    await page.evaluate(() =>
      window.__fakeShell.emit('quick-capture-triggered', { source: 'shortcut' }),
    );
    await page.clock.runFor(20);
    assert.equal(await pulsing(), true);
    await page.clock.runFor(250);
    assert.equal(await pulsing(), false);
    const opened = await page.evaluate(
      () =>
        window.__fakeShell.calls.filter(
          (c) => c.cmd === 'log_metric_event_command' && c.args.kind === 'quick_capture_opened',
        ).length,
    );
    assert.equal(opened, 1);
    await page.keyboard.press('Enter');
    await page.getByRole('dialog', { name: 'Quick capture' }).waitFor();
    assert.equal(
      await page
        .getByRole('status')
        .filter({ hasText: 'Type something before capturing.' })
        .count(),
      1,
    );
    await page.keyboard.press('Escape');
    await page.clock.runFor(300);
    await page.getByRole('dialog', { name: 'Quick capture' }).waitFor({ state: 'detached' });
    await page.close();
  });

  it('gives the focus back to the card that had it', async () => {
    const { page } = await openPage({
      shell: {
        ...BOARD_SHELL_ANSWERS,
        get_tasks: [
          {
            id: TASK_ID,
            title: 'Water the ferns',
            due_date: null,
            is_completed: false,
            completed_at: null,
            created_at: '2026-03-01T09:00:00.000Z',
            sort_order: 0,
            recurrence: 'none',
            ink: null,
          },
        ],
      },
    });
    const card = page.locator(`[data-task-id="${TASK_ID}"]`);
    await card.waitFor();
    const box = await card.boundingBox();
    await page.mouse.click(box.x + 6, box.y + 6);
    await page.waitForFunction(
      (id) => /** @type {HTMLElement | null} */ (document.activeElement)?.dataset?.taskId === id,
      TASK_ID,
    );
    await openCapture(page);
    await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
    // Shift+Tab from the field stays in the dialog too.
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'TEXTAREA');
    await page.keyboard.press('Escape');
    await page.waitForFunction(
      (id) => /** @type {HTMLElement | null} */ (document.activeElement)?.dataset?.taskId === id,
      TASK_ID,
    );
    await page.clock.runFor(300);
    await page.getByRole('dialog', { name: 'Quick capture' }).waitFor({ state: 'detached' });
    await page.close();
  });

  it('opens nothing while another modal dialog is open', async () => {
    const { page } = await openPage({ shell: BOARD_SHELL_ANSWERS });
    await page.waitForFunction(() =>
      [...window.__fakeShell.listeners.values()].some((l) => l.event === 'quick-capture-triggered'),
    );
    await page.evaluate(() => {
      const dialog = document.createElement('div');
      dialog.setAttribute('role', 'dialog');
      dialog.setAttribute('aria-modal', 'true');
      dialog.setAttribute('aria-label', 'Command palette');
      document.body.append(dialog);
      window.__fakeShell.emit('quick-capture-triggered', { source: 'shortcut' });
    });
    await page.clock.runFor(500);
    assert.equal(await page.getByRole('dialog', { name: 'Quick capture' }).count(), 0);
    await page.close();
  });
});
