// @ts-check
// The updater in the real app: a release served from 127.0.0.1 and signed with minisign
// installs over the app's executable; a tampered package or a signature of another key is
// refused and the executable stays as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

// The app replaces its own executable, so it runs from a copy and the build's binary stays.
const work = mkdtempSync(join(tmpdir(), 'quorvel-update-'));
const built = process.env.QUORVEL_BINARY ?? join(import.meta.dirname, '..', 'build', 'quorvel');
const binary = join(work, 'quorvel');
copyFileSync(built, binary);
chmodSync(binary, 0o755);
process.env.QUORVEL_BINARY = binary;
const { makeHome, pollUntil, withApp } = await import('./harness.mjs');

const platform = `linux-${{ x64: 'x86_64', arm64: 'aarch64' }[process.arch] ?? process.arch}`;

function keyPair(name) {
  const pub = join(work, `${name}.pub`);
  const sec = join(work, `${name}.sec`);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
  return { pub, sec, setting: readFileSync(pub).toString('base64') };
}

function sign(key, file, legacy) {
  const out = `${file}.${legacy ? 'legacy' : 'hashed'}.minisig`;
  execFileSync(
    'minisign',
    ['-S', ...(legacy ? ['-l'] : []), '-s', key.sec, '-m', file, '-x', out, '-t', 'quorvel e2e'],
    { stdio: 'ignore' },
  );
  return readFileSync(out).toString('base64');
}

// Serves whatever `routes` holds at the moment of the request.
async function serve(routes) {
  const server = createServer((request, response) => {
    const body = routes[request.url];
    if (body === undefined) {
      response.writeHead(404).end('Object not found');
      return;
    }
    response.writeHead(200, { 'Content-Length': Buffer.byteLength(body) }).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
  return { server, base: `http://127.0.0.1:${port}` };
}

// check, then download_and_install with a channel, as the settings panel does.
async function runUpdate(driver) {
  const answer = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const shell = window.__QUORVEL_INTERNALS__;
    const events = (window.__e2eUpdateEvents = []);
    (async () => {
      const found = await shell.invoke('plugin:updater|check', {});
      if (!found) return { ok: true, found: null };
      const channel = shell.transformCallback((message) => events.push(message));
      await shell.invoke('plugin:updater|download_and_install', {
        rid: found.rid,
        onEvent: '__CHANNEL__:' + channel,
      });
      await shell.invoke('plugin:resources|close', { rid: found.rid });
      return { ok: true, found };
    })().then(done, (error) => done({ ok: false, error: String(error) }));`);
  return answer;
}

async function progressEvents(driver) {
  let events = [];
  await driver.wait(
    async () => {
      events = await driver.executeScript('return window.__e2eUpdateEvents || []');
      return events.at(-1)?.event === 'Finished';
    },
    5000,
    'no Finished event',
  );
  return events;
}

test('a signed update installs; a tampered package or another key is refused', async (t) => {
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const original = readFileSync(binary);
  const releaseKey = keyPair('release');
  const otherKey = keyPair('other');

  const packageFile = join(work, 'quorvel-9.9.9');
  // The "new release" tells where a restart lands: it records its arguments and ends.
  const packageBytes = Buffer.concat([
    Buffer.from('#!/bin/sh\necho "$@" > "$HOME/restarted-with"\nexit 0\n#'),
    Buffer.alloc(300000, 'q'),
    Buffer.from('\n'),
  ]);
  writeFileSync(packageFile, packageBytes);
  const tampered = Buffer.from(packageBytes);
  tampered[1000] ^= 1;

  const routes = {};
  const { server, base } = await serve(routes);
  t.after(() => server.close());
  const publish = (version, signature, body = packageBytes) => {
    routes['/package'] = body;
    routes['/latest.json'] = JSON.stringify({
      version,
      notes: 'Faster start',
      pub_date: '2026-12-01T10:00:00Z',
      platforms: { [platform]: { url: `${base}/package`, signature } },
    });
  };

  const home = makeHome();
  t.after(() => home.remove());
  const env = {
    QUORVEL_DISABLE_UPDATER: '0',
    QUORVEL_TEST_UPDATER_ENDPOINT: `${base}/latest.json`,
    QUORVEL_TEST_UPDATER_PUBKEY: releaseKey.setting,
  };
  await withApp(
    home,
    async (driver) => {
      publish('0.6.15', sign(releaseKey, packageFile, false));
      assert.deepEqual(await runUpdate(driver), { ok: true, found: null });

      publish('9.9.9', sign(releaseKey, packageFile, false), tampered);
      const tamperedAnswer = await runUpdate(driver);
      assert.equal(tamperedAnswer.ok, false);
      assert.match(tamperedAnswer.error, /signature does not match the package/);
      assert.ok(readFileSync(binary).equals(original), 'the executable is unchanged');

      publish('9.9.9', sign(otherKey, packageFile, true));
      const otherAnswer = await runUpdate(driver);
      assert.equal(otherAnswer.ok, false);
      assert.match(otherAnswer.error, /signature was made with key/);
      assert.ok(readFileSync(binary).equals(original), 'the executable is unchanged');

      publish('9.9.9', sign(releaseKey, packageFile, true));
      const installed = await runUpdate(driver);
      assert.equal(installed.ok, true, installed.error);
      assert.equal(installed.found.version, '9.9.9');
      assert.equal(installed.found.currentVersion, '0.6.15');
      const events = await progressEvents(driver);
      assert.deepEqual(events[0], {
        event: 'Started',
        data: { contentLength: packageBytes.length },
      });
      const progress = events.slice(1, -1);
      assert.ok(progress.length > 0 && progress.every((e) => e.event === 'Progress'));
      assert.equal(
        progress.reduce((sum, e) => sum + e.data.chunkLength, 0),
        packageBytes.length,
      );
      assert.ok(readFileSync(binary).equals(packageBytes), 'the executable is the new release');
      assert.equal(statSync(binary).mode & 0o777, 0o755);

      // Restarting starts the installed release with the same arguments.
      await driver.executeScript(
        "setTimeout(() => window.__QUORVEL_INTERNALS__.invoke('request_restart_command'), 50);",
      );
      const marker = join(home.root, 'restarted-with');
      await pollUntil(() => existsSync(marker), 10000);
      assert.ok(existsSync(marker), 'the new release did not start');
      assert.match(readFileSync(marker, 'utf8'), /--test-automation/);
    },
    { env },
  );
});
