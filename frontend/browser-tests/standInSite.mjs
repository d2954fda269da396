// The test variant of the page, served beside the hosted-backend stand-in on the port the page
// was built with: one site per test file, its stand-in reset before each test and the browsers
// a test launched closed after it.
import { after, afterEach, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from './staticServer.mjs';
import { startStandIn } from '../../tests/support/standIn.mjs';

const here = dirname(fileURLToPath(import.meta.url));

export const PASSWORD = 'correct horse';

/** Registers the file's hooks; the answer's `server` and `standIn` are set once they run. */
export function useStandInSite() {
  const pageDir = resolve(
    process.env.QUORVEL_TEST_FRONTEND_OUT ??
      join(here, '..', '..', 'build', 'frontend-test-variant'),
  );
  const port = Number(process.env.QUORVEL_STAND_IN_PORT);
  if (!port) throw new Error('QUORVEL_STAND_IN_PORT is not set');
  const site = { server: null, standIn: null, browsers: [] };

  before(async () => {
    assert.ok(existsSync(join(pageDir, 'index.html')), `no test variant in ${pageDir}`);
    site.server = await startStaticServer(pageDir);
    site.standIn = await startStandIn({ port });
  });
  after(async () => {
    await site.standIn?.close();
    await site.server?.close();
  });
  beforeEach(() => site.standIn.hooks.reset());
  afterEach(async () => {
    for (const browser of site.browsers.splice(0)) await browser.close();
  });
  return site;
}
