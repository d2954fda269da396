// Turns the scribble editor's caret line, selection or one table row's selected cells into a task.
// The scribble text itself is never changed: promoted lines stay on the page.
import { addTask } from '$tasks/taskStore';
import { parseNaturalDate } from '$tasks/naturalDates';
import { extractInkTag } from '$ink/inks';
import { logMetricEvent } from '$shell/metrics';
import { showToast } from '$shell/toast';
import { normalizeLineBreaks } from '../markdown';
import { findScribbleTables, orderTableSelection, type TableSelection } from '../tables';
import { buildPromotedTask } from './promotedTask';

export const TASK_PROMOTED_EVENT = 'quorvel-task-promoted';

export type PromotionMethod = 'keyboard' | 'table';
export type PromotionSelectionMode = 'line' | 'selection' | 'table-cell';

export interface TaskPromotedDetail {
  taskId: string;
  method: PromotionMethod;
}

/** What the editor lends a promotion: read at the moment of the promotion. */
export interface ScribblePromotionHost {
  /** The editor's working text (the table path reads its tables from it). */
  getText(): string;
  getTextarea(): HTMLTextAreaElement | null;
  /** The table selection of the table editor, or null. */
  getTableSelection(): TableSelection | null;
  /** How many palette inks a "#" tag may name; null or undefined for all. */
  getInkCount(): number | null | undefined;
  markTipSeen(): void;
}

/** The live value and selection of the editor's text field. */
export interface PromotionField {
  value: string;
  selectionStart: number | null;
  selectionEnd: number | null;
}

export type PromotionSource =
  | { kind: 'task'; text: string; method: PromotionMethod; selectionMode: PromotionSelectionMode }
  | { kind: 'several-rows' };

export const SINGLE_ROW_TOAST = 'Select cells from a single row to make a task.';
const CELL_SEPARATOR = ' \u2014 ';

const OUTCOME = {
  keyboard: {
    done: 'Task made from scribble',
    failed: 'Could not make that line into a task.',
    log: '[ScribblePad] Failed to make a task from selection:',
  },
  table: {
    done: 'Task made from table selection',
    failed: 'Could not make that selection into a task.',
    log: '[ScribblePad] Failed to make a task from table selection:',
  },
} as const;

function isBodyCellSelection(selection: TableSelection | null | undefined): boolean {
  return !!selection && selection.origin === 'cell' && selection.section === 'body';
}

function tableSource(editorText: string, selection: TableSelection): PromotionSource | null {
  const sel = orderTableSelection(selection);
  if (sel.rowEnd > sel.rowStart) return { kind: 'several-rows' };
  const text = normalizeLineBreaks(editorText ?? '');
  const table = findScribbleTables(text).tables[sel.tableIndex];
  if (!table) return null;
  const labels = table.header.map((cell) => text.slice(cell.start, cell.end).trim());
  const row = table.rows[sel.rowStart];
  if (!row) return null;
  const severalColumns = sel.colEnd > sel.colStart;
  const pieces: string[] = [];
  for (let col = sel.colStart; col <= sel.colEnd; col += 1) {
    const cell = row[col];
    if (!cell) continue;
    const value = text.slice(cell.start, cell.end).trim();
    if (!value) continue;
    const label = labels[col] ?? '';
    pieces.push(severalColumns && label ? `${label}: ${value}` : value);
  }
  const joined = pieces.join(CELL_SEPARATOR).trim();
  if (!joined) return null;
  return { kind: 'task', text: joined, method: 'table', selectionMode: 'table-cell' };
}

/** The caret's line: from after the last line break before the caret to the next one. */
export function lineAtCaret(value: string, caret: number): string {
  const at = Math.max(0, Math.min(caret, value.length));
  const start = value.lastIndexOf('\n', at - 1) + 1;
  const next = value.indexOf('\n', at);
  return value.slice(start, next === -1 ? value.length : next);
}

