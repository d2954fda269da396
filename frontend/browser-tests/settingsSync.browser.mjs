// @ts-check
// The settings panel of the test variant, signed in at the hosted-backend stand-in: clearing
// asks even for an empty list, and deleting the account ends signed out for good.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchTestBrowser } from './chromium.mjs';
import { PASSWORD, useStandInSite } from './standInSite.mjs';

const site = useStandInSite();

async function signedInPage(email) {
  await site.standIn.hooks.createUser(email, PASSWORD);
  const browser = await launchTestBrowser('quorvel-settings-sync', {
    viewport: { width: 400, height: 600 },
  });
  site.browsers.push(browser);
  const page = await browser.context.newPage();
  await page.addInitScript(() => {
    window.__shownToasts = [];
    new MutationObserver(() => {
      for (const toast of document.querySelectorAll('.toast[role="status"]')) {
        const text = toast.textContent.trim();
        if (!window.__shownToasts.includes(text)) window.__shownToasts.push(text);
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await page.goto(site.server.url + '/');
  const account = page.locator('[data-onboarding="auth"]');
  await page.waitForFunction(
    () =>
      document.querySelector('[data-onboarding="auth"]')?.getAttribute('aria-label') ===
      'Sign in to enable sync',
  );
  await account.click();
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await page.waitForFunction(
    () =>
      document.querySelector('[data-onboarding="auth"]')?.getAttribute('aria-label') ===
      'Manage sync account',
  );
  await page.waitForFunction(
    () => window.__QUORVEL_TASK_STORE__?.currentLoadState().status === 'ready',
  );
  return page;
}

async function openSettings(page) {
  await page.getByRole('button', { name: 'Open settings' }).click();
  await page.locator('.settings[role="dialog"]').waitFor();
}

describe('the settings panel while signed in', () => {
  it('asks before clearing even an empty list', async () => {
    const page = await signedInPage('ana@example.com');
    assert.equal(await page.evaluate(() => window.__QUORVEL_TASK_STORE__.currentTasks().length), 0);
    await openSettings(page);
    const row = page.locator('.settings__row', { hasText: 'Signed in' });
    await row.getByText('ana@example.com').waitFor();
    const clear = page.getByRole('button', { name: 'Clear All Tasks' });
    await clear.scrollIntoViewIfNeeded();
    await clear.click();
    const dialog = page.getByRole('alertdialog', { name: 'Clear all tasks?' });
    await dialog.waitFor();
    const deletes = () =>
      site.standIn.hooks.requestCount(
        (method, path) => method === 'DELETE' && path === '/rest/v1/tasks',
      );
    assert.equal(deletes(), 0);
    await dialog.getByRole('button', { name: 'Yes, clear everything' }).click();
    await page.waitForFunction(() =>
      window.__shownToasts.includes('All tasks cleared everywhere.'),
    );
    assert.equal(deletes(), 1);
  });

  it('deletes the account after " delete " is typed and stays signed out after a restart', async () => {
    const page = await signedInPage('bo@example.com');
    await openSettings(page);
    const remove = page.getByRole('button', { name: 'Delete my account' });
    await remove.scrollIntoViewIfNeeded();
    await remove.click();
    const dialog = page.getByRole('alertdialog', { name: 'Delete your Quorvel account?' });
    const confirm = dialog.getByRole('button', { name: 'Yes, delete my account' });
    const field = dialog.getByLabel('Type DELETE to confirm');
    assert.equal(await dialog.locator('code').textContent(), 'DELETE');
    // The field has the focus; Tab goes round the dialog; Escape cancels it alone.
    await page.waitForFunction(() => document.activeElement?.matches('.delete-dialog__input'));
    for (let press = 1; press <= 4; press += 1) {
      await page.keyboard.press('Tab');
      assert.ok(
        await dialog.evaluate((el) => el.contains(document.activeElement)),
        `Tab #${press} left the dialog`,
      );
    }
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.locator('.settings').count(), 1);
    assert.equal(await remove.evaluate((el) => el === document.activeElement), true);
    await remove.click();
    await field.click();
    await page.keyboard.type(' delet');
    assert.equal(await confirm.isDisabled(), true);
    await page.keyboard.type('e ');
    assert.equal(await confirm.isDisabled(), false);
    await confirm.click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(() =>
      window.__shownToasts.includes("Account deleted. You're now working offline only."),
    );
    assert.deepEqual(
      site.standIn.hooks.users().map((user) => user.email),
      [],
    );
    await page.locator('.settings__row', { hasText: 'Offline mode' }).waitFor();

    await page.reload();
    await page.waitForFunction(
      () =>
        document.querySelector('[data-onboarding="auth"]')?.getAttribute('aria-label') ===
        'Sign in to enable sync',
    );
    await openSettings(page);
    await page.locator('.settings__row', { hasText: 'Offline mode' }).waitFor();
    const stored = await page.evaluate(() => localStorage.getItem('quorvel:auth.json') ?? '');
    assert.ok(!stored.includes('access_token'), stored);
  });
});
