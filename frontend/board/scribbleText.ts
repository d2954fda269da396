// Whether a scribble page holds any text, for the tour's "Jot a quick line" step.
import type { ScribblePage } from '$scribble/workspace';

export function pageHasText(page: Pick<ScribblePage, 'document'> | null | undefined): boolean {
  if (!page) return false;
  return (
    page.document.lines
      .map((line) => line.text)
      .join('\n')
      .trim() !== ''
  );
}
