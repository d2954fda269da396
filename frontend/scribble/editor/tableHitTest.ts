// Which drawn table cell of the rendered layer lies under (or within 10 px of) a window point.

export interface CellHit {
  tableIndex: number;
  section: 'head' | 'body';
  row: number;
  col: number;
  rect: DOMRect;
}

const NEAR_MISS = 10;

function contains(rect: DOMRect, x: number, y: number): boolean {
  return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

function distance(rect: DOMRect, x: number, y: number): number {
  const dx = x < rect.left ? rect.left - x : x > rect.right ? x - rect.right : 0;
  const dy = y < rect.top ? rect.top - y : y > rect.bottom ? y - rect.bottom : 0;
  return Math.hypot(dx, dy);
}

function hitOf(tableIndex: number, cell: HTMLElement, rect: DOMRect): CellHit {
  const head = cell.tagName === 'TH';
  const row = cell.parentElement as HTMLTableRowElement | null;
  const bodyRow = head ? 0 : Array.from(row?.parentElement?.children ?? []).indexOf(row as Element);
  return {
    tableIndex,
    section: head ? 'head' : 'body',
    row: Math.max(0, bodyRow),
    col: Array.from(row?.children ?? []).indexOf(cell),
    rect,
  };
}

export function tableWrappers(layer: ParentNode | null | undefined): HTMLElement[] {
  return layer ? Array.from(layer.querySelectorAll<HTMLElement>('.md-preview__table-wrap')) : [];
}

export function hitTestTableCell(
  layer: ParentNode | null | undefined,
  x: number,
  y: number,
): CellHit | null {
  const wrappers = tableWrappers(layer);
  for (let index = 0; index < wrappers.length; index += 1) {
    const wrapper = wrappers[index];
    const table = wrapper.querySelector('table') ?? wrapper;
    if (!contains(table.getBoundingClientRect(), x, y)) continue;
    const cells = Array.from(wrapper.querySelectorAll<HTMLElement>('th, td'));
    let nearest: { cell: HTMLElement; rect: DOMRect; d: number } | null = null;
    for (const cell of cells) {
      const rect = cell.getBoundingClientRect();
      if (contains(rect, x, y)) return hitOf(index, cell, rect);
      const d = distance(rect, x, y);
      if (!nearest || d < nearest.d) nearest = { cell, rect, d };
    }
    if (nearest && nearest.d <= NEAR_MISS) return hitOf(index, nearest.cell, nearest.rect);
  }
  return null;
}

/** The drawn cell of a table by section, body row and column. */
export function drawnCell(
  layer: ParentNode | null | undefined,
  tableIndex: number,
  section: 'head' | 'body',
  row: number,
  col: number,
): HTMLElement | null {
  const wrapper = tableWrappers(layer)[tableIndex];
  if (!wrapper) return null;
  const tr =
    section === 'head'
      ? wrapper.querySelector('thead tr')
      : (wrapper.querySelectorAll('tbody tr')[row] ?? null);
  return (tr?.children[col] as HTMLElement | undefined) ?? null;
}

/** The character boundary of `text` nearest to x pixels (ties go left), as drawn in `input`. */
export function nearestBoundary(input: HTMLInputElement, text: string, x: number): number {
  const style = getComputedStyle(input);
  const padding = parseFloat(style.paddingLeft) || 0;
  const target = x - padding;
  const canvas = document.createElement('canvas');
  const context = canvas.getContext('2d');
  if (!context) return text.length;
  context.font = style.font || `${style.fontSize} ${style.fontFamily}`;
  const spacing = parseFloat(style.letterSpacing) || 0;
  const width = (n: number) => context.measureText(text.slice(0, n)).width + spacing * n;
  if (target >= width(text.length)) return text.length;
  if (target <= 0) return 0;
  let lo = 0;
  let hi = text.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (width(mid) >= target) hi = mid;
    else lo = mid + 1;
  }
  const longer = lo;
  const shorter = Math.max(0, lo - 1);
  return width(longer) - target < target - width(shorter) ? longer : shorter;
}
