// @ts-check
// The task store of the built page in a plain browser, driven through its window property.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchTestBrowser } from './chromium.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';

const NOW = new Date('2026-03-04T14:00:00Z');
const TASKS_ENTRY = 'quorvel:web-tasks.json';
const V4_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const server = servePage(builtPageDir());
let browser;
let context;

before(async () => {
  browser = await launchTestBrowser('quorvel-tasks', { timezoneId: 'UTC' });
  context = browser.context;
});

after(async () => {
  await browser?.close();
});

/** A page of the app whose local storage holds exactly `entries` when it starts. */
async function openApp(entries = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.setFixedTime(NOW);
  // Toasts stay on screen for under two seconds: note every one that appears.
  await page.addInitScript(() => {
    window.__shownToasts = [];
    new MutationObserver(() => {
      for (const toast of document.querySelectorAll('.toast[role="status"]')) {
        const text = toast.textContent.trim();
        if (!window.__shownToasts.includes(text)) window.__shownToasts.push(text);
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await page.goto(server.url + '/');
  await page.evaluate((entries) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, entries);
  await page.reload();
  await waitForStore(page);
  return { page, errors };
}

async function waitForStore(page) {
  await page.waitForFunction(
    () => window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'ready',
  );
}

function storedTasks(page) {
  return page.evaluate(
    (key) => JSON.parse(localStorage.getItem(key) ?? '{"tasks":[]}').tasks,
    TASKS_ENTRY,
  );
}

describe('the task store in a plain browser', () => {
  beforeEach(async () => {
    for (const page of context.pages()) await page.close();
  });

  it('keeps "Buy milk" in the browser store across a reload', async () => {
    const { page, errors } = await openApp();
    const created = await page.evaluate(() => window.__QUORVEL_TASK_STORE__.addTask('Buy milk'));
    assert.match(created.id, V4_ID);
    const [stored] = await storedTasks(page);
    assert.deepEqual(stored, {
      id: created.id,
      title: 'Buy milk',
      dueDate: null,
      isCompleted: false,
      completedAt: null,
      createdAt: NOW.toISOString(),
      sortOrder: 0,
      recurrence: 'none',
      ink: null,
    });
    await page.reload();
    await waitForStore(page);
    const listed = await page.evaluate(() => window.__QUORVEL_TASK_STORE__.currentTasks());
    assert.deepEqual(listed, [stored]);
    assert.deepEqual(errors, []);
  });

  it('drives every operation through the window property', async () => {
    const { page } = await openApp();
    const result = await page.evaluate(async () => {
      const store = window.__QUORVEL_TASK_STORE__;
      const a = await store.addTask('A', { ink: 'ember' });
      const b = await store.addTask('B', {
        dueDate: '2026-03-05T09:00:00.000Z',
        recurrence: 'daily',
      });
      await store.toggleComplete(b.id);
      await store.updateTaskTitle(a.id, 'A2');
      const copy = await store.duplicateTask(a.id);
      await store.setTaskInk(copy.id, null);
      await store.deleteTask(a.id);
      let frozen = false;
      try {
        window.__QUORVEL_TASK_STORE__ = null;
      } catch {
        frozen = true;
      }
      return {
        titles: store.currentTasks().map((task) => [task.title, task.dueDate, task.ink]),
        frozen: frozen || window.__QUORVEL_TASK_STORE__ === store,
        isFrozen: Object.isFrozen(store),
      };
    });
    assert.deepEqual(result, {
      titles: [
        ['B', '2026-03-06T09:00:00.000Z', null],
        ['A2', null, null],
      ],
      frozen: true,
      isFrozen: true,
    });
  });

  it('leaves a corrupt entry byte for byte and says so', async () => {
    const raw = '{"tasks": [ {"id": "a"';
    const { page } = await openApp({ [TASKS_ENTRY]: raw });
    await page.waitForFunction(() =>
      window.__shownToasts.includes(
        'Saved tasks could not be read; changes last until the page closes.',
      ),
    );
    await page.evaluate(() => window.__QUORVEL_TASK_STORE__.addTask('Only in memory'));
    const state = await page.evaluate(
      (key) => ({
        entry: localStorage.getItem(key),
        titles: window.__QUORVEL_TASK_STORE__.currentTasks().map((task) => task.title),
      }),
      TASKS_ENTRY,
    );
    assert.deepEqual(state, { entry: raw, titles: ['Only in memory'] });
  });

  it('leaves one coalesced entry per task in the queue of an unconfigured build', async () => {
    const { page } = await openApp();
    const ids = await page.evaluate(async () => {
      const store = window.__QUORVEL_TASK_STORE__;
      const a = await store.addTask('A');
      const b = await store.addTask('B');
      await store.updateTaskTitle(a.id, 'A2');
      await store.setTaskInk(a.id, 'sky');
      await store.toggleComplete(b.id);
      await store.toggleComplete(b.id);
      const c = await store.addTask('C');
      await store.deleteTask(c.id);
      return { a: a.id, b: b.id, c: c.id };
    });
    const queue = await page.evaluate(
      () => JSON.parse(localStorage.getItem('quorvel:task-mutations.json')).mutations,
    );
    assert.deepEqual(
      queue.map((entry) => [entry.type, entry.task?.id ?? entry.id, entry.task?.title]),
      [
        ['upsert', ids.a, 'A2'],
        ['upsert', ids.b, 'B'],
        ['delete', ids.c, undefined],
      ],
    );
    assert.equal(queue[0].task.ink, 'sky');
  });
});
