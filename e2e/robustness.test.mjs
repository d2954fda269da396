// @ts-check
// The real app against hostile input: files and page calls nested far deeper than the page
// ever writes.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { invoke, makeHome, withApp } from './harness.mjs';

const nested = (depth) => '['.repeat(depth) + ']'.repeat(depth);

test('a deeply nested store file neither stops the start nor gets rewritten', async () => {
  const home = makeHome();
  try {
    mkdirSync(home.dataDir, { recursive: true });
    // The page reads its stores at every start; once, such a file ended the app each time.
    const deep = `{"settings": ${nested(100000)}}`;
    for (const name of ['settings.json', 'window-state.json']) {
      writeFileSync(join(home.dataDir, name), deep);
    }
    await withApp(home, async (driver) => {
      // The window shows the board.
      await driver.wait(
        () => driver.executeScript('return document.querySelector("main, [data-board]") !== null'),
        10000,
      );
      const size = await invoke(driver, 'plugin:window|inner_size');
      assert.deepEqual(size, { ok: true, value: { width: 400, height: 600 } });
      const load = await invoke(driver, 'plugin:store|load', { path: 'settings.json' });
      assert.deepEqual(load, {
        ok: false,
        error: `failed to read store ${join(home.dataDir, 'settings.json')}: JSON nests deeper than 512 levels`,
      });
      assert.deepEqual(await invoke(driver, 'get_tasks'), { ok: true, value: [] });
    });
    for (const name of ['settings.json', 'window-state.json']) {
      assert.equal(readFileSync(join(home.dataDir, name), 'utf8'), deep, name);
    }
  } finally {
    home.remove();
  }
});

test('a page call nested 100,000 levels deep is refused and the app goes on', async () => {
  const home = makeHome();
  try {
    await withApp(home, async (driver) => {
      // Posted as raw text: JSON.stringify itself gives up long before this depth.
      const answer = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const text = '{"cmd":"get_tasks","args":{"x":' + arguments[0] + '},"callback":1,"error":2}';
         window.webkit.messageHandlers.quorvel.postMessage(text).then(
           (reply) => done({ ok: true, reply: JSON.parse(reply) }),
           (error) => done({ ok: false, error: String(error) }));`,
        nested(100000),
      );
      // Refused as text, before anything parses it, so the posted message itself fails.
      assert.equal(answer.ok, false, JSON.stringify(answer));
      assert.match(answer.error, /invalid bridge message: JSON nests deeper than 512 levels/);
      assert.deepEqual(await invoke(driver, 'get_tasks'), { ok: true, value: [] });
    });
  } finally {
    home.remove();
  }
});
