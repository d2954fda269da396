/**
 * Scribble text dropped on an ink dot: the palette hands it on, and the layer that makes tasks
 * registers what happens to it (the palette sits below the tasks).
 */
import type { DroppedScribble } from './inkTransfer';

export type ScribbleDropHandler = (dropped: DroppedScribble, inkId: string) => Promise<void>;

// The latest registration holds; each palette's host registers once while it is shown.
const handlers: { handle: ScribbleDropHandler }[] = [];

/** Registers the handler of dropped scribble text; the answer takes this registration away. */
export function registerScribbleDrop(handle: ScribbleDropHandler): () => void {
  const entry = { handle };
  handlers.push(entry);
  return () => {
    const index = handlers.indexOf(entry);
    if (index >= 0) handlers.splice(index, 1);
  };
}

export async function promoteDroppedScribble(
  dropped: DroppedScribble,
  inkId: string,
): Promise<void> {
  const latest = handlers.at(-1);
  if (!latest) {
    console.warn('[InkPalette] No handler takes dropped scribble text.');
    return;
  }
  await latest.handle(dropped, inkId);
}
