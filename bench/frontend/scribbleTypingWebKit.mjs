// @ts-check
// Typing into a 5,000-line scribble page in the app's own WebKit: the real quorvel window under
// WebKitWebDriver (e2e/harness.mjs), key presses sent as WebDriver key actions at the top, the
// middle and the end of the page. Each press is timed in the page from its keydown to the drawn
// layer's change, and on to the next frame where the web view paints one (under Xvfb without a
// compositor it may paint none; then only the first figure is printed). Beside it, the floor:
// the same one-letter insert into a bare text area holding the same page, in the same web view
// (WebKit's own editing and layout of the text, nothing of ours). Run by hand:
//   xvfb-run -a dbus-run-session -- node bench/frontend/scribbleTypingWebKit.mjs
// QUORVEL_BINARY names the app (build/quorvel); QUORVEL_BENCH_KEYS the presses per place (110).
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { By, until } from 'selenium-webdriver';
import { answerFirstRun, makeHome, startApp, waitForShell } from '../../e2e/harness.mjs';
import { scribblePage, scribbleStoreEntry } from './scribblePage.mjs';

const KEYS_PER_PLACE = Number(process.env.QUORVEL_BENCH_KEYS ?? 110);
const GOAL_P50_MS = 16;

const percentile = (values, p) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const figures = (values) =>
  values.length === 0
    ? 'no frames'
    : `p50 ${percentile(values, 50).toFixed(1)} ms  p99 ${percentile(values, 99).toFixed(1)} ms`;

// Runs in the page: puts the caret at the end of a line near `place` and starts timing.
const ARM = `
  const place = arguments[0];
  const field = document.querySelector('.scribble__textarea');
  const lines = field.value.split('\\n');
  const lineIndex =
    place === 'top' ? 1 : place === 'middle' ? Math.floor(lines.length / 2) : lines.length - 2;
  let at = 0;
  for (let i = 0; i < lineIndex; i += 1) at += lines[i].length + 1;
  at += lines[lineIndex].length;
  field.focus();
  field.setSelectionRange(at, at);
  field.blur();
  field.focus();
  const layer = document.querySelector('.scribble__smart-layer-content');
  const typing = { changed: [], framed: [], pending: null };
  window.__typing?.stop();
  const onKeydown = () => { typing.pending = performance.now(); };
  window.addEventListener('keydown', onKeydown, true);
  const observer = new MutationObserver(() => {
    const started = typing.pending;
    if (started === null) return;
    typing.pending = null;
    typing.changed.push(performance.now() - started);
    requestAnimationFrame(() => typing.framed.push(performance.now() - started));
  });
  observer.observe(layer, { subtree: true, childList: true, characterData: true });
  typing.stop = () => {
    window.removeEventListener('keydown', onKeydown, true);
    observer.disconnect();
  };
  window.__typing = typing;
`;

// Runs in the page: the median time of one-letter inserts, each with its layout, into a bare
// text area of the same size and font holding the page, at each place.
const FLOOR = `
  const text = document.querySelector('.scribble__textarea').value;
  const like = getComputedStyle(document.querySelector('.scribble__textarea'));
  const bare = document.createElement('textarea');
  bare.style.cssText =
    'position:fixed;top:0;left:-10000px;border:0;resize:none;white-space:pre-wrap;' +
    'width:' + like.width + ';height:' + like.height + ';font:' + like.font + ';padding:' + like.padding;
  document.body.append(bare);
  bare.value = text;
  void bare.offsetHeight;
  const out = {};
  for (const [place, where] of [['top', 0.001], ['middle', 0.5], ['end', 0.999]]) {
    bare.focus();
    const at = Math.floor(text.length * where);
    bare.setSelectionRange(at, at);
    const times = [];
    for (let i = 0; i < 15; i += 1) {
      const start = performance.now();
      document.execCommand('insertText', false, 'e');
      void bare.offsetHeight;
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    out[place] = times[Math.floor(times.length / 2)];
  }
  bare.remove();
  document.querySelector('.scribble__textarea').focus();
  return out;
`;

async function typingTimes(driver, place) {
  await driver.executeScript(ARM, place);
  for (let i = 0; i < KEYS_PER_PLACE; i += 1) {
    await driver
      .actions()
      .sendKeys(i % 6 === 5 ? ' ' : 'e')
      .perform();
    await driver.wait(
      () => driver.executeScript('return window.__typing.changed.length', i + 1),
      5000,
      'the drawn layer did not change after a key press',
    );
  }
  // Give the last press its frame, when frames come at all.
  await driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; setTimeout(done, 300);',
  );
  return driver.executeScript(
    'return { changed: window.__typing.changed, framed: window.__typing.framed }',
  );
}

const text = scribblePage(5000);
const home = makeHome();
mkdirSync(home.dataDir, { recursive: true });
writeFileSync(join(home.dataDir, 'scribble.json'), scribbleStoreEntry(text));
const { driver, stop } = await startApp(home);
try {
  await waitForShell(driver);
  await answerFirstRun(driver);
  await (
    await driver.wait(until.elementLocated(By.css('[data-nav-tab="scribble"]')), 10000)
  ).click();
  await driver.wait(
    () =>
      driver.executeScript(
        'return document.querySelector(".scribble__textarea")?.value.length === arguments[0]',
        text.length,
      ),
    20000,
    'the seeded page never showed',
  );
  console.log(
    `scribble typing in the app's WebKit, ${text.split('\n').length} lines, ${KEYS_PER_PLACE} keys per place, load ${loadavg()
      .map((l) => l.toFixed(1))
      .join(' ')}`,
  );
  const floor = await driver.executeScript(FLOOR);
  console.log(
    `  floor: one letter into a bare text area of the page  top ${floor.top.toFixed(1)} ms  middle ${floor.middle.toFixed(1)} ms  end ${floor.end.toFixed(1)} ms`,
  );
  const changed = [];
  const framed = [];
  for (const place of ['top', 'middle', 'end']) {
    const times = await typingTimes(driver, place);
    changed.push(...times.changed);
    framed.push(...times.framed);
    console.log(`  ${place.padEnd(6)} keydown to drawn layer changed  ${figures(times.changed)}`);
    console.log(`         keydown to next frame           ${figures(times.framed)}`);
  }
  const verdict = (values) =>
    values.length === 0 ? '' : percentile(values, 50) <= GOAL_P50_MS ? '  met' : '  missed';
  console.log(
    `  all ${changed.length} keys, to drawn layer changed  ${figures(changed)}${verdict(changed)}`,
  );
  console.log(
    `  all ${framed.length} keys, to next frame         ${figures(framed)}${verdict(framed)}`,
  );
  console.log(`  goal p50 <= ${GOAL_P50_MS} ms (to next frame where frames come)`);
} finally {
  await stop();
  home.remove();
}
