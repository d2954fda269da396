// @ts-check
// "Open data folder": the granted reveal shows the data folder in the file manager
// (org.freedesktop.FileManager1.ShowItems), else hands its parent folder to the default folder
// handler; a file manager that never answers does not hold the app up.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { invoke, makeHome, pollUntil, startFileManager, stopProcess, withApp } from './harness.mjs';

/** A desktop entry that records what it is asked to open, as the default folder handler. */
function installFolderRecorder(home) {
  const record = join(home.root, 'folder-handler.log');
  const applications = join(home.env.XDG_DATA_HOME, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, 'e2e-folder-recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nMimeType=inode/directory;\n` +
      `Exec=/bin/sh -c 'printf "%%s\\\\n" "$1" >> ${record}' recorder %u\n`,
  );
  mkdirSync(home.env.XDG_CONFIG_HOME, { recursive: true });
  writeFileSync(
    join(home.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\ninode/directory=e2e-folder-recorder.desktop;\n',
  );
  return record;
}

const lines = (file) =>
  existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
// What the folder handler got, as a path (launchers hand a local file as a path or a URI).
const openedPaths = (file) =>
  lines(file).map((line) => (line.startsWith('file:') ? fileURLToPath(line) : line));

test('the file manager is asked to show the data folder', async () => {
  const home = makeHome();
  const shown = join(home.root, 'shown.log');
  const fileManager = await startFileManager(shown);
  try {
    await withApp(home, async (driver) => {
      const dir = await invoke(driver, 'get_data_dir_command');
      assert.equal(dir.value, home.dataDir);
      const revealed = await invoke(driver, 'plugin:opener|reveal_item_in_dir', {
        path: dir.value,
      });
      assert.deepEqual(revealed, { ok: true, value: null });
      assert.deepEqual(lines(shown), [pathToFileURL(home.dataDir).href]);
    });
  } finally {
    await stopProcess(fileManager);
    home.remove();
  }
});

test('without a file manager the parent folder goes to the default folder handler', async () => {
  const home = makeHome();
  const opened = installFolderRecorder(home);
  try {
    await withApp(home, async (driver) => {
      const revealed = await invoke(driver, 'plugin:opener|reveal_item_in_dir', {
        path: home.dataDir,
      });
      assert.deepEqual(revealed, { ok: true, value: null });
      assert.ok(await pollUntil(() => lines(opened).length > 0, 5000), 'the handler never ran');
      assert.deepEqual(openedPaths(opened), [dirname(home.dataDir)]);
    });
  } finally {
    home.remove();
  }
});

test('a file manager that never answers holds nothing up, then the folder opens', async () => {
  const home = makeHome();
  const shown = join(home.root, 'shown.log');
  const opened = installFolderRecorder(home);
  const fileManager = await startFileManager(shown, true);
  try {
    await withApp(home, async (driver) => {
      const timing = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const shell = window.__QUORVEL_INTERNALS__;
         (async () => {
           let started = performance.now();
           await shell.invoke('plugin:app|version');
           const alone = performance.now() - started;
           started = performance.now();
           const reveal = shell.invoke('plugin:opener|reveal_item_in_dir', { path: arguments[0] })
             .then(() => performance.now() - started, (error) => String(error));
           await shell.invoke('plugin:app|version');
           const other = performance.now() - started;
           return { alone, other, reveal: await reveal };
         })().then(done, (error) => done({ error: String(error) }));`,
        home.dataDir,
      );
      // A blocked main loop would hold the other command for the whole 2 s wait; compare with
      // the reveal's own answer instead of a fixed bound, which a loaded machine can break.
      assert.equal(typeof timing.reveal, 'number', String(timing.reveal));
      assert.ok(timing.other + 1000 < timing.reveal, JSON.stringify(timing));
      assert.ok(timing.reveal >= 1500, `the reveal answered after ${timing.reveal} ms`);
      assert.deepEqual(lines(shown), [pathToFileURL(home.dataDir).href]);
      assert.ok(await pollUntil(() => lines(opened).length > 0, 5000), 'the handler never ran');
      assert.deepEqual(openedPaths(opened), [dirname(home.dataDir)]);
    });
  } finally {
    await stopProcess(fileManager);
    home.remove();
  }
});

test('relative, missing and empty paths are refused and launch nothing', async () => {
  const home = makeHome();
  const shown = join(home.root, 'shown.log');
  const opened = installFolderRecorder(home);
  const fileManager = await startFileManager(shown);
  try {
    await withApp(home, async (driver) => {
      const missing = join(home.root, 'no-such-folder');
      const cases = [
        ['relative/folder', 'failed to reveal relative/folder: the path is not absolute'],
        [missing, `failed to reveal ${missing}: no such file or folder`],
        ['', 'failed to reveal: the path is empty'],
      ];
      for (const [path, error] of cases) {
        assert.deepEqual(await invoke(driver, 'plugin:opener|reveal_item_in_dir', { path }), {
          ok: false,
          error,
        });
      }
      await new Promise((r) => setTimeout(r, 500));
      assert.deepEqual(lines(shown), []);
      assert.deepEqual(lines(opened), []);
    });
  } finally {
    await stopProcess(fileManager);
    home.remove();
  }
});
