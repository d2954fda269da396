// Moves an element to the end of the document body while it is shown.
export function portal(node: HTMLElement): { destroy(): void } {
  node.ownerDocument.body.appendChild(node);
  return {
    destroy() {
      node.remove();
    },
  };
}
