// @ts-check
// The built page in Debian's chromium, served like the shell serves its asset table.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { launchTestBrowser } from './chromium.mjs';
import { fakeShellScript } from './fakeInternals.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';
import { resolveAsset } from './staticServer.mjs';

const pageDir = builtPageDir();

const server = servePage(pageDir);
let browser;
let context;

before(async () => {
  browser = await launchTestBrowser('quorvel-browser');
  context = browser.context;
});

after(async () => {
  await browser?.close();
});

async function openPage(path, { storage = {}, colorScheme = 'dark', shell = null } = {}) {
  const page = await context.newPage();
  const errors = [];
  const consoleLines = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => consoleLines.push(`${message.type()}: ${message.text()}`));
  await page.emulateMedia({ colorScheme });
  await page.addInitScript(
    ({ storage, shell, fakeShellScript }) => {
      if (location.protocol === 'http:') {
        localStorage.clear();
        for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      }
      if (shell) {
        (0, eval)(fakeShellScript);
        window.__installFakeShell(shell);
      }
      // The first animation frame comes before the first paint.
      requestAnimationFrame(() => {
        const root = document.documentElement;
        window.__firstFrame = {
          theme: root.getAttribute('data-theme'),
          scale: root.getAttribute('data-scale'),
          background: document.body ? getComputedStyle(document.body).backgroundColor : null,
        };
      });
    },
    { storage, shell, fakeShellScript },
  );
  const response = await page.goto(server.url + path);
  return { page, errors, consoleLines, response };
}

describe('asset lookup of the test server', () => {
  it('follows the shell lookup order', async () => {
    const index = join(pageDir, 'index.html');
    assert.equal(await resolveAsset(pageDir, '/index.html/'), index);
    assert.equal(await resolveAsset(pageDir, '/empty-states'), index);
    assert.equal(await resolveAsset(pageDir, '/FAVICON.PNG'), index);
    assert.equal(await resolveAsset(pageDir, '/favicon.png'), join(pageDir, 'favicon.png'));
    assert.equal(await resolveAsset(pageDir, '/../../etc/passwd'), index);
  });
});

