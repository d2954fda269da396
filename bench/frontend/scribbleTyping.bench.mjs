// @ts-check
// Typing into a 5,000-line scribble page in chromium: real key presses at the top, the middle
// and the end of the page, each timed from the key's keydown to the frame after the drawn layer
// changed. Beside it, the floor: parsing the same page's blocks once in Node.
// Usage: node bench/frontend/scribbleTyping.bench.mjs [built page folder]
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { createServer } from 'vite';
import { launchTestBrowser } from '../../frontend/browser-tests/chromium.mjs';
import { startStaticServer } from '../../frontend/browser-tests/staticServer.mjs';
import { scribblePage, scribbleStoreEntry } from './scribblePage.mjs';

const pageDir = resolve(process.argv[2] ?? process.env.QUORVEL_FRONTEND_OUT ?? 'build/frontend');
const KEYS_PER_PLACE = Number(process.env.QUORVEL_BENCH_KEYS ?? 110);
const GOAL_P50_MS = 16;

const percentile = (values, p) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

async function parseFloor(text) {
  const server = await createServer({
    configFile: false,
    root: resolve(import.meta.dirname, '../..'),
    logLevel: 'silent',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const { parseMarkdownBlocks } = await server.ssrLoadModule('/frontend/scribble/markdown.ts');
    const times = [];
    for (let i = 0; i < 40; i += 1) {
      const start = performance.now();
      parseMarkdownBlocks(text, { preserveBlankLines: true });
      times.push(performance.now() - start);
    }
    return times.slice(5);
  } finally {
    await server.close();
  }
}

async function typingTimes(page, place) {
  await page.evaluate((place) => {
    const field = /** @type {HTMLTextAreaElement} */ (
      document.querySelector('.scribble__textarea')
    );
    const lines = field.value.split('\n');
    const lineIndex =
      place === 'top' ? 1 : place === 'middle' ? Math.floor(lines.length / 2) : lines.length - 2;
    let at = 0;
    for (let i = 0; i < lineIndex; i += 1) at += lines[i].length + 1;
    at += lines[lineIndex].length;
    field.focus();
    field.setSelectionRange(at, at);
    // Keep the caret's line in view, as it is while typing.
    field.blur();
    field.focus();
    const layer = document.querySelector('.scribble__smart-layer-content');
    window.__typing = { times: [], pending: null };
    window.addEventListener(
      'keydown',
      () => {
        window.__typing.pending = performance.now();
      },
      true,
    );
    new MutationObserver(() => {
      const started = window.__typing.pending;
      if (started === null) return;
      window.__typing.pending = null;
      requestAnimationFrame(() => window.__typing.times.push(performance.now() - started));
    }).observe(layer, { subtree: true, childList: true, characterData: true });
  }, place);
  for (let i = 0; i < KEYS_PER_PLACE; i += 1) {
    await page.keyboard.press(i % 6 === 5 ? 'Space' : 'KeyE');
    await page.waitForFunction((n) => window.__typing.times.length >= n, i + 1);
  }
  return page.evaluate(() => window.__typing.times);
}

const text = scribblePage(5000);
const server = await startStaticServer(pageDir);
const browser = await launchTestBrowser('quorvel-bench-typing', {
  viewport: { width: 400, height: 600 },
});
try {
  const floor = await parseFloor(text);
  console.log(
    `scribble typing, ${text.split('\n').length} lines, ${KEYS_PER_PLACE} keys per place`,
  );
  console.log(
    `  floor: parse blocks of the page (Node)      p50 ${percentile(floor, 50).toFixed(1)} ms`,
  );
  const all = [];
  for (const place of ['top', 'middle', 'end']) {
    const page = await browser.context.newPage();
    await page.addInitScript((entry) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.clear();
      localStorage.setItem('quorvel:scribble.json', entry);
    }, scribbleStoreEntry(text));
    await page.goto(server.url + '/');
    await page.locator('[data-nav-tab="scribble"]').click();
    await page.waitForFunction(
      (length) =>
        /** @type {HTMLTextAreaElement | null} */ (document.querySelector('.scribble__textarea'))
          ?.value.length === length,
      text.length,
    );
    const times = await typingTimes(page, place);
    all.push(...times);
    console.log(
      `  keydown to drawn layer, ${place.padEnd(6)}               p50 ${percentile(times, 50).toFixed(1)} ms  p99 ${percentile(times, 99).toFixed(1)} ms`,
    );
    await page.close();
  }
  const p50 = percentile(all, 50);
  console.log(
    `  all ${all.length} keys                             p50 ${p50.toFixed(1)} ms  p99 ${percentile(all, 99).toFixed(1)} ms  goal p50 <= ${GOAL_P50_MS} ms: ${p50 <= GOAL_P50_MS ? 'met' : 'missed'}`,
  );
} finally {
  await browser.close();
  await server.close();
}
