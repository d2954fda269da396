// @ts-check
// The shared caret measurement in Debian's chromium: a 300-line text area scrolled to several
// places, each answer checked against where the line really lies (fixed line height, monospace)
// and where a visible twin of the text area draws the character; and a text area whose lines
// wrap, with carets at the start of a wrapped line and inside words that wrap.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { launchTestBrowser } from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const source = readFileSync(join(here, '..', 'shell', 'caretCoordinates.ts'), 'utf8');
const moduleCode = ts.transpileModule(source, {
  compilerOptions: { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ES2022 },
}).outputText;

const LINES = 300;
const LINE_HEIGHT = 20;
const PADDING = 8;
const BORDER = 2;
const text = Array.from({ length: LINES }, (_, i) => `line ${i} ${'ab'.repeat(i % 7)}`).join('\n');

// Words of several lengths, so that lines wrap at different places; one word longer than a line.
const wrappedText = [
  'alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho',
  'sigma tau upsilon phi chi psi omega '.repeat(3).trim(),
  `short ${'x'.repeat(70)} tail`,
].join('\n');

const BOX_STYLE = `
  box-sizing: border-box; width: 300px; height: 200px; margin: 0;
  border: ${BORDER}px solid #888; padding: ${PADDING}px;
  font: 14px/${LINE_HEIGHT}px 'DejaVu Sans Mono', monospace;
  white-space: pre-wrap; overflow-wrap: break-word; overflow-y: scroll; overflow-x: hidden;
  resize: none; tab-size: 8;`;

let browser;
let page;

before(async () => {
  browser = await launchTestBrowser('quorvel-caret', { viewport: { width: 800, height: 600 } });
  page = await browser.context.newPage();
  await page.setContent(`<!doctype html><html><body style="margin:0">
    <textarea id="field" style="position:absolute;left:20px;top:20px;${BOX_STYLE}"></textarea>
    <div id="twin" style="position:absolute;left:360px;top:20px;${BOX_STYLE}"></div>
    <textarea id="wrapField" style="position:absolute;left:20px;top:240px;${BOX_STYLE}"></textarea>
    <div id="wrapTwin" style="position:absolute;left:360px;top:240px;${BOX_STYLE}"></div>
  </body></html>`);
  await page.addScriptTag({
    type: 'module',
    content: `${moduleCode}\nwindow.getCaretCoordinates = getCaretCoordinates;`,
  });
  await page.waitForFunction(() => typeof window.getCaretCoordinates === 'function');
  await page.evaluate(
    ({ value, wrapped }) => {
      /** @type {HTMLTextAreaElement} */ (document.getElementById('field')).value = value;
      document.getElementById('twin').textContent = value;
      /** @type {HTMLTextAreaElement} */ (document.getElementById('wrapField')).value = wrapped;
      document.getElementById('wrapTwin').textContent = wrapped;
    },
    { value: text, wrapped: wrappedText },
  );
});

after(async () => {
  await browser?.close();
});

/** Where the caret at `position` truly is, with the text area and its twin at `scrollTop`. */
function measure(position, scrollTop, ids = { field: 'field', twin: 'twin' }) {
  return page.evaluate(
    ({ position, scrollTop, border, ids }) => {
      const field = document.getElementById(ids.field);
      const twin = document.getElementById(ids.twin);
      field.scrollTop = scrollTop;
      twin.scrollTop = scrollTop;
      const answer = window.getCaretCoordinates(field, position);
      // The twin draws the same text in the same box: the caret's x is the left edge of the
      // character at the position (or the right edge of the one before, at a line end).
      const range = document.createRange();
      const node = /** @type {Text} */ (twin.firstChild);
      const atLineEnd = position === node.length || node.data[position] === '\n';
      if (atLineEnd) (range.setStart(node, position - 1), range.setEnd(node, position));
      else (range.setStart(node, position), range.setEnd(node, position + 1));
      const glyph = range.getBoundingClientRect();
      const box = twin.getBoundingClientRect();
      return {
        answer,
        glyphTop: glyph.top - box.top,
        glyphHeight: glyph.height,
        scrolled: field.scrollTop,
        twinScrolled: twin.scrollTop,
        left: (atLineEnd ? glyph.right : glyph.left) - box.left,
        mirrorsLeft: document.querySelectorAll('[data-quorvel-caret-mirror]').length,
        border,
      };
    },
    { position, scrollTop, border: BORDER, ids },
  );
}

function offsetOfLine(line, column = 0) {
  let offset = 0;
  for (let i = 0; i < line; i += 1) offset = text.indexOf('\n', offset) + 1;
  return offset + column;
}

describe('getCaretCoordinates in a scrolled text area', () => {
  const maxScroll = LINES * LINE_HEIGHT + 2 * PADDING - (200 - 2 * BORDER);
  const cases = [
    // [caret line, caret column, scroll]
    [0, 0, 0],
    [3, 5, 0],
    [2, 4, 40],
    [40, 0, 700],
    [45, 9, 700],
    [150, 3, 2900],
    [160, 0, 2900],
    [150, 6, maxScroll],
    [294, 7, maxScroll],
    [LINES - 1, null, maxScroll],
    [10, 2, maxScroll],
  ];
  for (const [line, column, scroll] of cases) {
    it(`line ${line}, column ${column ?? 'end'}, scrolled ${scroll}px`, async () => {
      const position =
        column === null ? text.length : offsetOfLine(line, Math.min(column, text.length));
      const seen = await measure(position, scroll);
      assert.equal(seen.twinScrolled, seen.scrolled, 'the twin scrolls as far as the field');
      const top = BORDER + PADDING + line * LINE_HEIGHT - seen.scrolled;
      assert.ok(
        Math.abs(seen.answer.top - top) <= 1,
        `top ${seen.answer.top}, the line lies at ${top}`,
      );
      assert.ok(
        Math.abs(seen.answer.left - seen.left) <= 1,
        `left ${seen.answer.left}, the character lies at ${seen.left}`,
      );
      assert.equal(seen.answer.height, LINE_HEIGHT);
      assert.equal(seen.mirrorsLeft, 0);
    });
  }
});

describe('getCaretCoordinates where lines wrap', () => {
  const ids = { field: 'wrapField', twin: 'wrapTwin' };
  // Every caret position of the wrapped text: the one at the start of each wrapped line belongs
  // to that line (as the text area draws it), and a caret inside a word that wraps whole sits on
  // the word's new line.
  it('every position lies on the line and at the character where the text area draws it', async () => {
    const misplaced = [];
    for (let position = 0; position <= wrappedText.length; position += 1) {
      const seen = await measure(position, 0, ids);
      const lineTop =
        BORDER +
        PADDING +
        Math.round(
          (seen.glyphTop - BORDER - PADDING - (LINE_HEIGHT - seen.glyphHeight) / 2) / LINE_HEIGHT,
        ) *
          LINE_HEIGHT;
      // At a wrap the character before the position ends the line above; the caret is taken to
      // sit before the character, on its line.
      const off =
        Math.abs(seen.answer.top - lineTop) > 1 || Math.abs(seen.answer.left - seen.left) > 1;
      if (off) misplaced.push({ position, answer: seen.answer, lineTop, left: seen.left });
    }
    assert.deepEqual(misplaced, []);
  });
});
