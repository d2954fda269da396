// The scribble editor in the built page, in Debian's chromium, driven by playwright's real
// keyboard and mouse: the drawn layer under the text, formatting and undo, saving across a page
// switch, input methods, promotion, drags onto the palette, captures while typing, tables.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchTestBrowser } from './chromium.mjs';
import { startStaticServer } from './staticServer.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pageDir = resolve(
  process.env.QUORVEL_FRONTEND_OUT ?? join(here, '..', '..', 'build', 'frontend'),
);
const fakeShellScript = await readFile(join(here, 'fakeInternals.mjs'), 'utf8');

let server;
let browser;

before(async () => {
  assert.ok(existsSync(join(pageDir, 'index.html')), `no built page in ${pageDir}`);
  server = await startStaticServer(pageDir);
  browser = await launchTestBrowser('quorvel-scribble-pad', {
    viewport: { width: 400, height: 600 },
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

function workspaceOf(storage) {
  return JSON.stringify({
    content: JSON.stringify(storage),
    updated_at: '2026-03-01T09:00:00.000Z',
  });
}

/** A saved workspace with the given pages ({id, title, text}); the first is active. */
function seededWorkspace(pages) {
  const now = '2026-03-01T09:00:00.000Z';
  return workspaceOf({
    version: 1,
    activePageId: pages[0].id,
    pages: pages.map((page) => ({
      id: page.id,
      title: page.title,
      document: {
        version: 2,
        lines: page.text.split('\n').map((text, index) => ({
          id: `${page.id}-l${index}`,
          text,
          ink: null,
        })),
      },
      createdAt: now,
      updatedAt: now,
    })),
  });
}

async function openPad({ storage = {}, shell = null, colorScheme = 'light', pages = null } = {}) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.emulateMedia({ colorScheme });
  const seeded = { ...storage };
  if (pages) seeded['quorvel:scribble.json'] = seededWorkspace(pages);
  await page.addInitScript(
    ({ storage, shell, fakeShellScript }) => {
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1');
        localStorage.clear();
        for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      }
      if (shell) {
        (0, eval)(fakeShellScript);
        window.__installFakeShell(shell);
      }
    },
    { storage: seeded, shell, fakeShellScript },
  );
  await page.goto(server.url + '/');
  await page.locator('[data-nav-tab="scribble"]').click();
  await page.locator('.scribble__textarea').waitFor();
  await page.waitForFunction(() =>
    document.activeElement?.classList.contains('scribble__textarea'),
  );
  return { page, errors, field: page.locator('.scribble__textarea') };
}

function savedPages(page) {
  return page.evaluate(() => {
    const entry = JSON.parse(localStorage.getItem('quorvel:scribble.json') ?? '{}');
    if (!entry.content) return {};
    const workspace = JSON.parse(entry.content);
    return Object.fromEntries(
      workspace.pages.map((p) => [p.id, p.document.lines.map((l) => l.text).join('\n')]),
    );
  });
}

async function waitForSaved(page, pageId, text) {
  await page.waitForFunction(
    ({ pageId, text }) => {
      const entry = JSON.parse(localStorage.getItem('quorvel:scribble.json') ?? '{}');
      if (!entry.content) return false;
      const found = JSON.parse(entry.content).pages.find((p) => p.id === pageId);
      return found && found.document.lines.map((l) => l.text).join('\n') === text;
    },
    { pageId, text },
  );
}

/**
 * Each visible character of the rendered layer against the same character laid out by a mirror
 * of the text area (its computed font, width, padding and wrapping, scrolled as the text area
 * is). Answers the worst horizontal and vertical distances and how many characters were checked.
 */
function alignmentProbe(page) {
  return page.evaluate(() => {
    const field = document.querySelector('.scribble__textarea');
    const layer = document.querySelector('.scribble__smart-layer-content .md-preview');
    const value = field.value;
    const style = getComputedStyle(field);
    const mirror = document.createElement('div');
    for (const name of [
      'box-sizing',
      'width',
      'height',
      'border-top-width',
      'border-right-width',
      'border-bottom-width',
      'border-left-width',
      'padding-top',
      'padding-right',
      'padding-bottom',
      'padding-left',
      'font-style',
      'font-variant',
      'font-variant-ligatures',
      'font-feature-settings',
      'font-weight',
      'font-stretch',
      'font-size',
      'line-height',
      'font-family',
      'letter-spacing',
      'text-transform',
      'text-align',
      'text-indent',
      'word-spacing',
      'tab-size',
      'scrollbar-gutter',
    ]) {
      mirror.style.setProperty(name, style.getPropertyValue(name));
    }
    Object.assign(mirror.style, {
      position: 'absolute',
      top: '0',
      left: '0',
      visibility: 'hidden',
      whiteSpace: 'pre-wrap',
      wordBreak: 'normal',
      overflowWrap: 'break-word',
      overflowY: 'scroll',
      borderStyle: 'solid',
      borderColor: 'transparent',
    });
    const box = field.getBoundingClientRect();
    mirror.style.width = `${box.width}px`;
    mirror.style.height = `${box.height}px`;
    document.body.appendChild(mirror);

    // Text nodes of the layer in order hold every character of the text except line breaks.
    const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
    const nodes = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
    const places = [];
    let nodeIndex = 0;
    let offset = 0;
    for (let i = 0; i < value.length; i += 1) {
      if (value[i] === '\n') {
        places.push(null);
        continue;
      }
      while (nodeIndex < nodes.length && offset >= nodes[nodeIndex].data.length) {
        nodeIndex += 1;
        offset = 0;
      }
      const node = nodes[nodeIndex];
      if (!node || node.data[offset] !== value[i]) {
        mirror.remove();
        return { error: `layer text differs at ${i}: ${JSON.stringify(value.slice(i, i + 20))}` };
      }
      places.push([node, offset]);
      offset += 1;
    }

    const mirrorBox = mirror.getBoundingClientRect();
    let worstX = 0;
    let worstY = 0;
    let checked = 0;
    let worstAt = '';
    const range = document.createRange();
    for (let i = 0; i < value.length; i += 1) {
      const place = places[i];
      if (!place) continue;
      range.setStart(place[0], place[1]);
      range.setEnd(place[0], place[1] + 1);
      const drawn = range.getBoundingClientRect();
      if (drawn.bottom < box.top + 2 || drawn.top > box.bottom - 2) continue;
      if (/\s/.test(value[i])) continue;
      mirror.textContent = '';
      mirror.append(value.slice(0, i));
      const span = document.createElement('span');
      span.textContent = value[i];
      mirror.append(span, value.slice(i + 1));
      const laid = span.getBoundingClientRect();
      const x = laid.left - mirrorBox.left + box.left;
      const y = laid.top - mirrorBox.top + box.top - field.scrollTop;
      if (Math.abs(x - drawn.left) > worstX) {
        worstX = Math.abs(x - drawn.left);
        worstAt = JSON.stringify(value.slice(Math.max(0, i - 12), i) + '[' + value[i] + ']');
      }
      worstY = Math.max(worstY, Math.abs(y + laid.height / 2 - (drawn.top + drawn.height / 2)));
      checked += 1;
    }
    mirror.remove();
    return { worstX, worstY, checked, worstAt };
  });
}

const PROBE_LINES = [
  '# Heading with **bold** words',
  '## Second `code` heading',
  '- list item with *italic* and ==highlight==',
  '1. numbered #red tagged line tomorrow at 2pm',
  'plain words then a very long line that keeps going so that it wraps across the width of the narrow window at least once or twice',
  '',
  '**bold start** and trailing ==mark==',
];

describe('the drawn layer under the text area', () => {
  for (const scale of ['0.85', '1.45']) {
    it(`keeps every character within 1 px at scale ${scale}, scrolled to the end of 500 lines`, async () => {
      const lines = [];
      for (let i = 0; lines.length < 500; i += 1)
        lines.push(...PROBE_LINES.map((l) => `${l} ${i}`));
      const text = lines.slice(0, 500).join('\n');
      const { page, errors, field } = await openPad({
        storage: { 'scribble.font.scale': scale },
        pages: [{ id: 'inbox', title: 'Inbox', text }],
      });
      await page.waitForFunction(
        (length) => document.querySelector('.scribble__textarea').value.length === length,
        text.length,
      );
      await page.evaluate(() => document.fonts.ready);
      await field.evaluate((el) => (el.scrollTop = el.scrollHeight));
      await page.waitForTimeout(100);
      await field.evaluate((el) => (el.scrollTop = el.scrollHeight));
      await page.waitForTimeout(100);
      const result = await alignmentProbe(page);
      assert.equal(result.error, undefined, result.error);
      assert.ok(result.checked > 100, `checked only ${result.checked} characters`);
      assert.ok(
        result.worstX <= 1,
        `worst horizontal distance ${result.worstX}px at ${result.worstAt}`,
      );
      assert.ok(result.worstY <= 1, `worst vertical distance ${result.worstY}px`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('stays aligned after typing, resizing and at the top', async () => {
    const { page, errors } = await openPad();
    await page.keyboard.type(PROBE_LINES.join('\n'));
    await page.evaluate(() => document.fonts.ready);
    await page.setViewportSize({ width: 520, height: 600 });
    await page.waitForTimeout(100);
    const result = await alignmentProbe(page);
    assert.equal(result.error, undefined, result.error);
    assert.ok(result.checked > 100);
    assert.ok(result.worstX <= 1 && result.worstY <= 1, JSON.stringify(result));
    assert.deepEqual(errors, []);
    await page.close();
  });
});