describe('the page in a plain browser', () => {
  it('starts in browser mode with its title bar and no native objects', async () => {
    const { page, errors, response } = await openPage('/');
    assert.equal(response.status(), 200);
    await page.getByRole('navigation', { name: 'Workspace view' }).waitFor();
    assert.equal(await page.title(), 'Quorvel');
    const state = await page.evaluate(() => ({
      internals: '__QUORVEL_INTERNALS__' in window,
      bridge: '__QUORVEL_BRIDGE__' in window,
      board: document.querySelector('[data-board-region]') !== null,
      bodyFont: getComputedStyle(document.body).fontFamily,
    }));
    assert.deepEqual(
      { internals: state.internals, bridge: state.bridge, board: state.board },
      { internals: false, bridge: false, board: true },
    );
    assert.match(state.bodyFont, /DM Sans/);
    // Window buttons stay drawn and do nothing outside the shell.
    await page.getByRole('button', { name: 'Toggle sticky mode' }).click();
    await page.getByRole('button', { name: 'Close window' }).click();
    assert.equal(
      await page.getByRole('button', { name: 'Toggle sticky mode' }).getAttribute('aria-pressed'),
      'false',
    );
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('fetches no hosted-backend client library in a build without the hosted backend', async () => {
    const marker = /supabase-js|realtime-js|postgrest-js/;
    // The library is in the build (so the marker would find it), only not on the start path.
    const built = await readdir(join(pageDir, '_app'), { recursive: true });
    const scripts = built.filter((name) => name.endsWith('.js'));
    const withLibrary = [];
    for (const name of scripts) {
      if (marker.test(await readFile(join(pageDir, '_app', name), 'utf8'))) withLibrary.push(name);
    }
    assert.ok(withLibrary.length > 0, 'the build holds no client library to look for');

    const page = await context.newPage();
    const loaded = [];
    page.on('response', (response) => {
      if (response.url().endsWith('.js')) loaded.push(response);
    });
    await page.goto(server.url + '/');
    await page.getByRole('navigation', { name: 'Workspace view' }).waitFor();
    await page.locator('.task-list').waitFor();
    await page.waitForLoadState('networkidle');
    assert.ok(loaded.length > 0);
    const carrying = [];
    for (const response of loaded) {
      if (marker.test(await response.text())) carrying.push(response.url());
    }
    assert.deepEqual(carrying, []);
    await page.close();
  });

  it('draws with its own display and body fonts and asks no other origin for anything', async () => {
    const page = await context.newPage();
    const outside = [];
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (/^(https?|wss?):$/.test(url.protocol) && url.origin !== new URL(server.url).origin) {
        outside.push(request.url());
      }
    });
    await page.goto(server.url + '/');
    await page.getByRole('navigation', { name: 'Workspace view' }).waitFor();
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      const heading = document.querySelector('h1, h2, h3');
      const loaded = (family) =>
        [...document.fonts]
          .filter((face) => face.family.replace(/["']/g, '') === family)
          .map((face) => face.status);
      return {
        display: loaded('Fraunces'),
        body: loaded('DM Sans'),
        // Only a face that has loaded answers true without a fallback.
        displayUsable: document.fonts.check('600 20px Fraunces', 'Quorvel'),
        bodyUsable: document.fonts.check('400 15px "DM Sans"', 'Quorvel'),
        bodyFamily: getComputedStyle(document.body).fontFamily,
        headingFamily: heading ? getComputedStyle(heading).fontFamily : null,
      };
    });
    assert.deepEqual(outside, []);
    assert.deepEqual(fonts.body, ['loaded']);
    assert.deepEqual(fonts.display, ['loaded']);
    assert.equal(fonts.bodyUsable, true);
    assert.equal(fonts.displayUsable, true);
    assert.match(fonts.bodyFamily, /^"?DM Sans"?,/);
    assert.match(fonts.headingFamily ?? '', /^"?Fraunces"?,/);
    await page.close();
  });

  it('loads the scribble marker font, whose markers take no width', async () => {
    const { page } = await openPage('/');
    await page.getByRole('navigation', { name: 'Workspace view' }).waitFor();
    const result = await page.evaluate(async () => {
      const faces = await document.fonts.load('16px QuorvelMarkdownGhost', '***===```');
      const context = document.createElement('canvas').getContext('2d');
      context.font = '16px QuorvelMarkdownGhost, monospace';
      return { faces: faces.length, width: context.measureText('***===```').width };
    });
    assert.equal(result.faces, 1);
    assert.equal(result.width, 0);
    await page.close();
  });

  for (const c of [
    {
      name: 'applies a stored theme and scale before the first paint',
      storage: { 'quorvel-theme': 'light', 'quorvel-ui-scale': 'large' },
      colorScheme: 'dark',
      first: ['light', 'large'],
    },
    {
      name: 'falls back to the system preference and to the medium scale',
      storage: { 'quorvel-theme': 'neon', 'quorvel-ui-scale': 'huge' },
      colorScheme: 'light',
      first: ['light', 'medium'],
    },
    {
      name: 'keeps every theme the settings store writes, so a reload shows no other theme first',
      storage: { 'quorvel-theme': 'paper' },
      colorScheme: 'dark',
      first: ['paper', 'medium'],
    },
  ]) {
    it(c.name, async () => {
      const { page } = await openPage('/', { storage: c.storage, colorScheme: c.colorScheme });
      await page.waitForFunction(() => window.__firstFrame !== undefined);
      const first = await page.evaluate(() => window.__firstFrame);
      assert.deepEqual([first.theme, first.scale], c.first);
      await page.close();
    });
  }

  it('paints a transparent first frame for the glass theme', async () => {
    const { page } = await openPage('/', {
      colorScheme: 'dark',
      storage: { 'quorvel-theme': 'glass' },
    });
    await page.waitForFunction(() => window.__firstFrame !== undefined);
    const first = await page.evaluate(() => window.__firstFrame);
    assert.deepEqual([first.theme, first.background], ['glass', 'rgba(0, 0, 0, 0)']);
    await page.close();
  });

  it('routes to the empty-state gallery on a reload of its path', async () => {
    const { page, errors, response } = await openPage('/empty-states');
    assert.match(response.headers()['content-type'], /text\/html/);
    await page.reload();
    await page.getByRole('heading', { level: 1, name: 'Empty State Gallery' }).waitFor();
    const titles = await page.getByRole('heading', { level: 3 }).allTextContents();
    assert.deepEqual(titles, ['Blissfully quiet', 'No notes yet', 'No results found']);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('shows the error page for an unknown route', async () => {
    const { page } = await openPage('/no-such-page');
    await page.getByRole('heading', { level: 1, name: '404' }).waitFor();
    await page.close();
  });
});

describe('the page under a stand-in shell', () => {
  it('rejects a strict native call with the runtime text and logs it', async () => {
    const { page, consoleLines } = await openPage('/', {
      shell: {
        get_always_on_top_state: true,
        set_always_on_top_state: { error: 'main window not found' },
        'plugin:window|is_maximized': false,
      },
    });
    const sticky = page.getByRole('button', { name: 'Toggle sticky mode' });
    await page.waitForFunction(
      () =>
        document
          .querySelector('[aria-label="Toggle sticky mode"]')
          ?.getAttribute('aria-pressed') === 'true',
    );
    await sticky.click();
    await page.waitForFunction(
      () => window.__fakeShell.calls.filter((c) => c.cmd === 'get_always_on_top_state').length >= 2,
    );
    assert.ok(
      consoleLines.some((line) =>
        line.startsWith('error: Failed to toggle always-on-top main window not found'),
      ),
      consoleLines.join('\n'),
    );
    assert.equal(await sticky.getAttribute('aria-pressed'), 'true');
    const published = await page.evaluate(() => typeof window.__QUORVEL_BRIDGE__?.invoke);
    assert.equal(published, 'function');
    await page.close();
  });

  it('moves the window from the title bar surface only', async () => {
    const { page } = await openPage('/', {
      shell: {
        'plugin:window|start_dragging': null,
        'plugin:window|internal_toggle_maximize': null,
      },
    });
    const header = page.locator('header.titlebar');
    await header.waitFor();
    await page.waitForFunction(() => window.__QUORVEL_BRIDGE__?.getCurrentWindow !== undefined);
    const box = await header.boundingBox();
    const commands = () =>
      page.evaluate(() =>
        window.__fakeShell.calls
          .map((c) => c.cmd)
          .filter((c) => /start_dragging|internal_toggle_maximize/.test(c)),
      );
    await page.getByRole('button', { name: 'Tasks' }).click();
    assert.deepEqual(await commands(), []);
    // A spot of the header right of the tabs, left of the buttons.
    const spot = { x: box.x + box.width * 0.62, y: box.y + box.height / 2 };
    // A click or a double click there moves nothing: the window manager would take the pointer.
    await page.mouse.click(spot.x, spot.y);
    await page.mouse.dblclick(spot.x, spot.y);
    assert.deepEqual(await commands(), ['plugin:window|internal_toggle_maximize']);
    // A press and a move drag the window.
    await page.mouse.move(spot.x, spot.y);
    await page.mouse.down();
    await page.mouse.move(spot.x + 30, spot.y + 10, { steps: 3 });
    await page.mouse.up();
    assert.deepEqual(await commands(), [
      'plugin:window|internal_toggle_maximize',
      'plugin:window|start_dragging',
    ]);
    await page.close();
  });
});
