// Task list timing in chromium: first render of 1,000 and 10,000 tasks after load and one
// completion toggle, each beside a floor of the same cards built with plain DOM calls in the
// same page. Usage: node bench/frontend/taskList.bench.mjs [built page folder]
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { startStaticServer } from '../../frontend/browser-tests/staticServer.mjs';

const pageDir = resolve(process.argv[2] ?? process.env.QUORVEL_FRONTEND_OUT ?? 'build/frontend');
const RUNS = Number(process.env.QUORVEL_BENCH_RUNS ?? 7);
const TOGGLES = Number(process.env.QUORVEL_BENCH_TOGGLES ?? 15);
const COMPLETION_WAIT_MS = 180;

function makeTasks(count) {
  const now = Date.now();
  const inks = ['ember', 'lagoon', 'violet', 'forest', null];
  return Array.from({ length: count }, (_, index) => ({
    id: `00000000-0000-4000-8000-${String(index).padStart(12, '0')}`,
    title: `Task number ${index} with a reasonably long title`,
    dueDate: index % 3 === 0 ? null : new Date(now + (index - count / 2) * 3_600_000).toISOString(),
    isCompleted: index % 7 === 0,
    completedAt: index % 7 === 0 ? new Date(now - index * 60_000).toISOString() : null,
    createdAt: new Date(now - 86_400_000).toISOString(),
    sortOrder: index,
    recurrence: index % 11 === 0 ? 'daily' : 'none',
    ink: inks[index % inks.length],
  }));
}

const percentile = (values, p) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const fmt = (values) =>
  `p50 ${percentile(values, 50).toFixed(1)} ms  p99 ${percentile(values, 99).toFixed(1)} ms`;

/** Navigation start to `count` cards in the DOM (or the empty state for 0). */
async function loadTime(context, url, tasks) {
  const page = await context.newPage();
  await page.addInitScript(
    ({ payload, expected }) => {
      localStorage.clear();
      localStorage.setItem('quorvel:web-tasks.json', payload);
      window.__renderDone = new Promise((done) => {
        const check = () => {
          const ready =
            expected === 0
              ? document.querySelector('.empty-state')
              : document.querySelectorAll('.task-card').length >= expected;
          if (ready) {
            observer.disconnect();
            done(performance.now());
          }
        };
        const observer = new MutationObserver(check);
        observer.observe(document, { childList: true, subtree: true });
      });
    },
    { payload: JSON.stringify({ tasks }), expected: tasks.length },
  );
  await page.goto(url, { waitUntil: 'commit', timeout: 0 });
  const time = await page.evaluate(() => window.__renderDone);
  return { page, time };
}

/** The same cards built with plain DOM calls, into a detached list then attached. */
async function floorTime(page, count) {
  return page.evaluate((count) => {
    const start = performance.now();
    const root = document.createElement('section');
    for (let index = 0; index < count; index += 1) {
      const card = document.createElement('article');
      card.className = 'task-card';
      card.setAttribute('data-task-id', String(index));
      const box = document.createElement('button');
      box.className = 'task-card__checkbox';
      const title = document.createElement('h3');
      title.textContent = `Task number ${index}`;
      const meta = document.createElement('button');
      meta.className = 'task-card__date-button';
      meta.textContent = 'Tomorrow · 09:00';
      const ink = document.createElement('button');
      ink.className = 'task-card__ink-indicator';
      card.append(box, title, meta, ink);
      root.append(card);
    }
    document.body.append(root);
    root.getBoundingClientRect();
    const elapsed = performance.now() - start;
    root.remove();
    return elapsed;
  }, count);
}

/** Click to checked box, and click to the card under "Completed" minus the 180 ms wait. */
async function toggleTimes(page, index) {
  return page.evaluate(
    async ({ index, wait }) => {
      const cards = [
        ...document.querySelectorAll(
          '[data-section="no-date"] .task-card, [data-section="upcoming"] .task-card',
        ),
      ];
      const card = cards[index % cards.length];
      const id = card.getAttribute('data-task-id');
      const box = card.querySelector('.task-card__checkbox');
      const start = performance.now();
      box.click();
      await new Promise((r) => requestAnimationFrame(() => r()));
      const checked = box.classList.contains('task-card__checkbox--checked')
        ? performance.now() - start
        : NaN;
      await new Promise((done) => {
        const check = () => {
          if (document.querySelector(`[data-section="completed"] [data-task-id="${id}"]`)) {
            observer.disconnect();
            done();
          }
        };
        const observer = new MutationObserver(check);
        observer.observe(document, { childList: true, subtree: true });
        check();
      });
      return { checked, moved: performance.now() - start - wait };
    },
    { index, wait: COMPLETION_WAIT_MS },
  );
}

async function floorToggle(page) {
  return page.evaluate(() => {
    const from = document.createElement('div');
    const to = document.createElement('div');
    const card = document.createElement('article');
    card.innerHTML = '<button class="task-card__checkbox"></button><h3>x</h3>';
    from.append(card);
    document.body.append(from, to);
    const start = performance.now();
    card.firstElementChild.classList.add('task-card__checkbox--checked');
    to.append(card);
    to.getBoundingClientRect();
    const elapsed = performance.now() - start;
    from.remove();
    to.remove();
    return elapsed;
  });
}

const server = await startStaticServer(pageDir);
const profile = await mkdtemp(join(tmpdir(), 'quorvel-bench-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  chromiumSandbox: false,
  viewport: { width: 400, height: 600 },
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
await context.route(/fonts\.(googleapis|gstatic)\.com/, (route) => route.abort());
try {
  const baseline = [];
  for (let run = 0; run < RUNS; run += 1) {
    const { page, time } = await loadTime(context, server.url + '/', []);
    baseline.push(time);
    await page.close();
  }
  console.log(`empty list after load: ${fmt(baseline)}`);
  const base = percentile(baseline, 50);
  for (const count of [1000, 10000]) {
    const tasks = makeTasks(count);
    const render = [];
    const floor = [];
    let lastPage = null;
    for (let run = 0; run < Math.max(3, Math.round(RUNS / (count / 1000))); run += 1) {
      const { page, time } = await loadTime(context, server.url + '/', tasks);
      render.push(time - base);
      floor.push(await floorTime(page, count));
      if (lastPage) await lastPage.close();
      lastPage = page;
    }
    console.log(
      `${count} tasks, first render after load (minus the empty page): ${fmt(render)}; plain DOM floor ${fmt(floor)}; ratio p50 ${(percentile(render, 50) / percentile(floor, 50)).toFixed(2)}`,
    );
    const checked = [];
    const moved = [];
    const toggleFloor = [];
    for (let index = 0; index < TOGGLES; index += 1) {
      const result = await toggleTimes(lastPage, index * 3);
      checked.push(result.checked);
      moved.push(result.moved);
      toggleFloor.push(await floorToggle(lastPage));
    }
    console.log(
      `${count} tasks, toggle click to checked box: ${fmt(checked)}; click to card under "Completed" (180 ms wait not counted): ${fmt(moved)}; plain DOM floor ${fmt(toggleFloor)}`,
    );
    await lastPage.close();
  }
} finally {
  await context.close();
  await server.close();
  await rm(profile, { recursive: true, force: true });
}
