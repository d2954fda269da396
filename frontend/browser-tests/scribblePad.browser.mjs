// @ts-check
// The scribble editor in the built page, in Debian's chromium, driven by playwright's real
// keyboard and mouse: the drawn layer under the text, formatting and undo, saving across a page
// switch, input methods, promotion, drags onto the palette, captures while typing, tables.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchTestBrowser } from './chromium.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';
import { fakeShellScript } from './fakeInternals.mjs';
import { BOARD_SHELL_ANSWERS } from './boardShellAnswers.mjs';

const server = servePage(builtPageDir());
let browser;

before(async () => {
  browser = await launchTestBrowser('quorvel-scribble-pad', {
    viewport: { width: 400, height: 600 },
  });
});

after(async () => {
  await browser?.close();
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

async function openPad({
  storage = {},
  shell = null,
  colorScheme = 'light',
  pages = null,
  clock = false,
} = {}) {
  // A held clock belongs to the whole browser context, so such a test gets a browser of its own.
  const own = clock
    ? await launchTestBrowser('quorvel-scribble-pad-clock', {
        viewport: { width: 400, height: 600 },
      })
    : null;
  const page = await (own ?? browser).context.newPage();
  if (own) {
    const closePage = page.close.bind(page);
    page.close = async () => {
      await closePage();
      await own.close();
    };
  }
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // With the clock held, no save falls due unless a test runs time forward.
  if (clock) {
    await page.clock.install({ time: new Date('2026-03-04T14:00:00.000Z') });
    await page.clock.pauseAt(new Date('2026-03-04T14:00:01.000Z'));
  }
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
  // The user clicks into the pad (in its padding, clear of any drawn table) and goes to the end.
  await page.locator('.scribble__textarea').click({ position: { x: 4, y: 4 } });
  await page.waitForFunction(() =>
    document.activeElement?.classList.contains('scribble__textarea'),
  );
  await page.keyboard.press('Control+End');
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
  try {
    await page.waitForFunction(
      ({ pageId, text }) => {
        const entry = JSON.parse(localStorage.getItem('quorvel:scribble.json') ?? '{}');
        if (!entry.content) return false;
        const found = JSON.parse(entry.content).pages.find((p) => p.id === pageId);
        return found && found.document.lines.map((l) => l.text).join('\n') === text;
      },
      { pageId, text },
      { timeout: 5000 },
    );
  } catch {
    assert.equal((await savedPages(page))[pageId], text, `page ${pageId} as saved`);
  }
}

/**
 * Each visible character of the rendered layer against the same character laid out by a mirror
 * of the text area (its computed font, width, padding and wrapping, scrolled as the text area
 * is). Answers the worst horizontal and vertical distances and how many characters were checked.
 */
function alignmentProbe(page) {
  return page.evaluate(() => {
    const field = /** @type {HTMLTextAreaElement} */ (
      document.querySelector('.scribble__textarea')
    );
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
    /** @type {Text[]} */
    const nodes = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      nodes.push(/** @type {Text} */ (node));
    }
    // Fence lines of a code block are not drawn; only the lines between them are.
    const undrawn = new Set();
    let at = 0;
    for (const line of value.split('\n')) {
      if (line.trim().startsWith('```'))
        for (let k = 0; k < line.length; k += 1) undrawn.add(at + k);
      at += line.length + 1;
    }
    /** @type {([Text, number] | null)[]} */
    const places = [];
    let nodeIndex = 0;
    let offset = 0;
    for (let i = 0; i < value.length; i += 1) {
      if (value[i] === '\n' || undrawn.has(i)) {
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
  '```',
  'const fenced = "code";',
  '```',
  'after the fence',
];

describe('the drawn layer under the text area', () => {
  for (const scale of ['0.85', '1.45']) {
    it(`keeps every character within 1 px at scale ${scale}, scrolled to the end of 500 lines`, async () => {
      const lines = [];
      for (let i = 0; lines.length < 500; i += 1)
        lines.push(...PROBE_LINES.map((l) => (l.startsWith('```') ? l : `${l} ${i}`)));
      const text = lines.slice(0, 500).join('\n');
      const { page, errors, field } = await openPad({
        storage: { 'scribble.font.scale': scale },
        pages: [{ id: 'inbox', title: 'Inbox', text }],
      });
      await page.waitForFunction(
        (length) =>
          /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea')).value
            .length === length,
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

  it('keeps the room of list and heading markers but draws nothing in it', async () => {
    // The marker's area is compared with the same area over plain blanks, at the same place.
    const marked = '# Groceries\n- milk\n12. eggs';
    const blank = marked.replace(/^(# |- |12\. )/gm, (marker) => ' '.repeat(2 * marker.length));
    const { page, errors, field } = await openPad({
      pages: [{ id: 'inbox', title: 'Inbox', text: marked }],
    });
    await page.evaluate(() => document.fonts.ready);
    const markers = page.locator('.scribble__smart-layer-content .md-preview__md-marker');
    assert.deepEqual(await markers.allTextContents(), ['# ', '- ', '12. ']);
    const clips = [];
    for (const marker of await markers.all()) {
      const box = await marker.boundingBox();
      assert.ok(box && box.width >= 4, `the marker keeps its room: ${JSON.stringify(box)}`);
      clips.push(box);
    }
    const shots = async () => {
      await field.evaluate((el) => el.blur());
      await page.waitForTimeout(300);
      return Promise.all(clips.map((clip) => page.screenshot({ clip })));
    };
    const drawn = await shots();
    await field.fill(blank);
    await page.waitForFunction(
      () => !document.querySelector('.scribble__smart-layer-content .md-preview__md-marker'),
    );
    const empty = await shots();
    for (let i = 0; i < clips.length; i += 1) {
      assert.ok(drawn[i].equals(empty[i]), `the marker ${i + 1} area holds ink`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
});

function webTasks(page) {
  return page.evaluate(() => {
    const file = JSON.parse(localStorage.getItem('quorvel:web-tasks.json') ?? '{}');
    return file.tasks ?? [];
  });
}

describe('formatting and undo', () => {
  it('Ctrl+B wraps the selection, Ctrl+Z restores the text and Ctrl+Shift+Z redoes it', async () => {
    const { page, errors, field } = await openPad();
    await page.keyboard.type('hello world');
    for (let i = 0; i < 5; i += 1) await page.keyboard.press('Shift+ArrowLeft');
    await page.keyboard.press('Control+b');
    assert.equal(await field.inputValue(), 'hello **world**');
    assert.deepEqual(await field.evaluate((el) => [el.selectionStart, el.selectionEnd]), [8, 13]);
    await page.keyboard.press('Control+z');
    assert.equal(await field.inputValue(), 'hello world');
    await page.keyboard.press('Control+Shift+z');
    assert.equal(await field.inputValue(), 'hello **world**');
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    const undone = await field.inputValue();
    assert.ok(undone.length < 'hello world'.length && 'hello world'.startsWith(undone), undone);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('the pill offers its buttons in order and each marker button wraps the selected word', async () => {
    const { page, errors, field } = await openPad();
    await page.keyboard.type('one two three');
    const pill = page.getByRole('group', { name: 'Formatting' });
    await pill.waitFor();
    const buttons = await pill.locator('button').evaluateAll((all) =>
      all.map((b) => ({
        label: b.getAttribute('aria-label'),
        title: b.getAttribute('title'),
        face: b.firstElementChild?.localName ?? null,
        glyph: b.textContent.trim(),
      })),
    );
    assert.deepEqual(buttons, [
      { label: 'Bold (Cmd/Ctrl+B)', title: 'Bold (Cmd/Ctrl+B)', face: 'b', glyph: 'B' },
      { label: 'Italic (Cmd/Ctrl+I)', title: 'Italic (Cmd/Ctrl+I)', face: 'i', glyph: 'I' },
      { label: 'Highlight', title: 'Highlight', face: null, glyph: 'HL' },
      { label: 'Smaller text', title: 'Smaller text', face: null, glyph: 'A−' },
      { label: 'Larger text', title: 'Larger text', face: null, glyph: 'A+' },
    ]);
    for (const [name, wrapped] of [
      ['Bold (Cmd/Ctrl+B)', 'one two **three**'],
      ['Italic (Cmd/Ctrl+I)', 'one two *three*'],
      ['Highlight', 'one two ==three=='],
    ]) {
      await field.fill('one two three');
      await field.evaluate((el) => el.setSelectionRange(8, 13));
      await pill.getByRole('button', { name, exact: true }).click();
      assert.equal(await field.inputValue(), wrapped, name);
      assert.ok(
        await page.evaluate(() => document.activeElement?.classList.contains('scribble__textarea')),
        `${name} kept the focus in the text area`,
      );
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a tag dismissed with Escape stays closed while the caret is in it', async () => {
    const { page, field } = await openPad();
    await page.keyboard.type('note #la');
    const menu = page.getByRole('listbox', { name: 'Assign an inklet' });
    await menu.waitFor();
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    await page.keyboard.type('g');
    assert.equal(await menu.count(), 0);
    await page.keyboard.type(' #');
    await menu.waitFor();
    await page.keyboard.type('lag');
    await page.keyboard.press('Tab');
    assert.equal(await field.inputValue(), 'note #lag #lagoon');
    await page.close();
  });
});

describe('saving', () => {
  it('a page switch within 350 ms of typing stores the text on the page left', async () => {
    const { page, field } = await openPad({
      pages: [
        { id: 'inbox', title: 'Inbox', text: 'first page' },
        { id: 'second', title: 'Second', text: 'second page' },
      ],
      clock: true,
    });
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' typed');
    await page.keyboard.press('Control+BracketRight');
    await page.waitForFunction(
      () =>
        /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea')).value ===
        'second page',
    );
    await waitForSaved(page, 'inbox', 'first page typed');
    assert.equal((await savedPages(page)).second, 'second page');
    await page.clock.runFor(1000);
    assert.equal((await savedPages(page)).second, 'second page');
    assert.equal(await field.inputValue(), 'second page');
    await page.close();
  });

  it('a capture into the inbox while typing there keeps both', async () => {
    const { page, field } = await openPad({
      shell: BOARD_SHELL_ANSWERS,
      pages: [{ id: 'inbox', title: 'Inbox', text: 'older line' }],
      clock: true,
    });
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' and my typing');
    await page.evaluate(() =>
      window.__fakeShell.emit('quick-capture-triggered', { source: 'global-shortcut' }),
    );
    await page.getByRole('dialog', { name: 'Quick capture' }).waitFor();
    await page.waitForFunction(
      () =>
        document.activeElement?.tagName === 'TEXTAREA' &&
        !document.activeElement.classList.contains('scribble__textarea'),
    );
    await page.keyboard.type('captured line');
    await page.keyboard.press('Control+Enter');
    await page.waitForFunction(() =>
      /** @type {HTMLTextAreaElement} */ (
        document.querySelector('.scribble__textarea')
      ).value.includes('captured line'),
    );
    assert.equal(await field.inputValue(), 'captured line\nolder line and my typing');
    await page.clock.runFor(1000);
    await waitForSaved(page, 'inbox', 'captured line\nolder line and my typing');
    await page.close();
  });
});

describe('the date-phrase metric', () => {
  it('is sent once per page: for a page shown with a date, and at the paste that brings one', async () => {
    const { page, field } = await openPad({
      shell: BOARD_SHELL_ANSWERS,
      pages: [
        { id: 'inbox', title: 'Inbox', text: 'call mom tomorrow' },
        { id: 'plain', title: 'Plain', text: 'nothing dated' },
      ],
      // No save falls due: what is sent comes from the text alone.
      clock: true,
    });
    const reports = () =>
      page.evaluate(() =>
        window.__fakeShell.calls
          .filter(
            (c) =>
              c.cmd === 'log_metric_event_command' && c.args.kind === 'smart_scribble_detected',
          )
          .map((c) => c.args.metadata),
      );
    const reported = (count) =>
      page
        .waitForFunction(
          (count) =>
            window.__fakeShell.calls.filter(
              (c) =>
                c.cmd === 'log_metric_event_command' && c.args.kind === 'smart_scribble_detected',
            ).length >= count,
          count,
          { timeout: 5000 },
        )
        .catch(() => {});
    await reported(1);
    assert.deepEqual(await reports(), [{ pageId: 'inbox', matchCount: 1 }]);
    await page.keyboard.type(' and friday');
    await page.keyboard.press('Control+BracketRight');
    await page.waitForFunction(
      () =>
        /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea')).value ===
        'nothing dated',
    );
    await page.keyboard.press('Control+End');
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.evaluate(() => navigator.clipboard.writeText(', lunch tomorrow, gym on monday'));
    await page.keyboard.press('Control+v');
    assert.equal(await field.inputValue(), 'nothing dated, lunch tomorrow, gym on monday');
    await reported(2);
    assert.deepEqual(await reports(), [
      { pageId: 'inbox', matchCount: 1 },
      { pageId: 'plain', matchCount: 2 },
    ]);
    await page.keyboard.type(' and next week');
    await page.keyboard.press('Control+BracketLeft');
    await page.waitForFunction(
      () =>
        /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea')).value ===
        'call mom tomorrow and friday',
    );
    assert.equal((await reports()).length, 2);
    await page.close();
  });
});

describe('input methods', () => {
  it('a composition commits once and Ctrl+Enter during it promotes nothing', async () => {
    const { page, field } = await openPad();
    await page.keyboard.type('note ');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'に', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.imeSetComposition', { text: 'にほ', selectionStart: 2, selectionEnd: 2 });
    await page.keyboard.press('Control+Enter');
    await page.keyboard.press('Control+b');
    await cdp.send('Input.insertText', { text: '日本' });
    assert.equal(await field.inputValue(), 'note 日本');
    await page.keyboard.type('!');
    assert.equal(await field.inputValue(), 'note 日本!');
    assert.deepEqual(await webTasks(page), []);
    assert.equal(await page.getByText('Task made from scribble').count(), 0);
    await page.close();
  });
});

describe('promotion', () => {
  it('Ctrl+Enter makes an ember task due tomorrow at 14:00 from the caret line', async () => {
    const { page, errors, field } = await openPad();
    await page.evaluate(() => {
      window.__promoted = [];
      window.addEventListener('quorvel-task-promoted', (/** @type {CustomEvent} */ event) =>
        window.__promoted.push(event.detail),
      );
    });
    await page.keyboard.type('Call dentist tomorrow at 2pm #red');
    await page.keyboard.press('Control+Enter');
    await page.getByText('Task made from scribble').waitFor();
    const tasks = await webTasks(page);
    assert.equal(tasks.length, 1);
    const expected = await page.evaluate(() => {
      const due = new Date();
      due.setDate(due.getDate() + 1);
      due.setHours(14, 0, 0, 0);
      return due.getTime();
    });
    const task = tasks[0];
    assert.equal(task.ink, 'ember');
    assert.equal(new Date(task.dueDate ?? task.due_date).getTime(), expected);
    assert.match(task.title, /^Call dentist/);
    const promoted = await page.evaluate(() => window.__promoted);
    assert.equal(promoted.length, 1);
    assert.equal(promoted[0].method, 'keyboard');
    assert.equal(await field.inputValue(), 'Call dentist tomorrow at 2pm #red');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a blank caret line makes nothing', async () => {
    const { page } = await openPad();
    await page.keyboard.type('first line\n\n');
    await page.keyboard.press('Control+Enter');
    await page.waitForTimeout(200);
    assert.deepEqual(await webTasks(page), []);
    const button = page.locator('.scribble__promote-inline');
    assert.equal(await button.getAttribute('aria-disabled'), 'true');
    await page.close();
  });
});

describe('bad input', () => {
  it('a 200 KB line, right-to-left text, markup and control characters stay text and editable', async () => {
    const long = 'x'.repeat(200 * 1024);
    const text = [
      long,
      'שלום עולם',
      '<script>window.__injected = 1</script><b>bold?</b>',
      'bell\u0007esc\u001bend',
    ].join('\n');
    const { page, errors, field } = await openPad({
      pages: [{ id: 'inbox', title: 'Inbox', text }],
    });
    await page.waitForFunction(
      (n) =>
        /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea')).value
          .length === n,
      text.length,
    );
    const layerText = await page
      .locator('.scribble__smart-layer-content')
      .evaluate((el) => el.textContent);
    assert.ok(layerText.includes('שלום עולם'));
    assert.ok(layerText.includes('<script>window.__injected = 1</script><b>bold?</b>'));
    assert.ok(layerText.includes('bell\u0007esc\u001bend'));
    assert.equal(
      await page
        .locator('.scribble__smart-layer-content script, .scribble__smart-layer-content b')
        .count(),
      0,
    );
    assert.equal(await page.evaluate(() => window.__injected), undefined);
    await page.keyboard.press('Control+End');
    await page.keyboard.type('!');
    assert.equal(await field.inputValue(), text + '!');
    assert.deepEqual(errors, []);
    await page.close();
  });

  for (const [stored, readout, largerDisabled] of [
    ['abc', '100%', false],
    ['2', '145%', true],
  ]) {
    it(`a stored scale ${JSON.stringify(stored)} shows ${readout}`, async () => {
      const { page } = await openPad({ storage: { 'scribble.font.scale': stored } });
      assert.equal((await page.getByLabel('Text size').textContent()).trim(), readout);
      assert.equal(
        await page.getByRole('button', { name: 'Larger text' }).isDisabled(),
        largerDisabled,
      );
      await page.close();
    });
  }
});

const TABLE =
  'Plan\n| Task | Owner | Due |\n| --- | --- | --- |\n| Paint | Ann | May |\n| Fix | Bo | June |';

function cellBox(page, section, row, col) {
  const selector =
    section === 'head'
      ? `.md-preview__table-wrap thead tr > :nth-child(${col + 1})`
      : `.md-preview__table-wrap tbody tr:nth-child(${row + 1}) > :nth-child(${col + 1})`;
  return page.locator(selector).boundingBox();
}

describe('table editing', () => {
  it('dragging over cells selects them and a letter lands in the top-left one', async () => {
    const { page, field } = await openPad({
      pages: [{ id: 'inbox', title: 'Inbox', text: TABLE }],
    });
    const from = await cellBox(page, 'body', 0, 0);
    const to = await cellBox(page, 'body', 0, 2);
    const caretBefore = await field.evaluate((el) => el.selectionStart);
    await page.mouse.move(from.x + 10, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(to.x + 10, to.y + to.height / 2, { steps: 5 });
    await page.mouse.up();
    assert.equal(await page.locator('.md-preview__cell--selected').count(), 3);
    assert.equal(await field.evaluate((el) => el.selectionStart), caretBefore, 'the caret stays');
    await page.keyboard.type('Z');
    await page.locator('.scribble__table-editor-input').waitFor();
    await page.waitForFunction(() =>
      /** @type {HTMLTextAreaElement} */ (
        document.querySelector('.scribble__textarea')
      ).value.includes('| Z |'),
    );
    assert.equal(await field.inputValue(), TABLE.replace('| Paint | Ann | May |', '| Z |  |  |'));
    await page.close();
  });

  /** A mouse drag over the three cells of the first body row. */
  async function selectFirstRow(page) {
    const from = await cellBox(page, 'body', 0, 0);
    const to = await cellBox(page, 'body', 0, 2);
    await page.mouse.move(from.x + 10, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(to.x + 10, to.y + to.height / 2, { steps: 5 });
    await page.mouse.up();
    assert.equal(await page.locator('.md-preview__cell--selected').count(), 3);
  }

  /** Waits for the text area to hold `expected`; failing, shows the two texts. */
  async function expectText(page, field, expected) {
    await page
      .waitForFunction(
        (text) =>
          /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea'))
            .value === text,
        expected,
        { timeout: 5000 },
      )
      .catch(async () => assert.equal(await field.inputValue(), expected));
  }

  it('a drag over cells takes the keys to the selection while the focus was elsewhere', async () => {
    const { page, field } = await openPad({
      pages: [{ id: 'inbox', title: 'Inbox', text: TABLE }],
    });
    // A press in the header's empty middle takes the focus from the text area.
    const controls = await page.locator('.scribble__note-controls').boundingBox();
    const actions = await page.locator('.scribble__header-actions').boundingBox();
    await page.mouse.click((controls.x + controls.width + actions.x) / 2, controls.y + 4);
    await page.waitForFunction(
      () => !document.activeElement?.classList.contains('scribble__textarea'),
    );
    await selectFirstRow(page);
    await page.keyboard.press('Backspace');
    await expectText(page, field, TABLE.replace('| Paint | Ann | May |', '|  |  |  |'));
    await page.close();
  });

  // Rows without outer bars: an emptied first or last cell must stay a cell of its row.
  const BARE = 'Plan\nTask | Owner | Due\n--- | --- | ---\nPaint | Ann | May\nFix | Bo | June';

  /** The drawn body rows, each a list of cell texts. */
  function drawnRows(page) {
    return page.evaluate(() =>
      [...document.querySelectorAll('.md-preview__table-wrap tbody tr')].map((tr) =>
        [...tr.children].map((cell) => cell.textContent.trim()),
      ),
    );
  }

  /** @type {[string, string, string[]][]} */
  const emptiedRows = [
    ['Backspace', '|  |  |  |', ['', '', '']],
    ['Z', '| Z |  |  |', ['Z', '', '']],
  ];
  for (const [key, row, cells] of emptiedRows) {
    it(`${key} over three cells of a row without outer bars empties them all`, async () => {
      const { page, field } = await openPad({
        pages: [{ id: 'inbox', title: 'Inbox', text: BARE }],
      });
      await selectFirstRow(page);
      await page.keyboard.press(key);
      const expected = BARE.replace('Paint | Ann | May', row);
      await expectText(page, field, expected);
      await page.waitForFunction(
        () =>
          document.querySelectorAll('.md-preview__table-wrap tbody tr:first-child > *').length ===
          3,
      );
      assert.deepEqual(await drawnRows(page), [cells, ['Fix', 'Bo', 'June']]);
      await page.keyboard.press('Escape');
      await waitForSaved(page, 'inbox', expected);
      await page.close();
    });
  }

  it('emptying the first cell in the cell editor keeps the cell and its neighbours', async () => {
    const { page, field } = await openPad({
      pages: [{ id: 'inbox', title: 'Inbox', text: BARE }],
    });
    const cell = await cellBox(page, 'body', 0, 0);
    await page.mouse.click(cell.x + 10, cell.y + cell.height / 2);
    const input = page.locator('.scribble__table-editor-input');
    await input.waitFor();
    await page.waitForFunction(() =>
      document.activeElement?.classList.contains('scribble__table-editor-input'),
    );
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('Q');
    assert.equal(await input.inputValue(), 'Q');
    assert.equal(await field.inputValue(), BARE.replace('Paint | Ann | May', '| Q | Ann | May'));
    await page.close();
  });

  it('a still click opens the cell editor at the clicked character and "|" is stored as "¦"', async () => {
    const { page, field } = await openPad({
      pages: [{ id: 'inbox', title: 'Inbox', text: TABLE }],
    });
    const cell = await cellBox(page, 'body', 0, 0);
    const glyphs = await page.evaluate(() => {
      const td = document.querySelector('.md-preview__table-wrap tbody td');
      const walker = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
      const node = walker.nextNode();
      const range = document.createRange();
      range.setStart(node, 2);
      range.setEnd(node, 3);
      return range.getBoundingClientRect().left;
    });
    await page.mouse.click(glyphs + 1, cell.y + cell.height / 2);
    const input = page.locator('.scribble__table-editor-input');
    await input.waitFor();
    await page.waitForFunction(() =>
      document.activeElement?.classList.contains('scribble__table-editor-input'),
    );
    assert.equal(
      await input.evaluate((el) => el.selectionStart),
      2,
      'caret between "Pa" and "int"',
    );
    await page.keyboard.press('Control+a');
    await page.keyboard.type('x|y');
    assert.equal(await input.inputValue(), 'x\u00a6y');
    assert.ok((await field.inputValue()).includes('| x\u00a6y | Ann | May |'));
    await page.keyboard.press('Tab');
    await page.keyboard.type('!');
    assert.ok((await field.inputValue()).includes('| x\u00a6y | Ann! | May |'));
    await page.keyboard.press('Escape');
    await waitForSaved(page, 'inbox', TABLE.replace('| Paint | Ann |', '| x\u00a6y | Ann! |'));
    await page.close();
  });

  it('pasted tab-separated text is tidied and the caret goes to the end', async () => {
    const { page, field } = await openPad();
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.evaluate(() => navigator.clipboard.writeText('Name\tAge\tCity\nAnn\t31\tOslo'));
    await page.keyboard.press('Control+v');
    await page.waitForFunction(
      () =>
        !(
          /** @type {HTMLTextAreaElement} */ (
            document.querySelector('.scribble__textarea')
          ).value.includes('\t')
        ),
    );
    assert.equal(await field.inputValue(), 'Name  Age  City\nAnn  31  Oslo');
    const [start, end, length] = await field.evaluate((el) => [
      el.selectionStart,
      el.selectionEnd,
      el.value.length,
    ]);
    assert.deepEqual([start, end], [length, length]);
    await page.close();
  });

  it('"Add row below" on a space table first rewrites it as a pipe table', async () => {
    const space = 'Name  Age  City\nAnn  31  Oslo';
    const { page, field } = await openPad({
      pages: [{ id: 'inbox', title: 'Inbox', text: space }],
    });
    const cell = await cellBox(page, 'body', 0, 1);
    await page.mouse.click(cell.x + 4, cell.y + cell.height / 2);
    await page.locator('.scribble__table-editor-input').waitFor();
    await page.getByRole('button', { name: 'Table row actions' }).click();
    await page.getByRole('menu', { name: 'Table row actions' }).getByText('Add row below').click();
    await page.waitForFunction(() =>
      /** @type {HTMLTextAreaElement} */ (
        document.querySelector('.scribble__textarea')
      ).value.includes('|  |  |'),
    );
    const piped = '| Name | Age | City |\n| --- | --- | --- |\n| Ann | 31 | Oslo |';
    assert.equal(await field.inputValue(), piped + '\n|  |  |  |');
    await page.waitForFunction(() =>
      document.activeElement?.classList.contains('scribble__table-editor-input'),
    );
    await page.keyboard.type('Cy');
    assert.equal(await field.inputValue(), piped + '\n|  | Cy |  |');
    await page.close();
  });
});

describe('pages', () => {
  it('a page made with Ctrl+N and left empty is removed when another page opens', async () => {
    const { page, field } = await openPad({
      pages: [
        { id: 'inbox', title: 'Inbox', text: 'inbox text' },
        { id: 'notes', title: 'Notes', text: 'notes text' },
      ],
    });
    await page.keyboard.press('Control+n');
    await page.waitForFunction(
      () =>
        /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea')).value ===
        '',
    );
    assert.equal((await page.locator('.scribble__title-text').textContent()).trim(), 'Untitled');
    assert.equal(Object.keys(await savedPages(page)).length, 3);
    await page.keyboard.press('Control+BracketRight');
    await page.waitForFunction(
      () =>
        /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea')).value !==
        '',
    );
    await page.waitForFunction(() => {
      const entry = JSON.parse(localStorage.getItem('quorvel:scribble.json') ?? '{}');
      return entry.content && JSON.parse(entry.content).pages.length === 2;
    });
    assert.notEqual(await field.inputValue(), '');
    await page.close();
  });

  /** @type {[string, string, string, number][]} */
  const leftForAnotherTab = [
    ['right after typing keeps its text', 'fresh idea', 'fresh idea', 2],
    ['without text is removed', '', 'inbox text', 1],
  ];
  for (const [name, typed, shownAfter, pageCount] of leftForAnotherTab) {
    it(`a page made with Ctrl+N and left for another tab ${name}`, async () => {
      const { page, field } = await openPad({
        pages: [{ id: 'inbox', title: 'Inbox', text: 'inbox text' }],
        clock: true,
      });
      await page.keyboard.press('Control+n');
      await page.waitForFunction(
        () =>
          /** @type {HTMLTextAreaElement} */ (document.querySelector('.scribble__textarea'))
            .value === '',
      );
      if (typed) await page.keyboard.type(typed);
      // The clock is held: the save delay never ends, so only leaving the tab stores the text.
      await page.locator('[data-nav-tab="tasks"]').click();
      await field.waitFor({ state: 'detached' });
      await page.locator('[data-nav-tab="scribble"]').click();
      await field.waitFor();
      assert.equal(await field.inputValue(), shownAfter);
      await page
        .waitForFunction(
          ({ pageCount, shownAfter }) => {
            const entry = JSON.parse(localStorage.getItem('quorvel:scribble.json') ?? '{}');
            const pages = entry.content ? JSON.parse(entry.content).pages : [];
            return (
              pages.length === pageCount &&
              pages.some((p) => p.document.lines.map((l) => l.text).join('\n') === shownAfter)
            );
          },
          { pageCount, shownAfter },
          { timeout: 5000 },
        )
        .catch(async () => assert.fail(`stored: ${JSON.stringify(await savedPages(page))}`));
      await page.close();
    });
  }

  it('pages sharing an id are all listed', async () => {
    const { page, errors } = await openPad({
      pages: [
        { id: 'inbox', title: 'Inbox', text: 'buy milk' },
        { id: 'twin', title: 'First twin', text: 'one' },
        { id: 'twin', title: 'Second twin', text: 'two' },
      ],
    });
    await page.locator('.scribble__title-button').click();
    await page.getByRole('dialog', { name: 'Scribble pages' }).waitFor();
    assert.deepEqual(
      (await page.locator('.scribble__sheet-row-title').allTextContents()).map((t) => t.trim()),
      ['Inbox', 'First twin', 'Second twin'],
    );
    await page.getByPlaceholder('Search notes...').click();
    await page.keyboard.type('twin');
    await page.waitForFunction(
      () => document.querySelectorAll('.scribble__sheet-row').length === 2,
    );
    assert.deepEqual(errors, []);
    await page.close();
  });

  it("a double click in the header's rename field keeps what was typed", async () => {
    const { page } = await openPad({ pages: [{ id: 'inbox', title: 'Inbox', text: 'buy milk' }] });
    await page.getByRole('button', { name: 'Rename note' }).click();
    const rename = page.locator('.scribble__title-input');
    await rename.waitFor();
    await page.waitForFunction(() =>
      document.activeElement?.classList.contains('scribble__title-input'),
    );
    await page.keyboard.press('Control+a');
    await page.keyboard.type('Weekly plan');
    const box = await rename.boundingBox();
    await page.mouse.dblclick(box.x + box.width - 12, box.y + box.height / 2);
    assert.equal(await rename.inputValue(), 'Weekly plan');
    await page.keyboard.press('End');
    await page.keyboard.type('s');
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      () => document.querySelector('.scribble__title-text')?.textContent.trim() === 'Weekly plans',
    );
    await page.close();
  });

  it('the page sheet holds the keyboard and gives the focus back to the title button', async () => {
    const { page } = await openPad({
      pages: [
        { id: 'inbox', title: 'Inbox', text: 'buy milk' },
        { id: 'plan', title: 'Plan', text: 'book the venue' },
      ],
    });
    const title = page.locator('.scribble__title-button');
    await title.click();
    const sheet = page.getByRole('dialog', { name: 'Scribble pages' });
    await sheet.waitFor();
    await page.waitForFunction(() =>
      document.activeElement?.matches('.scribble__sheet-search-input'),
    );
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let press = 1; press <= 6; press += 1) {
        await page.keyboard.press(key);
        const inside = await page.evaluate(() =>
          document.getElementById('scribble-sheet-browser')?.contains(document.activeElement),
        );
        assert.ok(inside, `${key} #${press} took the focus out of the sheet`);
      }
    }
    await page.getByPlaceholder('Search notes...').click();
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    assert.equal(await title.evaluate((el) => el === document.activeElement), true);
    await page.close();
  });

  it('renames to "Untitled" when blank, refuses to delete the last page, and searches', async () => {
    const { page } = await openPad({ pages: [{ id: 'inbox', title: 'Inbox', text: 'buy milk' }] });
    await page.getByRole('button', { name: 'Rename note' }).click();
    const rename = page.locator('.scribble__title-input');
    await rename.waitFor();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      () => document.querySelector('.scribble__title-text')?.textContent.trim() === 'Untitled',
    );

    await page.locator('.scribble__title-button').click();
    const sheet = page.getByRole('dialog', { name: 'Scribble pages' });
    await sheet.waitFor();
    await sheet.getByRole('button', { name: 'Delete note', exact: true }).click();
    await page.getByText('Cannot delete last page').waitFor();
    assert.equal(await page.locator('.scribble__sheet-row').count(), 1);

    await page.getByPlaceholder('Search notes...').click();
    await page.keyboard.type('<b>zebra</b>');
    await page.getByText('No results found').waitFor();
    assert.ok(
      (await page
        .getByText('No results for "<b>zebra</b>". Press Esc to clear search.')
        .count()) === 1,
    );
    await page.keyboard.press('Escape');
    await page.locator('.scribble__sheet-row').waitFor();
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await page.close();
  });
});
