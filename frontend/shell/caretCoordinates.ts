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
  // Border widths count only with a style; without one the mirror's box would be larger inside
  // than the field's and scroll less far.
  style.borderStyle = 'solid';
  style.borderColor = 'transparent';
  // The scrollbar takes line width from the field; the mirror's must take the same.
  style.setProperty('scrollbar-gutter', computed.getPropertyValue('scrollbar-gutter'));
  style.setProperty('scrollbar-width', computed.getPropertyValue('scrollbar-width'));
  const box = element.getBoundingClientRect();
  style.width = `${box.width}px`;
  style.height = `${box.height}px`;

  // The mirror holds the whole text, so that it is as tall as the field and takes the field's
  // scroll without being clamped. The text from the caret on sits in a plain inline span: an
  // element of its own at the caret (an inline block, say) would add a place to break the line
  // and wrap words differently from the field.
  const value = String(element.value ?? '');
  const at = Math.min(Math.max(0, position), value.length);
  const spaced = (part: string) => (isInput ? part.replace(/ /g, '\u00a0') : part);
  const before = spaced(value.slice(0, at));
  let after = spaced(value.slice(at));
  // A text area shows a last empty line after a final line break; a div only with something on it.
  if (!isInput && after.endsWith('\n')) after += ' ';

  const marker = doc.createElement('span');
  // At the end of the text a zero-width space gives the span a place without taking room.
  marker.textContent = after === '' ? '\u200b' : after;
  mirror.append(before, marker);
  doc.body.appendChild(mirror);
  mirror.scrollLeft = element.scrollLeft;
  mirror.scrollTop = element.scrollTop;

  try {
    const left = marker.offsetLeft - mirror.scrollLeft + length(computed.borderLeftWidth);
    const lineHeight = length(computed.lineHeight);
    const glyphHeight = marker.getClientRects()[0]?.height ?? 0;
    // The span's top is that of its glyphs; every line of a field is one line height tall, so
    // the line holding the middle of the glyphs gives the caret's top.
    let lineTop = marker.offsetTop;
    if (lineHeight > 0) {
      const paddingTop = length(computed.paddingTop);
      const line = Math.floor((marker.offsetTop + glyphHeight / 2 - paddingTop) / lineHeight);
      lineTop = paddingTop + Math.max(0, line) * lineHeight;
    }
    const top = lineTop - mirror.scrollTop + length(computed.borderTopWidth);
    const height =
      lineHeight > 0 ? lineHeight : glyphHeight > 0 ? glyphHeight : 1.2 * length(computed.fontSize);
    return { left, top, height };
  } finally {
    mirror.remove();
  }
}
