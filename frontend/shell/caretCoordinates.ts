/**
 * Where the caret of a text field sits, measured with a hidden mirror element that
 * copies the field's box and font. Shared by the composer and the scribble editor.
 */

export interface CaretCoordinates {
  left: number;
  top: number;
  height: number;
}

export const caretMirrorStyleProperties: readonly string[] = Object.freeze([
  'direction',
  'box-sizing',
  'width',
  'height',
  'overflow-x',
  'overflow-y',
  'border-top-width',
  'border-right-width',
  'border-bottom-width',
  'border-left-width',
  'padding-top',
  'padding-right',
  'padding-bottom',
  'padding-left',
  'font-style',
  'font-variant',
  'font-variant-ligatures',
  'font-feature-settings',
  'font-weight',
  'font-stretch',
  'font-size',
  'font-size-adjust',
  'line-height',
  'font-family',
  'letter-spacing',
  'text-transform',
  'text-align',
  'text-indent',
  'text-decoration',
  'word-spacing',
  'tab-size',
]);

function length(value: string | null | undefined): number {
  const parsed = parseFloat(value ?? '');
  return Number.isFinite(parsed) ? parsed : 0;
}

export function getCaretCoordinates(
  element: HTMLInputElement | HTMLTextAreaElement,
  position: number,
): CaretCoordinates {
  const doc = element.ownerDocument;
  const view = doc.defaultView ?? window;
  const isInput = element.nodeName.toLowerCase() === 'input';
  const computed = view.getComputedStyle(element);

  const mirror = doc.createElement('div');
  mirror.setAttribute('data-quorvel-caret-mirror', 'true');
  const style = mirror.style;
  style.position = 'absolute';
  style.top = '0';
  style.left = '-9999px';
  style.visibility = 'hidden';
  style.pointerEvents = 'none';
  style.whiteSpace = isInput ? 'pre' : 'pre-wrap';
  style.wordBreak = 'break-word';
  style.overflowWrap = 'break-word';
  for (const property of caretMirrorStyleProperties) {
    style.setProperty(property, computed.getPropertyValue(property));
  }
  // The scrollbar takes line width from the field; the mirror's must take the same.
  style.setProperty('scrollbar-gutter', computed.getPropertyValue('scrollbar-gutter'));
  style.setProperty('scrollbar-width', computed.getPropertyValue('scrollbar-width'));
  const box = element.getBoundingClientRect();
  style.width = `${box.width}px`;
  style.height = `${box.height}px`;

  // The mirror holds the whole text with the marker at the caret, so that it is as tall as the
  // field and takes the field's scroll without being clamped.
  const value = String(element.value ?? '');
  const at = Math.min(Math.max(0, position), value.length);
  const spaced = (part: string) => (isInput ? part.replace(/ /g, '\u00a0') : part);
  const before = spaced(value.slice(0, at));
  let after = spaced(value.slice(at));
  // A text area shows a last empty line after a final line break; a div only with something on it.
  if (!isInput && after.endsWith('\n')) after += ' ';

  const marker = doc.createElement('span');
  marker.style.display = 'inline-block';
  marker.style.width = '0';
  marker.style.overflow = 'hidden';
  marker.textContent = 'M';
  mirror.append(before, marker, after);
  doc.body.appendChild(mirror);
  mirror.scrollLeft = element.scrollLeft;
  mirror.scrollTop = element.scrollTop;

  try {
    const left = marker.offsetLeft - mirror.scrollLeft + length(computed.borderLeftWidth);
    const top = marker.offsetTop - mirror.scrollTop + length(computed.borderTopWidth);
    const lineHeight = length(computed.lineHeight);
    const height =
      lineHeight > 0
        ? lineHeight
        : marker.offsetHeight > 0
          ? marker.offsetHeight
          : 1.2 * length(computed.fontSize);
    return { left, top, height };
  } finally {
    mirror.remove();
  }
}
