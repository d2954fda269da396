// Measurements that keep the rendered layer level with the text area: the line height of the
// text area's font and the wrapped height of a piece of text, each taken with a mirror element
// that lives only for that one measurement.
import { findScribbleTables } from '../tables';

export const FALLBACK_LINE_HEIGHT = 24;

function px(value: string | null | undefined): number {
  const parsed = parseFloat(value ?? '');
  return Number.isFinite(parsed) ? parsed : NaN;
}

function contentWidth(field: HTMLTextAreaElement, style: CSSStyleDeclaration): number {
  return Math.max(
    0,
    field.clientWidth - (px(style.paddingLeft) || 0) - (px(style.paddingRight) || 0),
  );
}

function measureMirror(field: HTMLTextAreaElement, attribute: string, text: string): number {
  const doc = field.ownerDocument;
  const style = (doc.defaultView ?? window).getComputedStyle(field);
  const mirror = doc.createElement('div');
  mirror.setAttribute(attribute, 'true');
  const m = mirror.style;
  m.position = 'absolute';
  m.top = '0';
  m.left = '-9999px';
  m.visibility = 'hidden';
  m.pointerEvents = 'none';
  m.whiteSpace = 'pre-wrap';
  m.wordBreak = 'normal';
  m.overflowWrap = 'break-word';
  m.boxSizing = 'border-box';
  m.padding = '0';
  m.border = '0';
  m.width = `${contentWidth(field, style)}px`;
  m.font = style.font;
  if (!m.font) {
    m.fontFamily = style.fontFamily;
    m.fontSize = style.fontSize;
    m.fontWeight = style.fontWeight;
    m.fontStyle = style.fontStyle;
  }
  m.fontFeatureSettings = style.fontFeatureSettings;
  m.fontVariantLigatures = style.fontVariantLigatures;
  m.letterSpacing = style.letterSpacing;
  m.wordSpacing = style.wordSpacing;
  m.lineHeight = style.lineHeight;
  m.textTransform = style.textTransform;
  m.textIndent = style.textIndent;
  m.tabSize = style.tabSize;
  mirror.textContent = text;
  doc.body.appendChild(mirror);
  try {
    return mirror.getBoundingClientRect().height;
  } finally {
    mirror.remove();
  }
}

function computedLineHeight(field: HTMLTextAreaElement): number {
  const style = (field.ownerDocument.defaultView ?? window).getComputedStyle(field);
  const line = px(style.lineHeight);
  if (line > 0) return line;
  const size = px(style.fontSize);
  return size > 0 ? size * 1.7 : FALLBACK_LINE_HEIGHT;
}

/** The height of one line of the text area's font. */
export function measureLineHeight(field: HTMLTextAreaElement): number {
  const height = measureMirror(field, 'data-quorvel-scribble-line-mirror', 'X');
  if (Number.isFinite(height) && height > 0) return height;
  return computedLineHeight(field);
}

export interface LineHeightCache {
  /** The line height, measured again only when the text area's font or line height changed. */
  get(field: HTMLTextAreaElement): number;
  /** Measure afresh at the next `get`: loaded fonts and new widths change the measure, not the style. */
  forget(): void;
}

// A keystroke then costs a style read instead of a mirror in the body and two layouts.
export function lineHeightCache(): LineHeightCache {
  let key = '';
  let height = 0;
  return {
    get(field) {
      const style = (field.ownerDocument.defaultView ?? window).getComputedStyle(field);
      const next = [
        style.font,
        style.lineHeight,
        style.letterSpacing,
        style.wordSpacing,
        style.textTransform,
      ].join('|');
      if (next !== key || !(height > 0)) {
        height = measureLineHeight(field);
        key = next;
      }
      return height;
    },
    forget() {
      key = '';
    },
  };
}

function roundToLines(h: number, line: number): number {
  if (!Number.isFinite(h) || h <= 0) return 0;
  if (line > 0) return Math.max(1, Math.round(h / line)) * line;
  return h;
}

// Wrapped heights by text, for the font and width they were measured with: a keystroke changes
// one table row at most, so the rest of a long page's tables cost a lookup.
const heightCache = new Map<string, number>();
let heightCacheFor = '';
const HEIGHT_CACHE_LIMIT = 20_000;

/** measureWrappedHeight of many texts with one mirror and one layout. */
export function measureWrappedHeights(
  field: HTMLTextAreaElement,
  texts: readonly string[],
  lineHeight: number,
): number[] {
  const doc = field.ownerDocument;
  const style = (doc.defaultView ?? window).getComputedStyle(field);
  const width = contentWidth(field, style);
  const line = lineHeight > 0 ? lineHeight : computedLineHeight(field);
  const context = `${width}|${style.font}|${style.letterSpacing}|${line}`;
  if (context !== heightCacheFor) {
    heightCache.clear();
    heightCacheFor = context;
  }
  const missing = [...new Set(texts.filter((text) => !heightCache.has(text)))];
  if (missing.length > 0) {
    const mirror = doc.createElement('div');
    mirror.setAttribute('data-quorvel-scribble-table-mirror', 'true');
    Object.assign(mirror.style, {
      position: 'absolute',
      top: '0',
      left: '-9999px',
      visibility: 'hidden',
      pointerEvents: 'none',
      boxSizing: 'border-box',
      padding: '0',
      border: '0',
      width: `${width}px`,
    });
    for (const text of missing) {
      const row = doc.createElement('div');
      const m = row.style;
      m.whiteSpace = 'pre-wrap';
      m.wordBreak = 'normal';
      m.overflowWrap = 'break-word';
      m.font = style.font;
      m.fontFeatureSettings = style.fontFeatureSettings;
      m.fontVariantLigatures = style.fontVariantLigatures;
      m.letterSpacing = style.letterSpacing;
      m.wordSpacing = style.wordSpacing;
      m.lineHeight = style.lineHeight;
      m.textTransform = style.textTransform;
      m.textIndent = style.textIndent;
      m.tabSize = style.tabSize;
      row.textContent = text.replace(/\r\n?/g, '\n');
      mirror.appendChild(row);
    }
    doc.body.appendChild(mirror);
    try {
      const rows = mirror.children;
      missing.forEach((text, i) => {
        if (heightCache.size >= HEIGHT_CACHE_LIMIT) heightCache.clear();
        heightCache.set(
          text,
          roundToLines((rows[i] as HTMLElement).getBoundingClientRect().height, line),
        );
      });
    } finally {
      mirror.remove();
    }
  }
  return texts.map((text) => heightCache.get(text) ?? 0);
}

