// @ts-check
// What the page animates, composites and holds while it waits: the app's own window driven by
// WebKitWebDriver on a fresh home (no first-run answers), read at a few moments after start.
// By hand, not in ctest:
//   xvfb-run -a dbus-run-session node bench/frontend/pageAtRest.mjs [seconds,...]
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome, startApp, waitForShell } from '../../e2e/harness.mjs';

const MOMENTS = (process.argv[2] ?? '3,10,20').split(',').map(Number);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** In the page: running animations, layer-making styles, fixed boxes and the DOM size. */
function survey() {
  const name = (el) =>
    el && el.nodeType === 1
      ? `${el.localName}${el.id ? '#' + el.id : ''}${el.classList.length ? '.' + [...el.classList].slice(0, 2).join('.') : ''}`
      : String(el);
  const animations = document.getAnimations().map((a) => {
    const named =
      /** @type {Animation & { animationName?: string, transitionProperty?: string }} */ (a);
    const effect = /** @type {KeyframeEffect | null} */ (a.effect);
    return {
      name: named.animationName ?? named.transitionProperty ?? a.constructor.name,
      target: name(effect?.target),
      state: a.playState,
      iterations: effect?.getTiming?.().iterations,
    };
  });
  const layered = [];
  const fixed = [];
  for (const el of document.querySelectorAll('*')) {
    const style = getComputedStyle(el);
    const reasons = [];
    if (style.willChange && style.willChange !== 'auto')
      reasons.push(`will-change:${style.willChange}`);
    const backdrop = style.backdropFilter || style.getPropertyValue('-webkit-backdrop-filter');
    if (backdrop && backdrop !== 'none') reasons.push(`backdrop:${backdrop}`);
    if (style.filter && style.filter !== 'none') reasons.push(`filter:${style.filter}`);
    if (style.transform && style.transform !== 'none' && /3d|translateZ/.test(style.transform))
      reasons.push(`transform:${style.transform}`);
    if (reasons.length) layered.push(`${name(el)} ${reasons.join(' ')}`);
    if (style.position === 'fixed')
      fixed.push(
        `${name(el)} display:${style.display} visibility:${style.visibility} opacity:${style.opacity}`,
      );
  }
  const active = document.activeElement;
  return {
    focused: name(active),
    nodes: document.getElementsByTagName('*').length,
    animations,
    layered,
    fixed,
  };
}

const home = makeHome();
// As a person's desktop: animations on.
rmSync(join(home.env.XDG_CONFIG_HOME, 'gtk-3.0'), { recursive: true, force: true });
const started = Date.now();
const { driver, stop } = await startApp(home, { sessionTimeoutMs: 60000 });
try {
  await waitForShell(driver, 60000);
  for (const moment of MOMENTS) {
    await sleep(moment * 1000 - (Date.now() - started));
    const at = await driver.executeScript(`return (${survey.toString()})()`);
    at.calls = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const counts = { raf: 0, timeout: 0, interval: 0, stacks: {} };
      const note = (kind) => { counts[kind] += 1; const where = (new Error().stack || '').split('\\n')[2] || '?'; counts.stacks[where] = (counts.stacks[where] || 0) + 1; };
      const raf = window.requestAnimationFrame, st = window.setTimeout, si = window.setInterval;
      window.requestAnimationFrame = function (f) { note('raf'); return raf.call(window, f); };
      window.setTimeout = function (...a) { note('timeout'); return st.apply(window, a); };
      window.setInterval = function (...a) { note('interval'); return si.apply(window, a); };
      st.call(window, () => { window.requestAnimationFrame = raf; window.setTimeout = st; window.setInterval = si; done(counts); }, 3000);`);
    console.log(`\n== ${moment} s after start`);
    console.log(JSON.stringify(at, null, 1));
  }
} finally {
  await stop();
  home.remove();
}
