// @ts-check
// The test variant of the page, served beside the hosted-backend stand-in on the port the page
// was built with: one site per test file, its stand-in reset before each test and the browsers
// a test launched closed after it.
import { after, afterEach, before, beforeEach } from 'node:test';
import { builtPageDir, servePage } from './servedPage.mjs';
import { startStandIn } from '../../tests/support/standIn.mjs';

export const PASSWORD = 'correct horse';

/** Registers the file's hooks; the answer's server URL and `standIn` are set once they run. */
export function useStandInSite() {
  const port = Number(process.env.QUORVEL_STAND_IN_PORT);
  if (!port) throw new Error('QUORVEL_STAND_IN_PORT is not set');
  const pageDir = builtPageDir('QUORVEL_TEST_FRONTEND_OUT', 'frontend-test-variant');
  const site = { server: servePage(pageDir, 'test variant'), standIn: null, browsers: [] };

  before(async () => {
    site.standIn = await startStandIn({ port });
  });
  after(async () => {
    await site.standIn?.close();
  });
  beforeEach(() => site.standIn.hooks.reset());
  afterEach(async () => {
    for (const browser of site.browsers.splice(0)) await browser.close();
  });
  return site;
}
