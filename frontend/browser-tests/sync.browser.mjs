// @ts-check
// The test variant of the page in chromium against the hosted-backend stand-in, tried as a new
// user would: sign up, confirm, sync, work offline, and what another account cannot do.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchTestBrowser } from './chromium.mjs';
import { PASSWORD, useStandInSite } from './standInSite.mjs';

const site = useStandInSite();

/** A fresh browser profile: one device. */
async function device() {
  const browser = await launchTestBrowser('quorvel-sync', {
    viewport: { width: 400, height: 600 },
  });
  site.browsers.push(browser);
  return browser.context;
}

async function open(context, path = '/') {
  const page = await context.newPage();
  page.consoleLines = [];
  page.on('console', (message) => page.consoleLines.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => page.consoleLines.push(`pageerror: ${error.message}`));
  await page.goto(site.server.url + path);
  return page;
}

const accountButton = (page) => page.locator('[data-onboarding="auth"]');

async function waitForStatus(page, label) {
  await page.waitForFunction(
    (wanted) =>
      document.querySelector('[data-onboarding="auth"]')?.getAttribute('aria-label') === wanted,
    label,
    { timeout: 10000 },
  );
}

async function signUp(page, email) {
  await waitForStatus(page, 'Sign in to enable sync');
  await accountButton(page).click();
  await page.getByRole('button', { name: 'Need an account? Create one' }).click();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await page.getByLabel('Confirm password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Create account' }).click();
  await page.getByText('Almost there!').waitFor();
}

async function signIn(page, email) {
  await waitForStatus(page, 'Sign in to enable sync');
  await accountButton(page).click();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await waitForStatus(page, 'Manage sync account');
}

/** A confirmed account signed in on a fresh device. */
async function signedInDevice(email) {
  await site.standIn.hooks.createUser(email, PASSWORD);
  const context = await device();
  const page = await open(context);
  await signIn(page, email);
  return { context, page, userId: site.standIn.hooks.users().find((u) => u.email === email).id };
}

async function until(condition, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 50));
  }
}

const storedFile = (page, name) =>
  page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), `quorvel:${name}`);

describe('account', () => {
  it('signs up, confirms through /auth/callback and is signed in', async () => {
    const context = await device();
    const page = await open(context);
    await signUp(page, 'ana@example.com');
    assert.deepEqual(
      site.standIn.hooks.users().map((u) => [u.email, u.confirmed]),
      [['ana@example.com', false]],
    );

    const landing = new URL(await site.standIn.hooks.followConfirmation('ana@example.com'));
    assert.equal(landing.origin + landing.pathname, `${site.server.url}/auth/callback`);
    assert.ok(landing.searchParams.get('state'));
    const callback = await context.newPage();
    await callback.goto(landing.toString());
    await callback.getByText('Confirming your account…').waitFor();
    await until(
      async () =>
        (await storedFile(callback, 'auth.json'))?.['quorvel-pending-signup'] === undefined,
    );

    const board = await open(context);
    await waitForStatus(board, 'Manage sync account');
    await accountButton(board).click();
    await board
      .getByRole('menu', { name: 'Account options' })
      .getByText('ana@example.com')
      .waitFor();
    await board.getByRole('button', { name: 'Sign out' }).click();
    await waitForStatus(board, 'Sign in to enable sync');
  });

  it('ignores callbacks it did not ask for, and any callback while signed in', async () => {
    await site.standIn.hooks.createUser('mallory@example.com', PASSWORD);
    const foreign = site.standIn.hooks.sessionFor('mallory@example.com');
    const tokens = `access_token=${foreign.access_token}&refresh_token=${foreign.refresh_token}&type=signup`;

    const context = await device();
    const page = await open(context, `/auth/callback#${tokens}`);
    await page.getByText('Confirming your account…').waitFor();
    const board = await open(context);
    await waitForStatus(board, 'Sign in to enable sync');

    // Even with a sign-up pending, a link without its state changes nothing.
    await signUp(board, 'ana@example.com');
    await open(context, `/auth/callback?code=forged#${tokens}`);
    const again = await open(context);
    await waitForStatus(again, 'Sign in to enable sync');

    await site.standIn.hooks.createUser('bo@example.com', PASSWORD);
    await signIn(again, 'bo@example.com');
    await open(context, `/auth/callback#${tokens}`);
    const still = await open(context);
    await waitForStatus(still, 'Manage sync account');
    await accountButton(still).click();
    await still.getByRole('menu').getByText('bo@example.com').waitFor();
  });
});