/** How tall `text` wraps in the text area, as a whole number of lines where a line height is known. */
export function measureWrappedHeight(
  field: HTMLTextAreaElement,
  text: string,
  lineHeight?: number,
): number {
  const h = measureMirror(
    field,
    'data-quorvel-scribble-table-mirror',
    text.replace(/\r\n?/g, '\n'),
  );
  if (!Number.isFinite(h) || h <= 0) return 0;
  const line = lineHeight && lineHeight > 0 ? lineHeight : computedLineHeight(field);
  if (line > 0) return Math.max(1, Math.round(h / line)) * line;
  return h;
}

function writeProperty(element: HTMLElement, name: string, value: string | null): boolean {
  const current = element.style.getPropertyValue(name);
  if (value === null) {
    if (!current) return false;
    element.style.removeProperty(name);
    return true;
  }
  if (current === value) return false;
  element.style.setProperty(name, value);
  return true;
}

function writeAttribute(element: HTMLElement, name: string, value: string | null): boolean {
  const current = element.getAttribute(name);
  if (current === value) return false;
  if (value === null) element.removeAttribute(name);
  else element.setAttribute(name, value);
  return true;
}

/**
 * The per-table step of a layout pass: each drawn table row as tall as its raw line(s), each
 * table at least as tall as its raw text. Answers whether anything was written.
 */
export function syncTableHeights(
  layer: HTMLElement,
  field: HTMLTextAreaElement,
  text: string,
  lineHeight: number,
): boolean {
  const wrappers = Array.from(layer.querySelectorAll<HTMLElement>('.md-preview__table-wrap'));
  if (wrappers.length === 0) return false;
  const tables = findScribbleTables(text).tables;

  // Every text to measure, gathered first so that one layout measures them all.
  const plans = wrappers.map((wrapper, index) => {
    const table = tables[index];
    if (!table) return null;
    const raw = text.slice(table.range.start, table.range.end);
    const lines = raw.split('\n');
    const headerLines = table.syntax === 'pipe' ? 2 : 1;
    const rows = Array.from(wrapper.querySelectorAll<HTMLElement>('tr'));
    const rowTexts = rows.map((_, r) =>
      r === 0 ? lines.slice(0, headerLines).join('\n') : lines[headerLines + r - 1],
    );
    return { table, raw, rows, rowTexts };
  });
  const texts: string[] = [];
  for (const plan of plans) {
    if (!plan) continue;
    texts.push(plan.raw);
    for (const rowText of plan.rowTexts) if (rowText !== undefined) texts.push(rowText);
  }
  const measured = measureWrappedHeights(field, texts, lineHeight);
  let next = 0;

  let changed = false;
  wrappers.forEach((wrapper, index) => {
    const plan = plans[index];
    if (!plan) {
      changed = writeProperty(wrapper, '--md-preview-table-min-height', null) || changed;
      changed = writeAttribute(wrapper, 'data-render-mode', null) || changed;
      return;
    }
    const rawHeight = measured[next++];
    let rowsTotal = 0;
    let allRowsKnown = true;
    plan.rows.forEach((row, r) => {
      if (plan.rowTexts[r] === undefined) {
        allRowsKnown = false;
        changed = writeProperty(row, '--md-preview-row-height', null) || changed;
        return;
      }
      const height = Math.max(lineHeight, measured[next++]);
      const rounded = Math.round(height * 100) / 100;
      rowsTotal += rounded;
      changed = writeProperty(row, '--md-preview-row-height', `${rounded}px`) || changed;
    });
    // The drawn table is as tall as its rows; measure it only when a row has no raw line.
    let tableHeight = rowsTotal;
    if (!allRowsKnown || plan.rows.length === 0) {
      const tableElement = wrapper.querySelector('table');
      const mode = wrapper.getAttribute('data-render-mode');
      if (mode !== null) wrapper.removeAttribute('data-render-mode');
      tableHeight = (tableElement ?? wrapper).getBoundingClientRect().height;
      if (mode !== null) wrapper.setAttribute('data-render-mode', mode);
    }
    const rawMode =
      plan.table.syntax === 'space' || rawHeight - tableHeight > Math.max(8, 0.4 * lineHeight);
    const minHeight = rawMode ? Math.max(tableHeight, rawHeight) : tableHeight;
    changed =
      writeProperty(wrapper, '--md-preview-table-min-height', `${Math.ceil(minHeight)}px`) ||
      changed;
    changed = writeAttribute(wrapper, 'data-render-mode', rawMode ? 'raw' : null) || changed;
  });
  return changed;
}
