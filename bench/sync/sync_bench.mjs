// @ts-check
// Sync benchmark in chromium against the hosted-backend stand-in: flushing 1,000 queued task
// changes and the start-up pull of 10,000 remote tasks, each beside the same requests made as
// plain fetch calls. Prints time and request count of each.
import { rm } from 'node:fs/promises';
import { buildSyncPage } from '../../tests/support/syncPage/build.mjs';
import { launchTestBrowser } from '../../frontend/browser-tests/chromium.mjs';
import { startStandIn } from '../../tests/support/standIn.mjs';
import { startStaticServer } from '../../frontend/browser-tests/staticServer.mjs';

const QUEUED = 1000;
const REMOTE_TASKS = 10000;
const RUNS = 3;
const EMAIL = 'bench@example.com';
const PASSWORD = 'bench-password';

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

const standIn = await startStandIn();
const out = await buildSyncPage(standIn);
const server = await startStaticServer(out);
const browser = await launchTestBrowser('quorvel-sync-bench-profile');
const { context } = browser;

async function benchPage() {
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => window.syncPage);
  return page;
}

const rest = (path) => (method, requestPath) => requestPath === path && method !== 'WS';

try {
  const { id: userId } = await standIn.hooks.createUser(EMAIL, PASSWORD);
  const page = await benchPage();
  const token = await page.evaluate(([e, p]) => window.syncPage.signIn(e, p), [EMAIL, PASSWORD]);

  // 1. Flushing the queue.
  const flush = { ms: [], requests: [] };
  const plain = { ms: [], requests: [] };
  for (let run = 0; run < RUNS; run++) {
    await page.evaluate((count) => window.syncPage.queueUpserts(count), QUEUED);
    standIn.hooks.clearRequests();
    flush.ms.push(await page.evaluate(() => window.syncPage.timeFlush()));
    flush.requests.push(standIn.hooks.requestCount(rest('/rest/v1/tasks')));

    standIn.hooks.clearRequests();
    plain.ms.push(
      await page.evaluate(
        async ({ url, key, token, userId, count }) => {
          const at = new Date().toISOString();
          const t0 = performance.now();
          for (let index = 0; index < count; index++) {
            const row = {
              id: crypto.randomUUID(),
              title: `Queued task ${index}`,
              due_date: null,
              is_completed: false,
              completed_at: null,
              created_at: at,
              sort_order: index,
              user_id: userId,
              recurrence: 'none',
              ink: null,
            };
            const reply = await fetch(`${url}/rest/v1/tasks?on_conflict=id`, {
              method: 'POST',
              headers: {
                apikey: key,
                Authorization: `Bearer ${token}`,
                'Content-Type': 'application/json',
                Prefer: 'resolution=merge-duplicates',
              },
              body: JSON.stringify(row),
            });
            if (!reply.ok) throw new Error(`upsert failed: ${reply.status}`);
          }
          return performance.now() - t0;
        },
        { url: standIn.url, key: standIn.anonKey, token, userId, count: QUEUED },
      ),
    );
    plain.requests.push(standIn.hooks.requestCount(rest('/rest/v1/tasks')));
  }
  const flushMs = median(flush.ms);
  const plainMs = median(plain.ms);
  console.log(
    `flush ${QUEUED} queued upserts: ${flushMs.toFixed(0)} ms, ${median(flush.requests)} requests` +
      ` | plain fetch, same requests: ${plainMs.toFixed(0)} ms, ${median(plain.requests)} requests` +
      ` | ratio ${(flushMs / plainMs).toFixed(2)}`,
  );

  // 2. The start-up pull of the remote list.
  for (const row of await standIn.hooks.rows('tasks', userId))
    await standIn.hooks.deleteRow('tasks', row.id);
  const created = new Date().toISOString();
  await standIn.hooks.writeRow(
    'tasks',
    Array.from({ length: REMOTE_TASKS }, (_, index) => ({
      id: crypto.randomUUID(),
      title: `Remote task ${index}`,
      created_at: created,
      sort_order: index,
      user_id: userId,
      is_completed: index % 7 === 0,
    })),
  );
  const pull = { ms: [], requests: [], tasks: 0 };
  const plainPull = { ms: [], requests: [] };
  for (let run = 0; run < RUNS; run++) {
    standIn.hooks.clearRequests();
    const started = await benchPage();
    const { ms, tasks } = await started.evaluate(() => window.syncPage.timeStartupPull());
    pull.ms.push(ms);
    pull.tasks = tasks;
    pull.requests.push(standIn.hooks.requestCount((method) => method !== 'WS'));
    await started.close();

    standIn.hooks.clearRequests();
    const bare = await context.newPage();
    await bare.goto(`${server.url}/index.html`);
    plainPull.ms.push(
      await bare.evaluate(
        async ({ url, key, token, userId }) => {
          const query =
            'select=id,title,due_date,is_completed,completed_at,created_at,sort_order,recurrence,ink' +
            `&user_id=eq.${userId}&order=is_completed.asc,sort_order.asc,created_at.asc`;
          const reply = await fetch(`${url}/rest/v1/tasks?${query}`, {
            headers: { apikey: key, Authorization: `Bearer ${token}` },
          });
          const rows = await reply.json();
          if (rows.length === 0) throw new Error('no rows');
          return performance.now();
        },
        { url: standIn.url, key: standIn.anonKey, token, userId },
      ),
    );
    plainPull.requests.push(standIn.hooks.requestCount((method) => method !== 'WS'));
    await bare.close();
  }
  const pullMs = median(pull.ms);
  const plainPullMs = median(plainPull.ms);
  console.log(
    `start-up pull of ${REMOTE_TASKS} remote tasks (page start to list converted, ${pull.tasks} tasks):` +
      ` ${pullMs.toFixed(0)} ms, ${median(pull.requests)} requests` +
      ` | plain fetch from page start: ${plainPullMs.toFixed(0)} ms, ${median(plainPull.requests)} requests` +
      ` | ratio ${(pullMs / plainPullMs).toFixed(2)}`,
  );
} finally {
  await browser.close();
  await server.close();
  await standIn.close();
  await rm(out, { recursive: true, force: true });
}
