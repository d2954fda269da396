// @ts-check
// The page's task store inside the real app: every operation goes through the native commands
// to SQLite, and what it stored is there after a restart.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { test } from 'node:test';
import { invoke, makeHome, withApp } from './harness.mjs';

/** Runs `body` (the text of an async function taking the store) in the page; answers its value. */
async function inStore(driver, body, ...args) {
  const answer = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const args = Array.from(arguments).slice(0, -1);
     const run = async () => {
       const deadline = Date.now() + 10000;
       while (window.__QUORVEL_TASK_STORE__?.currentLoadState().status !== 'ready') {
         if (Date.now() > deadline) throw new Error('the task store never loaded');
         await new Promise((r) => setTimeout(r, 50));
       }
       return (${body})(window.__QUORVEL_TASK_STORE__, ...args);
     };
     run().then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    ...args,
  );
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

const snapshot = (driver) => inStore(driver, 'async (store) => store.currentTasks()');

/** Yesterday 09:00 local, and the date a daily task due then rolls to now. */
function dailyDates(now = new Date()) {
  const due = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 9, 0);
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 9, 0);
  const next =
    today > now ? today : new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 9, 0);
  return { due: due.toISOString(), next: next.toISOString() };
}

test('every store operation reaches SQLite and survives a restart', async () => {
  const home = makeHome();
  const { due, next } = dailyDates();
  let before;
  try {
    await withApp(home, async (driver) => {
      const result = await inStore(
        driver,
        `async (store, due) => {
           const milk = await store.addTask('  Buy milk  ');
           const plants = await store.addTask('Water plants', { dueDate: due, recurrence: 'daily' });
           const call = await store.addTask('Call mum', { ink: 'ember' });
           const draft = await store.addTask('Draft');
           await store.updateTaskTitle(call.id, 'Call mum <b>today</b>');
           await store.setTaskInk(milk.id, 'lagoon');
           await store.setTaskRecurrence(draft.id, 'custom:week:2');
           await store.setTaskDueDate(draft.id, '2030-01-02T15:00:00.000Z');
           await store.setTaskDueDate(draft.id, null);
           const copy = await store.duplicateTask(milk.id);
           await store.reorderNoDateTasks([draft.id, copy.id, call.id, milk.id]);
           const rolled = await store.toggleComplete(plants.id);
           const done = await store.toggleComplete(call.id);
           await store.deleteTask(draft.id);
           return { milk: milk.title, rolled, done, copy };
         }`,
        due,
      );
      assert.equal(result.milk, 'Buy milk');
      assert.deepEqual(
        [
          result.rolled.isCompleted,
          result.rolled.dueDate && new Date(result.rolled.dueDate).toISOString(),
        ],
        [false, next],
      );
      assert.equal(result.done.isCompleted, true);
      assert.ok(result.done.completedAt);
      before = await snapshot(driver);
      const native = await invoke(driver, 'get_tasks');
      assert.ok(native.ok, native.error);
      assert.deepEqual(native.value.map((task) => task.id).sort(), before.map((t) => t.id).sort());
      assert.deepEqual(
        before.map((task) => [task.title, task.isCompleted, task.ink, task.recurrence]),
        [
          ['Water plants', false, null, 'daily'],
          ['Buy milk (copy)', false, 'lagoon', 'none'],
          ['Buy milk', false, 'lagoon', 'none'],
          ['Call mum <b>today</b>', true, 'ember', 'none'],
        ],
      );
      // The reorder put the copy ahead of the original.
      assert.equal(before[1].id, result.copy.id);
    });
    await withApp(home, async (driver) => {
      assert.deepEqual(await snapshot(driver), before);
    });
  } finally {
    home.remove();
  }
});

test('export then import round-trips the tasks through "tasks.json"', async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      const { path, exported, cleared, imported, listed } = await inStore(
        driver,
        `async (store) => {
           await store.addTask('First');
           await store.addTask('Second', { dueDate: '2031-05-06T07:08:00.000Z', ink: 'sky' });
           const exported = store.currentTasks();
           const path = await store.exportTasks();
           await store.clearAllTasks();
           const cleared = store.currentTasks();
           const imported = await store.importTasks();
           return { path, exported, cleared, imported, listed: store.currentTasks() };
         }`,
      );
      assert.equal(path, `${home.dataDir}/tasks.json`);
      assert.ok(existsSync(path));
      assert.deepEqual(cleared, []);
      assert.equal(imported.length, 2);
      const shape = (tasks) =>
        tasks.map((task) => [
          task.id,
          task.title,
          task.dueDate && new Date(task.dueDate).toISOString(),
          task.ink,
        ]);
      assert.deepEqual(shape(listed), shape(exported));
    });
  } finally {
    home.remove();
  }
});
