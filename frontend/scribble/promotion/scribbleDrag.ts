// The sending side of a scribble drag: text selected in the editor, dragged towards the ink
// palette. The browser's own text drag goes on untouched, so a drop inside the editor still moves
// the text there.
import { parseNaturalDate } from '$tasks/naturalDates';
import {
  SCRIBBLE_DRAG_END_EVENT,
  SCRIBBLE_DRAG_START_EVENT,
  SCRIBBLE_TRANSFER_TYPE,
  setActiveScribble,
  type ScribbleDragPayload,
} from '$ink/dragState';

export const SCRIBBLE_DRAG_MIME = SCRIBBLE_TRANSFER_TYPE;

type SelectionField = Pick<HTMLTextAreaElement, 'value' | 'selectionStart' | 'selectionEnd'>;

/** The payload of a drag of the field's selection, or null when nothing non-blank is selected. */
export function buildScribbleDragPayload(
  field: SelectionField | null | undefined,
  now: Date = new Date(),
): ScribbleDragPayload | null {
  if (!field) return null;
  const start = field.selectionStart ?? 0;
  const end = field.selectionEnd ?? start;
  if (start === end) return null;
  const text = (field.value ?? '').slice(Math.min(start, end), Math.max(start, end)).trim();
  if (!text) return null;
  const payload: ScribbleDragPayload = { text, lineIds: [] };
  const smartDue = parseNaturalDate(text, now);
  if (smartDue) payload.smartDue = smartDue;
  return payload;
}

function attempt(step: () => void): void {
  try {
    step();
  } catch {
    // A refused transfer write leaves the rest of the drag as it is.
  }
}

/** The text area's drag start; `field` defaults to the element the handler is attached to. */
export function startScribbleDrag(event: DragEvent, field?: SelectionField | null): void {
  const source = field ?? (event.currentTarget as SelectionField | null);
  const payload = buildScribbleDragPayload(source);
  if (!payload) return;
  const transfer = event.dataTransfer;
  if (transfer) {
    attempt(() => transfer.setData('text/plain', payload.text));
    attempt(() => transfer.setData(SCRIBBLE_DRAG_MIME, JSON.stringify(payload)));
    attempt(() => {
      transfer.effectAllowed = 'copyMove';
    });
  }
  setActiveScribble(payload);
  window.dispatchEvent(
    new CustomEvent<ScribbleDragPayload>(SCRIBBLE_DRAG_START_EVENT, { detail: payload }),
  );
}

/** The text area's drag end, whether or not anything took the drop. */
export function endScribbleDrag(): void {
  setActiveScribble(null);
  window.dispatchEvent(
    new CustomEvent<{ active: false }>(SCRIBBLE_DRAG_END_EVENT, { detail: { active: false } }),
  );
}