/** A leading heading, bullet, number or checkbox marker: page markup, not words of the task. */
const BLOCK_MARKER =
  /^\s*(?:#{1,6}\s+|(?:[-*+]|\d+[.)])\s+(?:\[[ xX]\](?:\s+|$))?|\[[ xX]\](?:\s+|$))/;

/** The text without its leading block marker ("- [ ] call" gives "call"). */
function withoutBlockMarker(text: string): string {
  return text.replace(BLOCK_MARKER, '');
}

function textSource(field: PromotionField | null): PromotionSource | null {
  if (!field) return null;
  const value = field.value ?? '';
  const start = field.selectionStart ?? 0;
  const end = field.selectionEnd ?? start;
  const from = Math.min(start, end);
  const to = Math.max(start, end);
  const collapsed = from === to;
  const picked = (collapsed ? lineAtCaret(value, from) : value.slice(from, to)).trim();
  const text = withoutBlockMarker(picked).trim();
  if (!text) return null;
  return {
    kind: 'task',
    text,
    method: 'keyboard',
    selectionMode: collapsed ? 'line' : 'selection',
  };
}

/**
 * What a promotion takes: the selected cells of one table body row, else the field's selection,
 * else its caret line; null when there is nothing to promote.
 */
export function resolvePromotionSource(input: {
  editorText: string;
  tableSelection: TableSelection | null;
  field: PromotionField | null;
}): PromotionSource | null {
  if (isBodyCellSelection(input.tableSelection)) {
    return tableSource(input.editorText, input.tableSelection as TableSelection);
  }
  return textSource(input.field);
}

/** Makes the task from a source text and announces it; never rejects. */
export async function makeTaskFromScribble(
  source: string,
  method: PromotionMethod,
  selectionMode: PromotionSelectionMode,
  host: Pick<ScribblePromotionHost, 'getInkCount' | 'markTipSeen'>,
): Promise<void> {
  const outcome = OUTCOME[method];
  let fields;
  let created;
  try {
    const parsed = parseNaturalDate(source, new Date());
    fields = buildPromotedTask(source, parsed);
    const tag = extractInkTag(fields.title, { inkCount: host.getInkCount() ?? null });
    const title = tag.cleanedText || fields.title;
    let options: { dueDate?: string; ink?: string | null } | undefined;
    if (fields.dueDate) options = { dueDate: fields.dueDate, ink: tag.inkId ?? null };
    else if (tag.inkId) options = { ink: tag.inkId };
    created = options ? await addTask(title, options) : await addTask(title);
  } catch (error) {
    console.error(outcome.log, error);
    showToast(outcome.failed);
    return;
  }
  if (created && typeof window !== 'undefined') {
    window.dispatchEvent(
      new CustomEvent<TaskPromotedDetail>(TASK_PROMOTED_EVENT, {
        detail: { taskId: created.id, method },
      }),
    );
  }
  showToast(outcome.done);
  void logMetricEvent('task_created_from_scribble', {
    method,
    selectionMode,
    source: 'scribble-pad',
    hasSmartDue: fields.usedSmart,
  });
  void logMetricEvent(fields.usedSmart ? 'smart_scribble_parsed' : 'smart_scribble_fallback', {
    method,
    hasDue: fields.usedSmart,
    hadMatch: fields.hadMatch,
  });
  host.markTipSeen();
}

/** The promote button and Cmd/Ctrl+Enter of the editor and of its table cell editor. */
export async function promoteScribbleSelection(host: ScribblePromotionHost): Promise<void> {
  const tableSelection = host.getTableSelection();
  const textarea = host.getTextarea();
  const source = resolvePromotionSource({
    editorText: host.getText(),
    tableSelection,
    field: textarea,
  });
  if (!source) return;
  if (source.kind === 'several-rows') {
    showToast(SINGLE_ROW_TOAST);
    return;
  }
  await makeTaskFromScribble(source.text, source.method, source.selectionMode, host);
}
