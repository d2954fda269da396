// The developer switch: the developer page carries the developer tools, the release page
// carries none of their code. QUORVEL_RELEASE_FRONTEND_OUT names a release page when the
// build has one (the main page of a build with the switch off).
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readdir, readFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchTestBrowser } from './chromium.mjs';
import { startStaticServer } from './staticServer.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const developerDir = resolve(
  process.env.QUORVEL_DEVELOPER_FRONTEND_OUT ??
    join(here, '..', '..', 'build', 'frontend-developer'),
);
const releaseDir = process.env.QUORVEL_RELEASE_FRONTEND_OUT
  ? resolve(process.env.QUORVEL_RELEASE_FRONTEND_OUT)
  : null;

let browser;
const servers = {};

before(async () => {
  assert.ok(existsSync(join(developerDir, 'index.html')), `no developer page in ${developerDir}`);
  servers.developer = await startStaticServer(developerDir);
  if (releaseDir) servers.release = await startStaticServer(releaseDir);
  browser = await launchTestBrowser('quorvel-developer', { viewport: { width: 400, height: 600 } });
});

after(async () => {
  await browser?.close();
  for (const server of Object.values(servers)) await server.close();
});

beforeEach(async () => {
  for (const page of browser.context.pages()) await page.close();
});

/** A page of the given build with fresh local storage, noting every toast that appears. */
async function openApp(build) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.clear();
    }
    window.__shownToasts = [];
    new MutationObserver(() => {
      for (const toast of document.querySelectorAll('.toast[role="status"]')) {
        const text = toast.textContent.trim();
        if (!window.__shownToasts.includes(text)) window.__shownToasts.push(text);
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await page.goto(servers[build].url + '/');
  await page.waitForFunction(
    () => window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'ready',
  );
  return { page, errors };
}

async function openSettings(page) {
  await page.getByRole('button', { name: 'Open settings' }).click();
  await page.locator('.settings[role="dialog"]').waitFor();
}

/** Every text file of a built page, concatenated. */
async function builtText(dir) {
  const parts = [];
  for (const entry of await readdir(dir, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !/\.(js|html|css|json)$/.test(entry.name)) continue;
    parts.push(await readFile(join(entry.parentPath ?? entry.path, entry.name), 'utf8'));
  }
  return parts.join('\n');
}

describe('the developer page', () => {
  it('shows the developer block with its demo buttons', async () => {
    const { page, errors } = await openApp('developer');
    await openSettings(page);
    const block = page.locator('[data-testid="developer-tools"]');
    await block.scrollIntoViewIfNeeded();
    await block.getByText('Visible in dev/test builds only.').waitFor();
    assert.equal(await block.getByRole('button').count(), 13);
    assert.deepEqual(errors, []);
  });
});

describe('the release page', { skip: releaseDir ? false : 'no release page in this build' }, () => {
  it('has no developer block', async () => {
    const { page } = await openApp('release');
    await openSettings(page);
    // The last block is in place once the panel has rendered.
    await page.getByText('Replay core loop tour').waitFor();
    assert.equal(await page.locator('[data-testid="developer-tools"]').count(), 0);
    assert.equal(await page.getByText('Developer tools').count(), 0);
  });

  it('holds none of the developer code in its assets', async () => {
    const text = await builtText(releaseDir);
    assert.ok(text.includes('Replay core loop tour'), 'the release page was not read');
    for (const phrase of ['Visible in dev/test builds only.', 'Record hero demo']) {
      assert.equal(text.includes(phrase), false, phrase);
    }
    const developer = await builtText(developerDir);
    assert.ok(developer.includes('Visible in dev/test builds only.'));
  });
});
