// Task list timing in chromium: first render of 1,000 and 10,000 tasks after load and one
// completion toggle, each beside a floor of the same cards built with plain DOM calls in the
// same page. The floor copies the rendered list (its elements, classes, attributes and texts,
// so the same styles apply) and builds it again with createElement, setAttribute and append.
// Render times run until the cards are styled and laid out, for the list and the floor alike. Usage: node bench/frontend/taskList.bench.mjs [built page folder]
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { startStaticServer } from '../../frontend/browser-tests/staticServer.mjs';

const pageDir = resolve(process.argv[2] ?? process.env.QUORVEL_FRONTEND_OUT ?? 'build/frontend');
const RUNS = Number(process.env.QUORVEL_BENCH_RUNS ?? 7);
const TOGGLES = Number(process.env.QUORVEL_BENCH_TOGGLES ?? 15);
const COMPLETION_WAIT_MS = 180;
const COUNTS = (process.env.QUORVEL_BENCH_COUNTS ?? '1000,10000').split(',').map(Number);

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
            const inDocument = performance.now();
            // Styled and laid out, as the next frame needs them.
            document.body.getBoundingClientRect();
            done({ inDocument, shown: performance.now() });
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

/** The rendered list built again with plain DOM calls, timed until it is laid out. */
async function floorTime(page) {
  return page.evaluate(async () => {
    const list = document.querySelector('.task-list');
    const recipeOf = (node) => {
      if (node.nodeType === Node.TEXT_NODE) return node.data;
      if (node.nodeType !== Node.ELEMENT_NODE) return null;
      return {
        tag: node.localName,
        ns: node.namespaceURI,
        attributes: [...node.attributes].map((a) => [a.name, a.value]),
        children: [...node.childNodes].map(recipeOf).filter((child) => child !== null),
      };
    };
    const recipe = recipeOf(list);
    const html = 'http://www.w3.org/1999/xhtml';
    const build = (part) => {
      if (typeof part === 'string') return document.createTextNode(part);
      const element =
        part.ns === html
          ? document.createElement(part.tag)
          : document.createElementNS(part.ns, part.tag);
      for (const [name, value] of part.attributes) element.setAttribute(name, value);
      for (const child of part.children) element.append(build(child));
      return element;
    };
    list.style.display = 'none';
    document.body.getBoundingClientRect();
    const start = performance.now();
    const copy = build(recipe);
    list.after(copy);
    const inDocument = performance.now() - start;
    document.body.getBoundingClientRect();
    const shown = performance.now() - start;
    copy.remove();
    list.style.display = '';
    document.body.getBoundingClientRect();
    return { inDocument, shown };
  });
}

/** Click to checked box, and click to the card under "Completed" minus the 180 ms wait. */
async function toggleTimes(page, index) {
  return page.evaluate(
    async ({ index, wait }) => {
      // A repeating task comes back open with its next date instead of moving: leave those out.
      const cards = [
        ...document.querySelectorAll(
          '[data-section="no-date"] .task-card, [data-section="upcoming"] .task-card',
        ),
      ].filter((card) => !card.querySelector('.task-card__repeat-icon'));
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

/** What the DOM does for one toggle, with plain DOM calls: check the box, move the card. */
async function floorToggle(page, index) {
  return page.evaluate((index) => {
    const items = [
      ...document.querySelectorAll(
        '[data-section="no-date"] .task-list__item, [data-section="upcoming"] .task-list__item',
      ),
    ];
    const item = items[index % items.length];
    const home = item.parentElement;
    const after = item.nextSibling;
    const completed = document.querySelector('[data-section="completed"] [role="list"]');
    const start = performance.now();
    item.querySelector('.task-card__checkbox').classList.add('task-card__checkbox--checked');
    completed.prepend(item);
    const elapsed = performance.now() - start;
    item.querySelector('.task-card__checkbox').classList.remove('task-card__checkbox--checked');
    home.insertBefore(item, after);
    return elapsed;
  }, index);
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
  const baselineShown = [];
  for (let run = 0; run < RUNS; run += 1) {
    const { page, time } = await loadTime(context, server.url + '/', []);
    baseline.push(time.inDocument);
    baselineShown.push(time.shown);
    await page.close();
  }
  console.log(
    `empty list after load: in document ${fmt(baseline)}; laid out ${fmt(baselineShown)}`,
  );
  const base = percentile(baseline, 50);
  const baseShown = percentile(baselineShown, 50);
  for (const count of COUNTS) {
    const tasks = makeTasks(count);
    const render = [];
    const renderShown = [];
    const floor = [];
    const floorShown = [];
    let lastPage = null;
    for (let run = 0; run < Math.max(3, Math.round(RUNS / (count / 1000))); run += 1) {
      const { page, time } = await loadTime(context, server.url + '/', tasks);
      render.push(time.inDocument - base);
      renderShown.push(time.shown - baseShown);
      const built = await floorTime(page);
      floor.push(built.inDocument);
      floorShown.push(built.shown);
      if (lastPage) await lastPage.close();
      lastPage = page;
    }
    const ratio = (a, b) => (percentile(a, 50) / percentile(b, 50)).toFixed(2);
    console.log(
      `${count} tasks, first render after load (minus the empty page), laid out: ${fmt(renderShown)}; plain DOM floor ${fmt(floorShown)}; ratio p50 ${ratio(renderShown, floorShown)} (goal for 1000: 3)`,
    );
    console.log(
      `${count} tasks, first render, cards in the document: ${fmt(render)}; plain DOM floor ${fmt(floor)}; ratio p50 ${ratio(render, floor)}`,
    );
    const checked = [];
    const moved = [];
    const toggleFloor = [];
    for (let index = 0; index < TOGGLES; index += 1) {
      const result = await toggleTimes(lastPage, index * 3);
      checked.push(result.checked);
      moved.push(result.moved);
      toggleFloor.push(await floorToggle(lastPage, index * 3 + 1));
    }
    console.log(
      `${count} tasks, toggle click to checked box: ${fmt(checked)}; click to card under "Completed" (180 ms wait not counted): ${fmt(moved)} (goal for 1000: 16); plain DOM floor ${fmt(toggleFloor)}`,
    );
    await lastPage.close();
  }
} finally {
  await context.close();
  await server.close();
  await rm(profile, { recursive: true, force: true });
}
