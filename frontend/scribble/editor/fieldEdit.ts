// Edits of the editor's text field made through the browser's own editing command, so that each
// one is a single step of the field's undo history. Assigning `value` would wipe that history.
import type { TextEdit } from './inlineMarker';

export function applyFieldEdit(field: HTMLTextAreaElement, edit: TextEdit): void {
  const doc = field.ownerDocument;
  if (doc.activeElement !== field) field.focus({ preventScroll: true });
  field.setSelectionRange(edit.from, edit.to);
  let done = false;
  if (edit.from === edit.to && edit.insert === '') done = true;
  else {
    try {
      done =
        edit.insert === ''
          ? doc.execCommand('delete', false)
          : doc.execCommand('insertText', false, edit.insert);
    } catch {
      done = false;
    }
  }
  if (!done) {
    // Without the editing command (a detached or test document) the edit still happens.
    field.setRangeText(edit.insert, edit.from, edit.to, 'end');
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
  }
  field.setSelectionRange(edit.selectionStart, edit.selectionEnd);
}

/** Replaces the whole value outside the undo history, keeping the selection on the same text. */
export function replaceFieldValue(
  field: HTMLTextAreaElement,
  next: string,
  selection: { start: number; end: number },
): void {
  field.value = next;
  field.setSelectionRange(
    Math.min(selection.start, next.length),
    Math.min(selection.end, next.length),
  );
}
