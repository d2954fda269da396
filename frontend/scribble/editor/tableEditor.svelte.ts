// Editing the tables of the scribble editor in place: a press on a drawn cell selects it (a drag
// selects a block), a click opens a one-line cell editor laid over the cell, keys move between
// cells, and a row handle offers adding and deleting rows. Every change is one undoable edit of
// the text area: the page text stays the only source of the tables.
import { tick } from 'svelte';
import {
  findScribbleTables,
  normalizeSpaceTable,
  orderTableSelection,
  singleCellSelection,
  type TableSelection,
} from '../tables';
import { diffAsEdit } from './inlineMarker';
import { applyFieldEdit } from './fieldEdit';
import { drawnCell, hitTestTableCell, nearestBoundary, type CellHit } from './tableHitTest';
import {
  cellRange,
  cleanCellInput,
  clearCells,
  columnCount,
  editableRange,
  navigateCell,
  outerBarsFor,
  rowDeletion,
  rowInsertion,
  shiftPastBars,
  spaceTableToPipe,
  tableAt,
  withOuterBars,
  type CellAddress,
} from './tableText';
import {
  anchorOf,
  autoScrollStep,
  coversManyCells,
  dragSelection,
  dragStillOnStart,
  relativeBox,
  rowHandlePlaces,
  rowSelection,
  rowTarget,
  sameCells,
  type Box,
  type CellAt,
  type Place,
} from './tableGestures';

export interface CellEditorState extends CellAt {
  start: number;
  end: number;
  clickMode: 'point' | 'start' | 'end';
  clickXWithinCell?: number;
}

/** What the table editor needs of the editor around it. */
export interface TableEditorHost {
  field: () => HTMLTextAreaElement | undefined;
  /** The drawn layer's content, where the tables are rendered. */
  layer: () => HTMLElement | undefined;
  text: () => string;
  /** Takes the text area's value as the text after an edit made on the text area. */
  takeFieldText: () => void;
  /** Sets the text without an edit of the text area (the caller changes the area itself). */
  setText: (next: string) => void;
  remembered: () => { start: number; end: number };
  afterTextChange: () => void;
  refreshSelection: () => void;
  syncScroll: () => void;
}

function isCmd(event: KeyboardEvent): boolean {
  return event.metaKey || event.ctrlKey;
}

export class TableEditor {
  selection = $state<TableSelection | null>(null);
  cellEditor = $state<CellEditorState | null>(null);
  cellText = $state('');
  editorBox = $state<Box | null>(null);
  handlePos = $state<Place | null>(null);
  rowMenuOpen = $state(false);
  rowMenuPos = $state<Place | null>(null);
  cellInput = $state<HTMLInputElement | undefined>();

  /** The selection in reading order, as the drawn layer marks it. */
  readonly ordered = $derived(this.selection ? orderTableSelection(this.selection) : null);
  /** Cells of the body are selected (they can become a task). */
  readonly isCellSelection = $derived(
    !!this.selection && this.selection.origin === 'cell' && this.selection.section === 'body',
  );

  readonly #host: TableEditorHost;
  #drag: { start: CellHit; moved: boolean; x: number; y: number } | null = null;
  #ignoreNextClick = false;
  #cellEditorGeneration = 0;
  #tidying = false;

  constructor(host: TableEditorHost) {
    this.#host = host;
  }

