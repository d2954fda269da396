// @ts-check
// Task list timing in chromium: first render of 1,000 and 10,000 tasks after load and one
// completion toggle, each beside a floor of the same cards built with plain DOM calls in the
// same page. The floor copies the rendered list (its elements, classes, attributes and texts,
// so the same styles apply) and builds it again with createElement, setAttribute and append.
// Render times run until the cards are styled and laid out, for the list and the floor alike.
// The JS heap is V8's own figure after a forced collection, empty and with the tasks.
// Usage: node bench/frontend/taskList.bench.mjs [built page folder]
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { startStaticServer } from '../../frontend/browser-tests/staticServer.mjs';
import {
  COMPLETION_WAIT_MS,
  floorBuild,
  floorToggle,
  fmt,
  makeTasks,
  percentile,
  ratio,
  toggleOnce,
} from './taskListPage.mjs';

const pageDir = resolve(process.argv[2] ?? process.env.QUORVEL_FRONTEND_OUT ?? 'build/frontend');
const RUNS = Number(process.env.QUORVEL_BENCH_RUNS ?? 7);
const TOGGLES = Number(process.env.QUORVEL_BENCH_TOGGLES ?? 15);
const COUNTS = (process.env.QUORVEL_BENCH_COUNTS ?? '1000,10000').split(',').map(Number);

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

/**
 * A fresh page with `tasks`, a second after its list is in: V8's JS heap after a forced full
 * collection (the page's renderer runs no other page by then) and the document's elements.
 */
async function heapAndElements(context, url, tasks) {
  const { page } = await loadTime(context, url, tasks);
  try {
    await page.waitForTimeout(1000);
    const cdp = await context.newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    const elements = await page.evaluate(() => document.getElementsByTagName('*').length);
    return `JS heap ${(usedSize / 1024 / 1024).toFixed(1)} MiB, ${elements} elements`;
  } finally {
    await page.close();
  }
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
  console.log(
    `empty list, after a full collection: ${await heapAndElements(context, server.url + '/', [])}`,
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
      const built = await page.evaluate(floorBuild);
      floor.push(built.inDocument);
      floorShown.push(built.shown);
      if (lastPage) await lastPage.close();
      lastPage = page;
    }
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
      const result = await lastPage.evaluate(toggleOnce, {
        index: index * 3,
        wait: COMPLETION_WAIT_MS,
      });
      checked.push(result.checked);
      moved.push(result.moved);
      toggleFloor.push(await lastPage.evaluate(floorToggle, index * 3 + 1));
    }
    console.log(
      `${count} tasks, toggle click to checked box: ${fmt(checked)}; click to card under "Completed" (180 ms wait not counted): ${fmt(moved)} (goal for 1000: 16); plain DOM floor ${fmt(toggleFloor)}`,
    );
    await lastPage.close();
    console.log(
      `${count} tasks, after a full collection: ${await heapAndElements(context, server.url + '/', tasks)}`,
    );
  }
} finally {
  await context.close();
  await server.close();
  await rm(profile, { recursive: true, force: true });
}
