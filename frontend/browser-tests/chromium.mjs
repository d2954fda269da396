// @ts-check
// One way to start Debian's chromium for the page's tests: a fresh profile folder per launch and
// no network services of the browser's own. Closing removes the profile again.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM_PATH = process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** What a returning user's local storage holds: the tour dismissed, offline mode accepted. */
export const FIRST_RUN_ANSWERS = Object.freeze({
  'quorvel.onboarding_v2_status': 'skipped',
  'quorvel.offline_notice_snooze_until': String(Date.UTC(2100, 0, 1)),
});

// Runs in the page: after every init script (which may clear storage), before the page's modules.
function answerFirstRun(answers) {
  const answer = () => {
    try {
      for (const [key, value] of Object.entries(answers)) {
        if (localStorage.getItem(key) === null) localStorage.setItem(key, value);
      }
    } catch {
      // pages without local storage have no first run to answer
    }
  };
  if (document.readyState !== 'loading') answer();
  else document.addEventListener('readystatechange', answer, { once: true });
}

/**
 * Launches chromium with a new profile folder named after `prefix`. `options` are playwright's
 * persistent-context options (viewport, locale, timezoneId, ...). Unless `firstRun: true`, every
 * page finds the first-run questions (the welcome dialog and the offline notice) answered, as a
 * returning user would; a test's own storage seeding still runs first. Answers `{ context, profileDir, close }`; `close` closes the
 * browser and removes the profile, and may be called more than once.
 *
 * @param {string} prefix
 * @param {{ firstRun?: boolean, args?: string[] } & import('playwright-core').BrowserContextOptions} [options]
 */
export async function launchTestBrowser(prefix, { firstRun = false, args = [], ...options } = {}) {
  const profileDir = await mkdtemp(join(tmpdir(), `${prefix}-`));
  let context;
  try {
    context = await chromium.launchPersistentContext(profileDir, {
      executablePath: CHROMIUM_PATH,
      headless: true,
      chromiumSandbox: false,
      ...options,
      args: [...CHROMIUM_ARGS, ...args],
    });
    if (!firstRun) await context.addInitScript(answerFirstRun, FIRST_RUN_ANSWERS);
  } catch (error) {
    await context?.close().catch(() => {});
    await rm(profileDir, { recursive: true, force: true });
    throw error;
  }
  let closing = null;
  const close = () => {
    closing ??= (async () => {
      try {
        await context.close();
      } finally {
        await rm(profileDir, { recursive: true, force: true });
      }
    })();
    return closing;
  };
  return { context, profileDir, close };
}