  // ---- tidy-up ----
  #setTextByEdit(next: string, selection?: { start: number; end: number }): void {
    const field = this.#host.field();
    const text = this.#host.text();
    if (!field || next === text) return;
    const edit = diffAsEdit(text, next);
    const at = selection ?? { start: edit.selectionStart, end: edit.selectionEnd };
    applyFieldEdit(field, { ...edit, selectionStart: at.start, selectionEnd: at.end });
    this.#host.takeFieldText();
    this.#host.afterTextChange();
  }

  /** Before a table is touched, a space table takes its tidy form. */
  #tidyTable(tableIndex: number): void {
    const text = this.#host.text();
    const table = tableAt(text, tableIndex);
    if (!table || table.syntax !== 'space') return;
    const result = normalizeSpaceTable(text, tableIndex);
    if (result && result.next !== text) this.#setTextByEdit(result.next, this.#host.remembered());
  }

  /** Space tables cannot hold an empty cell or row: they become pipe tables first. */
  #tableAsPipe(tableIndex: number): void {
    const text = this.#host.text();
    const next = spaceTableToPipe(text, tableIndex);
    if (next !== null && next !== text) this.#setTextByEdit(next, this.#host.remembered());
  }

  /**
   * Pasted or dropped text with a space table takes the table's tidy form, the caret after it;
   * `caretAtEnd` hears where the caret went. The tidy edit itself is not tidied again.
   */
  tidyPasted(caretAtEnd: (end: number) => void): void {
    const field = this.#host.field();
    if (!field || this.#tidying) return;
    const text = this.#host.text();
    const index = findScribbleTables(text).tables.findIndex((table) => table.syntax === 'space');
    if (index === -1) return;
    const result = normalizeSpaceTable(text, index);
    if (!result || result.next === text) return;
    this.#tidying = true;
    try {
      const edit = diffAsEdit(text, result.next);
      applyFieldEdit(field, {
        ...edit,
        selectionStart: result.next.length,
        selectionEnd: result.next.length,
      });
      this.#host.takeFieldText();
    } finally {
      this.#tidying = false;
    }
    void tick().then(() => {
      const current = this.#host.field();
      if (!current) return;
      const end = current.value.length;
      current.setSelectionRange(end, end);
      caretAtEnd(end);
    });
  }

  // ---- pressing and dragging over cells ----
  readonly fieldMousedown = (event: MouseEvent): void => {
    if (event.button !== 0) return;
    const hit = hitTestTableCell(this.#host.layer(), event.clientX, event.clientY);
    if (!hit) {
      this.#drag = null;
      return;
    }
    event.preventDefault();
    this.#ignoreNextClick = true;
    this.#tidyTable(hit.tableIndex);
    this.#drag = { start: hit, moved: false, x: event.clientX, y: event.clientY };
    window.addEventListener('mousemove', this.#dragMove, true);
    window.addEventListener('mouseup', this.#dragEnd, true);
    this.selection = singleCellSelection(hit.tableIndex, hit.section, hit.row, hit.col);
    this.rowMenuOpen = false;
    this.#host.refreshSelection();
    this.updateOverlays();
  };

  #dragMove = (event: MouseEvent): void => {
    const drag = this.#drag;
    const field = this.#host.field();
    if (!drag || !field) return;
    const scroll = autoScrollStep(event.clientY, field.getBoundingClientRect());
    if (scroll !== 0) {
      field.scrollTop += scroll;
      this.#host.syncScroll();
    }
    const layer = this.#host.layer();
    let hit = hitTestTableCell(layer, event.clientX, event.clientY);
    if (!hit) {
      // Beyond the table's edge the drag keeps selecting along the edge.
      const wrapper = layer?.querySelectorAll('.md-preview__table-wrap')[drag.start.tableIndex];
      const rect = (wrapper?.querySelector('table') ?? wrapper)?.getBoundingClientRect();
      if (rect) {
        const x = Math.min(rect.right - 1, Math.max(rect.left + 1, event.clientX));
        const y = Math.min(rect.bottom - 1, Math.max(rect.top + 1, event.clientY));
        hit = hitTestTableCell(layer, x, y);
      }
    }
    if (!hit || hit.tableIndex !== drag.start.tableIndex) return;
    const at = { x: event.clientX, y: event.clientY };
    if (!drag.moved && dragStillOnStart({ ...drag.start, x: drag.x, y: drag.y }, hit, at)) return;
    const next = dragSelection(drag.start, hit);
    if (sameCells(this.selection, next)) return;
    drag.moved = true;
    if (this.cellEditor) {
      this.cellEditor = null;
      this.cellText = '';
      this.editorBox = null;
    }
    // The keys over the selection are the text area's, wherever the focus was before the press.
    field.focus({ preventScroll: true });
    this.selection = next;
    this.#host.refreshSelection();
    this.updateOverlays();
  };

  #stopDragListening(): void {
    window.removeEventListener('mousemove', this.#dragMove, true);
    window.removeEventListener('mouseup', this.#dragEnd, true);
  }

  #dragEnd = (event: MouseEvent): void => {
    this.#stopDragListening();
    const drag = this.#drag;
    this.#drag = null;
    if (!drag) {
      this.#host.refreshSelection();
      return;
    }
    if (!drag.moved) this.#openCellEditorAtPoint(event.clientX, event.clientY);
  };

  /** A click on the editor's surface: the click that ends a table gesture does nothing more. */
  readonly surfaceClick = (event: MouseEvent): void => {
    if (this.#ignoreNextClick) {
      this.#ignoreNextClick = false;
      return;
    }
    const field = this.#host.field();
    const target = event.target as Element | null;
    if (target?.closest('.scribble__format-pill, .scribble__ink-menu')) return;
    const overOverlay = !!target?.closest(
      '.scribble__table-editor, .scribble__table-row-handle, .scribble__table-row-menu',
    );
    if (
      this.selection &&
      !hitTestTableCell(this.#host.layer(), event.clientX, event.clientY) &&
      !overOverlay
    ) {
      this.close();
    }
    if (this.cellEditor && !overOverlay) {
      this.close();
      field?.focus();
      return;
    }
    if (!overOverlay) field?.focus();
  };

  // ---- the cell editor ----
  #relative(rect: DOMRect): Box | null {
    const field = this.#host.field();
    return field ? relativeBox(rect, field.getBoundingClientRect()) : null;
  }

  #openCellEditorAtPoint(x: number, y: number): void {
    const field = this.#host.field();
    if (!field || field.selectionStart !== field.selectionEnd) return;
    const hit = hitTestTableCell(this.#host.layer(), x, y);
    if (!hit) {
      this.close();
      return;
    }
    this.#tidyTable(hit.tableIndex);
    const text = this.#host.text();
    const table = tableAt(text, hit.tableIndex);
    if (!table) return;
    const found = cellRange(table, hit);
    if (!found) return;
    const range = editableRange(text, found);
    const start = Math.min(range.start, text.length);
    const end = Math.min(range.end, text.length);
    this.cellEditor = {
      tableIndex: hit.tableIndex,
      section: hit.section,
      row: hit.row,
      col: hit.col,
      start,
      end,
      clickMode: 'point',
      clickXWithinCell: x - hit.rect.left,
    };
    this.#cellEditorGeneration += 1;
    this.cellText = text.slice(start, end);
    this.selection =
      hit.section === 'body' ? singleCellSelection(hit.tableIndex, 'body', hit.row, hit.col) : null;
    this.editorBox = this.#relative(hit.rect);
    this.#ignoreNextClick = true;
    this.updateOverlays();
    field.blur();
    const clickX = x - hit.rect.left;
    void tick().then(() => {
      this.updateOverlays();
      const input = this.cellInput;
      if (!input) return;
      input.focus({ preventScroll: true });
      const at = nearestBoundary(input, input.value, clickX);
      input.setSelectionRange(at, at);
    });
  }

  #openCellEditor(tableIndex: number, cell: CellAddress, mode: 'start' | 'end'): boolean {
    const text = this.#host.text();
    const table = tableAt(text, tableIndex);
    if (!table) return false;
    const found = cellRange(table, cell);
    if (!found) return false;
    const range = editableRange(text, found);
    this.cellEditor = { tableIndex, ...cell, start: range.start, end: range.end, clickMode: mode };
    this.#cellEditorGeneration += 1;
    this.cellText = text.slice(range.start, range.end);
    this.updateOverlays();
    void tick().then(() => {
      this.updateOverlays();
      const input = this.cellInput;
      if (!input) return;
      input.focus({ preventScroll: true });
      const at = mode === 'start' ? 0 : input.value.length;
      input.setSelectionRange(at, at);
    });
    return true;
  }

  /** Enter or a letter over a cell selection: edit its top-left cell. */
  #openAnchorCell(letter: string | null): void {
    const field = this.#host.field();
    if (!this.selection || !field) return;
    const ordered = orderTableSelection(this.selection);
    this.#tidyTable(ordered.tableIndex);
    this.#ignoreNextClick = true;
    field.blur();
    const { anchor, selection } = anchorOf(ordered);
    this.selection = selection;
    if (!this.#openCellEditor(ordered.tableIndex, anchor, 'end')) return;
    if (letter !== null) {
      void tick().then(() => {
        const input = this.cellInput;
        if (!input) return;
        input.value = letter;
        input.dispatchEvent(new Event('input', { bubbles: true }));
        input.setSelectionRange(letter.length, letter.length);
      });
    }
  }

  readonly cellInputChange = (): void => {
    const input = this.cellInput;
    const field = this.#host.field();
    if (!input || !this.cellEditor || !field) return;
    const raw = input.value;
    const cleaned = cleanCellInput(raw);
    if (cleaned !== raw) {
      const caret = Math.min(input.selectionStart ?? cleaned.length, cleaned.length);
      input.value = cleaned;
      input.setSelectionRange(caret, caret);
    }
    this.cellText = cleaned;
    let editor = this.cellEditor;
    let text = this.#host.text();
    const before = cleaned.trim() === '' ? tableAt(text, editor.tableIndex) : null;
    const bars = before ? outerBarsFor(text, before, [editor]) : [];
    if (bars.length > 0) {
      // An emptied edge cell of a row without outer bars would stop being a cell.
      for (const bar of [...bars].reverse()) field.setRangeText(bar.insert, bar.at, bar.at);
      text = withOuterBars(text, bars);
      this.#host.setText(text);
      editor = {
        ...editor,
        start: shiftPastBars(editor.start, bars),
        end: shiftPastBars(editor.end, bars),
      };
    }
    const next = text.slice(0, editor.start) + cleaned + text.slice(editor.end);
    field.setRangeText(cleaned, editor.start, editor.end, 'preserve');
    this.#host.setText(next);
    const table = tableAt(next, editor.tableIndex);
    const range = table ? cellRange(table, editor) : null;
    if (!range) {
      this.close();
      this.#host.afterTextChange();
      return;
    }
    // An emptied cell takes its next letter between its padding blanks, as when it was opened.
    const editable = editableRange(next, range);
    this.cellEditor = { ...editor, start: editable.start, end: editable.end };
    this.#host.afterTextChange();
    this.updateOverlays();
  };

  readonly cellBlur = (): void => {
    const generation = this.#cellEditorGeneration;
    setTimeout(() => {
      if (
        generation === this.#cellEditorGeneration &&
        this.cellEditor &&
        document.activeElement !== this.cellInput
      ) {
        this.close();
      }
    }, 0);
  };

  /** Keys in the cell editor; `promote` makes the selected cell a task. */
  cellKeydown(event: KeyboardEvent, promote: () => void, refuse: (message: string) => void): void {
    event.stopPropagation();
    if (event.isComposing || event.keyCode === 229 || !this.cellEditor) return;
    const editor = this.cellEditor;
    if (event.key === 'Escape' && this.rowMenuOpen) {
      event.preventDefault();
      this.rowMenuOpen = false;
      return;
    }
    if (isCmd(event) && event.key === 'Enter') {
      event.preventDefault();
      if (!this.isCellSelection) refuse('Select a table cell to make a task.');
      else promote();
      return;
    }
    if (isCmd(event) && event.shiftKey && (event.code === 'KeyK' || event.key === 'Backspace')) {
      event.preventDefault();
      if (editor.section === 'body') this.deleteRow();
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      this.close();
      this.#host.field()?.focus();
      return;
    }
    if (event.key === 'Tab' || event.key === 'Enter') {
      event.preventDefault();
      const table = tableAt(this.#host.text(), editor.tableIndex);
      if (!table) return;
      const target = navigateCell(
        editor,
        event.key,
        event.shiftKey,
        columnCount(table),
        table.rows.length,
      );
      if (!target) return;
      if (target.section === 'body') {
        this.selection = singleCellSelection(editor.tableIndex, 'body', target.row, target.col);
      } else this.selection = null;
      this.#openCellEditor(editor.tableIndex, target, 'end');
    }
  }

  /**
   * Keys of the text area while cells or a row are selected: clearing, opening the anchor cell,
   * typing into it, deleting the row. Answers whether the key was taken.
   */
  selectionKeydown(event: KeyboardEvent, collapsed: boolean): boolean {
    const selection = this.selection;
    if (!selection) return false;
    const plain = !event.metaKey && !event.ctrlKey && !event.altKey;
    if (selection.origin === 'cell' && !this.cellEditor && collapsed && plain) {
      if (event.key === 'Backspace' || event.key === 'Delete') {
        event.preventDefault();
        this.#clearSelectedCells();
        return true;
      }
      if (event.key === 'Enter') {
        event.preventDefault();
        this.#openAnchorCell(null);
        return true;
      }
      if (event.key.length === 1 || [...event.key].length === 1) {
        event.preventDefault();
        if (coversManyCells(orderTableSelection(selection))) this.#clearSelectedCells();
        this.#openAnchorCell(event.key);
        return true;
      }
    }
    if (selection.origin === 'row' && plain) {
      if (event.key === 'Backspace' || event.key === 'Delete') {
        event.preventDefault();
        this.deleteRow();
        return true;
      }
    }
    return false;
  }

  #clearSelectedCells(): void {
    const selection = this.selection;
    if (!this.#host.field() || !selection || selection.origin !== 'cell') return;
    this.#tableAsPipe(selection.tableIndex);
    const next = clearCells(this.#host.text(), selection);
    if (next === null) return;
    this.#setTextByEdit(next, this.#host.remembered());
    this.#host.refreshSelection();
    this.updateOverlays();
  }

  // ---- rows ----
  #targetRow(): { tableIndex: number; row: number; col: number } | null {
    const selection = this.selection;
    return rowTarget(
      this.cellEditor,
      selection && selection.section === 'body' ? orderTableSelection(selection) : null,
    );
  }

  readonly deleteRow = (): void => {
    const target = this.#targetRow();
    const field = this.#host.field();
    if (!target || !field) return;
    const table = tableAt(this.#host.text(), target.tableIndex);
    if (!table) return;
    const edit = rowDeletion(this.#host.text(), table, target.row);
    if (!edit) return;
    this.rowMenuOpen = false;
    applyFieldEdit(field, edit);
    this.#host.takeFieldText();
    this.#host.afterTextChange();
    const after = tableAt(this.#host.text(), target.tableIndex);
    if (!after || after.rows.length === 0) {
      this.close();
      field.focus();
      return;
    }
    const row = Math.min(target.row, after.rows.length - 1);
    const col = Math.min(target.col, columnCount(after) - 1);
    this.selection = singleCellSelection(target.tableIndex, 'body', row, col);
    this.#openCellEditor(target.tableIndex, { section: 'body', row, col }, 'start');
  };

  readonly addRowBelow = (): void => {
    const target = this.#targetRow();
    const field = this.#host.field();
    if (!target || !field) return;
    this.#tableAsPipe(target.tableIndex);
    const table = tableAt(this.#host.text(), target.tableIndex);
    if (!table) return;
    const edit = rowInsertion(this.#host.text(), table, target.row);
    if (!edit) return;
    applyFieldEdit(field, edit);
    this.#host.takeFieldText();
    this.#host.afterTextChange();
    const after = tableAt(this.#host.text(), target.tableIndex);
    this.rowMenuOpen = false;
    if (!after) return;
    const row = Math.min(target.row + 1, after.rows.length - 1);
    const col = Math.min(target.col, columnCount(after) - 1);
    this.selection = singleCellSelection(target.tableIndex, 'body', row, col);
    this.#openCellEditor(target.tableIndex, { section: 'body', row, col }, 'start');
  };

  readonly handleClick = (): void => {
    this.#ignoreNextClick = true;
    const target = this.#targetRow();
    if (target) {
      const table = tableAt(this.#host.text(), target.tableIndex);
      this.selection = rowSelection(target, table?.header.length ?? 1);
    }
    this.rowMenuOpen = !this.rowMenuOpen;
    this.updateOverlays();
    this.#host.refreshSelection();
  };

  /** Closes the cell editor, the row menu and the selection. */
  readonly close = (): void => {
    this.cellEditor = null;
    this.cellText = '';
    this.editorBox = null;
    this.handlePos = null;
    this.rowMenuOpen = false;
    this.rowMenuPos = null;
    this.selection = null;
    this.#drag = null;
    this.#stopDragListening();
  };

  // ---- overlays ----
  #placeHandle(cell: HTMLElement | null): void {
    const field = this.#host.field();
    if (!cell || !field) {
      this.handlePos = null;
      this.rowMenuOpen = false;
      this.rowMenuPos = null;
      return;
    }
    const places = rowHandlePlaces(
      cell.getBoundingClientRect(),
      field.getBoundingClientRect(),
      this.rowMenuOpen,
    );
    this.handlePos = places.handle;
    this.rowMenuPos = places.menu;
  }

  /** Lays the cell editor and the row handle over the drawn cells they belong to. */
  readonly updateOverlays = (): void => {
    const layer = this.#host.layer();
    if (!layer || !this.#host.field()) {
      this.editorBox = null;
      this.handlePos = null;
      this.rowMenuPos = null;
      return;
    }
    const editor = this.cellEditor;
    if (!editor) {
      this.editorBox = null;
      const selection = this.selection ? orderTableSelection(this.selection) : null;
      if (selection && selection.section === 'body' && selection.rowStart === selection.rowEnd) {
        this.#placeHandle(
          drawnCell(layer, selection.tableIndex, 'body', selection.rowStart, selection.colStart),
        );
      } else this.#placeHandle(null);
      return;
    }
    const cell = drawnCell(layer, editor.tableIndex, editor.section, editor.row, editor.col);
    if (!cell) {
      this.editorBox = null;
      this.handlePos = null;
      this.rowMenuPos = null;
      return;
    }
    this.editorBox = this.#relative(cell.getBoundingClientRect());
    this.#placeHandle(editor.section === 'body' ? cell : null);
  };

  /** A wheel over an overlay scrolls the editor under it. */
  readonly overlayWheel = (event: WheelEvent): void => {
    const field = this.#host.field();
    if (event.ctrlKey || !field) return;
    event.preventDefault();
    field.scrollLeft += event.deltaX;
    field.scrollTop += event.deltaY;
    this.#host.syncScroll();
  };

  /** Stops listening to a drag in progress (the editor goes away). */
  destroy(): void {
    this.#stopDragListening();
  }
}