describe('settings', () => {
  it('uploads local settings at first sign-in; a remote change applies and is not sent back', async () => {
    const { page, userId } = await signedInDevice('ana@example.com');
    await until(async () => (await site.standIn.hooks.rows('user_settings', userId)).length === 1);
    const uploads = () =>
      site.standIn.hooks.requestCount(
        (method, path) => method === 'POST' && path === '/rest/v1/user_settings',
      );
    await new Promise((r) => setTimeout(r, 500));
    const before = uploads();

    const [row] = await site.standIn.hooks.rows('user_settings', userId);
    await site.standIn.hooks.writeRow('user_settings', {
      user_id: userId,
      payload: { ...row.payload, theme: 'paper', launchOnStartup: true },
    });
    await page
      .waitForFunction(() => document.documentElement.dataset.theme === 'paper', null, {
        timeout: 10000,
      })
      .catch((error) => {
        throw new Error(
          `${error.message}\n${page.consoleLines.join('\n')}\n${JSON.stringify(site.standIn.hooks.requests().slice(-30))}`,
        );
      });
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(uploads(), before);
    const stored = await storedFile(page, 'settings.json');
    assert.equal(stored.settings.theme, 'paper');
    assert.equal(stored.settings.launchOnStartup, false);

    // The stored theme is the first frame after a reload: no dark flash.
    await page.addInitScript(() => {
      requestAnimationFrame(() => {
        window.__firstFrame = {
          theme: document.documentElement.getAttribute('data-theme'),
          background: getComputedStyle(document.documentElement).backgroundColor,
        };
      });
    });
    await page.reload();
    await page.waitForFunction(() => window.__firstFrame);
    assert.deepEqual(await page.evaluate(() => window.__firstFrame), {
      theme: 'paper',
      background: 'rgb(251, 248, 242)',
    });
  });

  it('warns once when the settings table is missing and then asks nothing more', async () => {
    await site.standIn.hooks.setMissingSettingsTable(true);
    const { page } = await signedInDevice('ana@example.com');
    await new Promise((r) => setTimeout(r, 1500));
    const settingsCalls = () =>
      site.standIn.hooks.requestCount((method, path) => path === '/rest/v1/user_settings');
    const first = settingsCalls();
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(settingsCalls(), first);
    assert.ok(first <= 2, `settings requests: ${first}`);
    const warnings = page.consoleLines.filter((line) =>
      line.includes('user_settings table unavailable'),
    );
    assert.equal(warnings.length, 1, page.consoleLines.join('\n'));
  });
});

describe('scribble', () => {
  const scribbleRow = async (userId) => (await site.standIn.hooks.rows('scribbles', userId))[0];
  const pagesOf = (content) =>
    Object.fromEntries(
      JSON.parse(content).pages.map((p) => [p.id, p.document.lines.map((l) => l.text).join('\n')]),
    );
  function workspaceText(pages) {
    return JSON.stringify({
      version: 1,
      activePageId: 'inbox',
      pages: pages.map(({ id, text, at }) => ({
        id,
        title: id,
        document: {
          version: 2,
          lines: text.split('\n').map((t, i) => ({ id: `${id}-${i}`, text: t, ink: null })),
        },
        createdAt: at,
        updatedAt: at,
      })),
    });
  }
  async function peekRows(page) {
    await page.locator('[data-nav-tab="scribble"]').hover();
    await page.locator('.scribble-peek').waitFor();
    const rows = await page.locator('.scribble-peek__row').allTextContents();
    await page.mouse.move(390, 590);
    return rows.map((r) => r.trim());
  }

  it('adopts a change of the row made elsewhere and does not send it back', async () => {
    const { page, userId } = await signedInDevice('ana@example.com');
    await until(async () => (await scribbleRow(userId)) !== undefined);
    await new Promise((r) => setTimeout(r, 500));
    const sends = () =>
      site.standIn.hooks.requestCount(
        (method, path) => method === 'POST' && path === '/rest/v1/scribbles',
      );
    const before = sends();
    const later = new Date(Date.now() + 60_000).toISOString();
    await site.standIn.hooks.writeRow('scribbles', {
      user_id: userId,
      content: workspaceText([{ id: 'inbox', text: 'From my phone', at: later }]),
      updated_at: later,
    });
    await until(async () => (await peekRows(page))[0] === 'From my phone');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(sends(), before);
  });

  it('keeps an offline edit of one page and a newer remote edit of another', async () => {
    const { page, userId } = await signedInDevice('bo@example.com');
    await until(async () => (await scribbleRow(userId)) !== undefined);
    const start = new Date(Date.now() - 60_000).toISOString();
    await site.standIn.hooks.writeRow('scribbles', {
      user_id: userId,
      content: workspaceText([
        { id: 'inbox', text: '', at: start },
        { id: 'plans', text: 'old plans', at: start },
        { id: 'shopping', text: 'old list', at: start },
      ]),
      updated_at: new Date(Date.now() + 1000).toISOString(),
    });
    await new Promise((r) => setTimeout(r, 1500));

    site.standIn.hooks.setOffline(true);
    const offlineAt = new Date().toISOString();
    // A local change of one page, through the store's refresh request.
    await page.evaluate(
      ({ text }) => {
        localStorage.setItem('scribble.pages.v2', text);
        window.dispatchEvent(new Event('quorvel:scribble-pages-refresh'));
      },
      { text: workspaceText([{ id: 'plans', text: 'offline plans', at: offlineAt }]) },
    );
    await until(
      async () =>
        ((await storedFile(page, 'scribble-mutations.json'))?.mutations ?? []).length === 1,
    );
    // Meanwhile another device edits the other page.
    const remoteAt = new Date(Date.now() + 5000).toISOString();
    const current = await scribbleRow(userId);
    const theirs = JSON.parse(current.content);
    theirs.pages = theirs.pages.map((p) =>
      p.id === 'shopping'
        ? {
            ...p,
            updatedAt: remoteAt,
            document: { version: 2, lines: [{ id: 's', text: 'oat milk', ink: null }] },
          }
        : p,
    );
    await site.standIn.hooks.writeRow('scribbles', {
      user_id: userId,
      content: JSON.stringify(theirs),
      updated_at: remoteAt,
    });

    site.standIn.hooks.setOffline(false);
    await page.reload();
    await until(async () => {
      const pages = pagesOf((await scribbleRow(userId)).content);
      return pages.plans === 'offline plans' && pages.shopping === 'oat milk';
    }, 15000);
    await until(async () => {
      const local = await storedFile(page, 'scribble.json');
      const pages = local?.content ? pagesOf(local.content) : {};
      return pages.plans === 'offline plans' && pages.shopping === 'oat milk';
    }, 15000);
  });
});
