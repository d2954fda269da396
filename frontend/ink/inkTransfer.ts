/** Reading and writing ink and scribble data of the platform's drag and drop. */
import { INKS_BY_ID } from './inks';
import {
  getActiveInk,
  INK_SOURCE_TRANSFER_TYPE,
  INK_TRANSFER_TYPES,
  SCRIBBLE_TRANSFER_TYPE,
  type ScribbleDragPayload,
} from './dragState';

type TransferReader = Pick<DataTransfer, 'getData'>;

/** The ink a drop carries: the first known ink id among the ink types, else the active drag's ink. */
export function resolveInkFromTransfer(
  transfer: TransferReader | null | undefined,
  activeInk: string | null = getActiveInk(),
): string | null {
  if (!transfer) return activeInk;
  for (const type of INK_TRANSFER_TYPES) {
    let value = '';
    try {
      value = transfer.getData(type) ?? '';
    } catch {
      continue;
    }
    const candidate = value.trim();
    if (candidate && Object.prototype.hasOwnProperty.call(INKS_BY_ID, candidate)) return candidate;
  }
  return activeInk;
}

/** Sets the data of an ink dragged off a task card; refused writes are skipped one by one. */
export function writeInkTransfer(
  transfer: Pick<DataTransfer, 'setData'>,
  inkId: string,
  taskId: string,
): void {
  for (const type of INK_TRANSFER_TYPES) {
    try {
      transfer.setData(type, inkId);
    } catch {
      // Some engines refuse unusual types.
    }
  }
  try {
    transfer.setData(INK_SOURCE_TRANSFER_TYPE, `task:${taskId}`);
  } catch {
    // Ignored like the others.
  }
}

export interface DroppedScribble {
  text: string;
  lineIds: string[];
  smartDue: ScribbleDragPayload['smartDue'] | null;
}

function isBlank(value: unknown): boolean {
  return typeof value !== 'string' || value.trim() === '';
}

function safeGet(transfer: TransferReader | null | undefined, type: string): string {
  if (!transfer) return '';
  try {
    return transfer.getData(type) ?? '';
  } catch {
    return '';
  }
}

/** The scribble text a drop on an ink dot carries: its JSON, else plain text, else the active drag. */
export function readDroppedScribble(
  transfer: TransferReader | null | undefined,
  active: ScribbleDragPayload | null,
): DroppedScribble | null {
  const json = safeGet(transfer, SCRIBBLE_TRANSFER_TYPE);
  if (json) {
    try {
      const parsed = JSON.parse(json) as Partial<ScribbleDragPayload> | null;
      if (parsed && typeof parsed === 'object' && !isBlank(parsed.text)) {
        return {
          text: (parsed.text as string).trim(),
          lineIds: Array.isArray(parsed.lineIds)
            ? parsed.lineIds.filter((id) => typeof id === 'string')
            : [],
          smartDue: parsed.smartDue ?? null,
        };
      }
    } catch {
      // Broken JSON: the plain text is tried next.
    }
  }
  const plain = safeGet(transfer, 'text/plain');
  if (!isBlank(plain)) {
    return {
      text: plain.trim(),
      lineIds: active?.lineIds ?? [],
      smartDue: active?.smartDue ?? null,
    };
  }
  if (active && !isBlank(active.text)) {
    return {
      text: active.text.trim(),
      lineIds: active.lineIds ?? [],
      smartDue: active.smartDue ?? null,
    };
  }
  return null;
}

/** Whether a native drag may be dropped on an ink dot. */
export function carriesScribble(
  types: readonly string[] | null | undefined,
  active: ScribbleDragPayload | null,
): boolean {
  if (!types || types.length === 0) return active !== null;
  return Array.from(types).includes(SCRIBBLE_TRANSFER_TYPE);
}
