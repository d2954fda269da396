// @ts-check
// "auth.json" never holds a clear value: with a Secret Service (gnome-keyring, unlocked, on the
// test's bus) its values are sealed and come back after a restart; without one the save
// fails, the value lives for this run only and nothing reaches the disk in clear.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { makeHome, pollUntil, startKeyring, withApp } from './harness.mjs';

const TOKEN = 'e2e-access-token-5f2c9a';

const storeScript = `const done = arguments[arguments.length - 1];
  const [write, token] = [arguments[0], arguments[1]];
  const shell = window.__QUORVEL_INTERNALS__;
  const call = (cmd, args) => shell.invoke(cmd, args).then(
    (value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }));
  (async () => {
    const auth = (await call('plugin:store|load', { path: 'auth.json' })).value;
    const settings = (await call('plugin:store|load', { path: 'settings.json' })).value;
    let saved = null;
    if (write) {
      await call('plugin:store|set', { rid: auth, key: 'sb-session', value: { access_token: token } });
      saved = await call('plugin:store|save', { rid: auth });
      await call('plugin:store|set', { rid: settings, key: 'theme', value: 'dusk' });
      await call('plugin:store|save', { rid: settings });
    }
    const got = await call('plugin:store|get', { rid: auth, key: 'sb-session' });
    return { saved, got };
  })().then(done, (error) => done({ error: String(error) }));`;

function filesUnder(dir) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true })
    .map((name) => join(dir, name))
    .filter((path) => statSync(path).isFile());
}

function assertNoClearToken(home) {
  for (const file of filesUnder(home.dataDir)) {
    assert.ok(!readFileSync(file).includes(TOKEN), `${file} holds the token in clear`);
  }
}

/** A session bus of its own that can start no service, so no Secret Service is on it. */
async function startBareBus(home) {
  const config = join(home.root, 'bare-bus.conf');
  writeFileSync(
    config,
    `<busconfig><type>session</type><listen>unix:tmpdir=${home.root}</listen>
     <auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
     <allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`,
  );
  const daemon = spawn(
    'dbus-daemon',
    ['--nofork', `--config-file=${config}`, '--print-address=1'],
    {
      stdio: ['ignore', 'pipe', 'ignore'],
    },
  );
  let address = '';
  daemon.stdout.on('data', (chunk) => (address += chunk));
  assert.ok(await pollUntil(() => address.includes('\n'), 5000), 'the bare bus did not start');
  return { daemon, address: address.trim() };
}

test('with a Secret Service the token is sealed on disk and read back after a restart', async () => {
  const home = makeHome();
  const keyring = await startKeyring(home);
  try {
    await withApp(home, async (driver) => {
      const first = await driver.executeAsyncScript(storeScript, true, TOKEN);
      assert.deepEqual(first.saved, { ok: true, value: null });
      assert.deepEqual(first.got.value, { value: { access_token: TOKEN }, exists: true });
    });
    assertNoClearToken(home);
    const onDisk = JSON.parse(readFileSync(join(home.dataDir, 'auth.json'), 'utf8'));
    assert.match(onDisk['sb-session'], /^quorvel-protected:1:/);
    assert.equal(statSync(join(home.dataDir, 'auth.json')).mode & 0o777, 0o600);
    assert.deepEqual(JSON.parse(readFileSync(join(home.dataDir, 'settings.json'), 'utf8')), {
      theme: 'dusk',
    });
    await withApp(home, async (driver) => {
      const second = await driver.executeAsyncScript(storeScript, false, TOKEN);
      assert.deepEqual(second.got.value, { value: { access_token: TOKEN }, exists: true });
    });
  } finally {
    keyring.kill('SIGTERM');
    home.remove();
  }
});

test('without a Secret Service the save fails clearly and nothing is written in clear', async () => {
  const home = makeHome();
  const bus = await startBareBus(home);
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address };
  try {
    await withApp(
      home,
      async (driver) => {
        const first = await driver.executeAsyncScript(storeScript, true, TOKEN);
        assert.equal(first.saved.ok, false);
        assert.match(
          first.saved.error,
          /^failed to save store auth\.json: no Secret Service to keep the protection key: /,
        );
        assert.deepEqual(first.got.value, { value: { access_token: TOKEN }, exists: true });
      },
      { env },
    );
    assertNoClearToken(home);
    assert.equal(existsSync(join(home.dataDir, 'auth.json')), false);
    assert.deepEqual(JSON.parse(readFileSync(join(home.dataDir, 'settings.json'), 'utf8')), {
      theme: 'dusk',
    });
    await withApp(
      home,
      async (driver) => {
        const second = await driver.executeAsyncScript(storeScript, false, TOKEN);
        assert.deepEqual(second.got.value, { value: null, exists: false });
      },
      { env },
    );
  } finally {
    bus.daemon.kill('SIGTERM');
    home.remove();
  }
});
