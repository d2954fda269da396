// Promotion of scribble text and the sending side of scribble drags, bound to one editor.
import { promoteScribbleSelection, type ScribblePromotionHost } from './promoteSelection';
import { endScribbleDrag, startScribbleDrag } from './scribbleDrag';

export * from './promotedTask';
export * from './promoteSelection';
export * from './scribbleDrag';

export interface ScribblePromotion {
  promoteScribbleSelection(): Promise<void>;
  startScribbleDrag(event: DragEvent): void;
  endScribbleDrag(): void;
}

/** The three handlers an editor wires: its promote button and keys, and its text area's drag. */
export function createScribblePromotion(host: ScribblePromotionHost): ScribblePromotion {
  return {
    promoteScribbleSelection: () => promoteScribbleSelection(host),
    startScribbleDrag: (event) => startScribbleDrag(event, host.getTextarea()),
    endScribbleDrag,
  };
}
