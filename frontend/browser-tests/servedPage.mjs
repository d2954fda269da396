// @ts-check
// Where a test file finds a built page and how it serves it: ctest names each page's folder in
// an environment variable; a run by hand falls back to the checkout's build folder.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from './staticServer.mjs';

const here = dirname(fileURLToPath(import.meta.url));

/** The page folder named by `variable`, else `folder` in the checkout's build folder. */
export function builtPageDir(variable = 'QUORVEL_FRONTEND_OUT', folder = 'frontend') {
  return resolve(process.env[variable] ?? join(here, '..', '..', 'build', folder));
}

/**
 * Serves the page in `dir` to the file's tests. A folder without "index.html" fails the file at
 * once ("no <what> in <dir>"), before any hook has launched a browser; otherwise the server
 * starts before the file's tests and stops after them. The answer's `url` is the server's base
 * URL once the tests run.
 */
export function servePage(dir, what = 'built page') {
  assert.ok(existsSync(join(dir, 'index.html')), `no ${what} in ${dir}`);
  let server = null;
  before(async () => {
    server = await startStaticServer(dir);
  });
  after(async () => {
    await server?.close();
  });
  return {
    dir,
    get url() {
      return server.url;
    },
  };
}
