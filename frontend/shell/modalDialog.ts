// The one behaviour behind every modal dialog of the page. Put on the element that holds the
// dialog and its backdrop, it moves the focus in when the dialog opens, keeps Tab and Shift+Tab
// inside, runs the dialog's own close action on Escape, keeps every key from the page behind it,
// and gives the focus back to what had it once the dialog goes. Dialogs opened over one another
// stack: only the topmost holds the keyboard.
import type { ActionReturn } from 'svelte/action';

export interface ModalDialogOptions {
  /** Escape's action: the dialog's close or dismiss. Without it the dialog reads Escape itself. */
  onEscape?: () => void;
  /** Where the focus goes when the dialog opens; the dialog element itself otherwise. */
  initialFocus?: (root: HTMLElement) => HTMLElement | null | undefined;
}

interface OpenDialog {
  root: HTMLElement;
  options: ModalDialogOptions;
  /** What had the focus before the dialog opened; null for the page itself. */
  returnTo: HTMLElement | null;
  lastFocused: HTMLElement | null;
}

type Where = 'initial' | 'first' | 'last' | 'resume';

const stack: OpenDialog[] = [];
/** The direction of a Tab whose move the browser makes after the key. */
let pendingTab: 'forward' | 'back' | null = null;
let observer: MutationObserver | null = null;

// Where the focus has been lately, newest last; null when it fell to the page itself. A dialog's
// contents may take the focus as they are drawn, before the dialog is set up: the trail still
// says what had it before.
const focusTrail: (HTMLElement | null)[] = [];
const TRAIL_LENGTH = 8;

function noteFocus(element: HTMLElement | null): void {
  focusTrail.push(element);
  if (focusTrail.length > TRAIL_LENGTH) focusTrail.shift();
}

if (typeof document !== 'undefined') {
  document.addEventListener('focusin', (event) => noteFocus(event.target as HTMLElement), true);
  document.addEventListener(
    'focusout',
    (event) => {
      if (!event.relatedTarget) noteFocus(null);
    },
    true,
  );
}

/** What had the focus before it went into `root`; null for the page itself. */
function focusBefore(root: HTMLElement): HTMLElement | null {
  const active = document.activeElement as HTMLElement | null;
  if (!active || active === document.body) return null;
  if (!root.contains(active)) return active;
  for (let index = focusTrail.length - 1; index >= 0; index -= 1) {
    const element = focusTrail[index];
    if (element && root.contains(element)) continue;
    return element && element !== document.body ? element : null;
  }
  return null;
}

const FOCUSABLE =
  'a[href],area[href],button,input,select,textarea,iframe,summary,[tabindex],' +
  '[contenteditable]:not([contenteditable="false"]),audio[controls],video[controls]';

function isInert(element: Element): boolean {
  for (let node: Element | null = element; node; node = node.parentElement) {
    if ((node as HTMLElement).inert || node.hasAttribute('inert')) return true;
  }
  return false;
}

function isShown(element: HTMLElement): boolean {
  const check = (element as HTMLElement & { checkVisibility?: (o?: object) => boolean })
    .checkVisibility;
  return typeof check === 'function'
    ? check.call(element, { visibilityProperty: true, checkVisibilityCSS: true })
    : true;
}

function canTakeFocus(element: HTMLElement | null): element is HTMLElement {
  return (
    !!element &&
    element.isConnected &&
    !(element as HTMLButtonElement).disabled &&
    !isInert(element) &&
    isShown(element)
  );
}

/** A radio button takes Tab only as the checked one of its group, or the first without one. */
function radioTakesTab(radio: HTMLInputElement, root: HTMLElement): boolean {
  if (!radio.name) return true;
  const group = Array.from(root.querySelectorAll<HTMLInputElement>('input[type="radio"]')).filter(
    (other) => other.name === radio.name && other.form === radio.form,
  );
  const checked = group.find((other) => other.checked);
  return checked ? checked === radio : group[0] === radio;
}

function tabbableElements(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((element) => {
    if (element.tabIndex < 0 || !canTakeFocus(element)) return false;
    if (element instanceof HTMLInputElement) {
      if (element.type === 'hidden') return false;
      if (element.type === 'radio') return radioTakesTab(element, root);
    }
    return true;
  });
}

/** The element that is the dialog: the root itself, or the first dialog inside it. */
function dialogElement(root: HTMLElement): HTMLElement {
  const selector = '[role="dialog"],[role="alertdialog"]';
  return root.matches(selector) ? root : (root.querySelector<HTMLElement>(selector) ?? root);
}

/** A dialog fading out (its parts made inert) or taken away no longer holds the keyboard. */
function isGoing(entry: OpenDialog): boolean {
  return !entry.root.isConnected || isInert(entry.root) || isInert(dialogElement(entry.root));
}

function focus(element: HTMLElement): void {
  element.focus({ preventScroll: true });
}

function focusInto(entry: OpenDialog, where: Where): void {
  const { root } = entry;
  if (where === 'resume' && canTakeFocus(entry.lastFocused) && root.contains(entry.lastFocused)) {
    focus(entry.lastFocused);
    return;
  }
  if (where === 'first' || where === 'last') {
    const tabbable = tabbableElements(root);
    const chosen = where === 'first' ? tabbable[0] : tabbable[tabbable.length - 1];
    if (chosen) {
      focus(chosen);
      return;
    }
  }
  const wanted = entry.options.initialFocus?.(root) ?? null;
  focus(canTakeFocus(wanted) && root.contains(wanted) ? wanted : dialogElement(root));
}

/** The topmost dialog still open; dialogs that went meanwhile are let go first. */
function topDialog(): OpenDialog | null {
  for (let index = stack.length - 1; index >= 0; index -= 1) {
    const entry = stack[index];
    if (entry && isGoing(entry)) release(entry);
  }
  return stack[stack.length - 1] ?? null;
}

function contains(entry: OpenDialog, target: EventTarget | null): boolean {
  return target instanceof Node && entry.root.contains(target);
}

function onFocusIn(event: FocusEvent): void {
  const entry = topDialog();
  if (!entry) return;
  if (contains(entry, event.target)) {
    entry.lastFocused = event.target as HTMLElement;
    pendingTab = null;
    return;
  }
  // The focus went behind the dialog (Tab past its end, the router, a click on something
  // behind): bring it back.
  const direction = pendingTab;
  pendingTab = null;
  focusInto(entry, direction === 'forward' ? 'first' : direction === 'back' ? 'last' : 'resume');
}

function onFocusOut(event: FocusEvent): void {
  const entry = topDialog();
  if (!entry || !contains(entry, event.target) || event.relatedTarget) return;
  // Focus dropped to nothing (the focused control was blurred): take it back unless something
  // else took it meanwhile.
  queueMicrotask(() => {
    if (topDialog() !== entry) return;
    const active = document.activeElement;
    if (!active || active === document.body) focusInto(entry, 'resume');
  });
}

function onPointerDown(): void {
  pendingTab = null;
}

function handleKey(entry: OpenDialog, event: KeyboardEvent, fromOutside: boolean): void {
  pendingTab = null;
  if (event.defaultPrevented) return;
  if (event.key === 'Tab' && !event.altKey && !event.ctrlKey && !event.metaKey) {
    const tabbable = tabbableElements(entry.root);
    const index = tabbable.indexOf(document.activeElement as HTMLElement);
    const back = event.shiftKey;
    if (fromOutside || tabbable.length === 0) {
      event.preventDefault();
      focusInto(entry, back ? 'last' : 'first');
    } else if (back && index <= 0) {
      event.preventDefault();
      focus(tabbable[tabbable.length - 1]);
    } else if (!back && index === tabbable.length - 1) {
      event.preventDefault();
      focus(tabbable[0]);
    } else {
      // The browser moves the focus; should it leave the dialog, the guard wraps it.
      pendingTab = back ? 'back' : 'forward';
    }
  } else if (event.key === 'Escape' && entry.options.onEscape) {
    event.preventDefault();
    entry.options.onEscape();
  }
}

/** Keys inside the topmost dialog, after its own handlers: its Tab, its Escape, and no further. */
function onKeyDownInside(event: KeyboardEvent): void {
  const entry = topDialog();
  if (!entry || !contains(entry, event.target)) return;
  handleKey(entry, event, false);
  event.stopPropagation();
}

/** Keys while the focus is outside the topmost dialog (on the page itself) are the dialog's. */
function onKeyDownOutside(event: KeyboardEvent): void {
  const entry = topDialog();
  if (!entry || contains(entry, event.target)) return;
  event.stopPropagation();
  handleKey(entry, event, true);
}

function watchDocument(): void {
  document.addEventListener('focusin', onFocusIn, true);
  document.addEventListener('focusout', onFocusOut, true);
  document.addEventListener('pointerdown', onPointerDown, true);
  document.addEventListener('keydown', onKeyDownOutside, true);
  document.addEventListener('keydown', onKeyDownInside);
  if (typeof MutationObserver !== 'undefined') {
    // A dialog starting its exit lets go at once, not when its fade has ended.
    observer = new MutationObserver(() => void topDialog());
    observer.observe(document.documentElement, {
      attributes: true,
      attributeFilter: ['inert'],
      subtree: true,
    });
  }
}

function unwatchDocument(): void {
  document.removeEventListener('focusin', onFocusIn, true);
  document.removeEventListener('focusout', onFocusOut, true);
  document.removeEventListener('pointerdown', onPointerDown, true);
  document.removeEventListener('keydown', onKeyDownOutside, true);
  document.removeEventListener('keydown', onKeyDownInside);
  observer?.disconnect();
  observer = null;
}

function open(root: HTMLElement, options: ModalDialogOptions): OpenDialog {
  const entry: OpenDialog = { root, options, returnTo: focusBefore(root), lastFocused: null };
  const dialog = dialogElement(root);
  if (dialog.tabIndex < 0 && !dialog.hasAttribute('tabindex')) dialog.tabIndex = -1;
  if (stack.length === 0) watchDocument();
  stack.push(entry);
  // Once the dialog's contents are drawn (and have placed a focus of their own, if any).
  queueMicrotask(() => {
    if (topDialog() === entry && !contains(entry, document.activeElement)) {
      focusInto(entry, 'initial');
    }
  });
  return entry;
}

function release(entry: OpenDialog): void {
  const index = stack.indexOf(entry);
  if (index === -1) return;
  stack.splice(index, 1);
  // A dialog opened from this one returns, when it goes, to where this one would have.
  for (const above of stack.slice(index)) {
    if (above.returnTo && entry.root.contains(above.returnTo)) above.returnTo = entry.returnTo;
  }
  const wasTop = index === stack.length;
  const next = stack[stack.length - 1] ?? null;
  if (stack.length === 0) unwatchDocument();
  if (!wasTop) return;
  const active = document.activeElement;
  const focusLeft = !active || active === document.body || entry.root.contains(active);
  if (!focusLeft) return;
  const back = entry.returnTo;
  if (canTakeFocus(back) && (!next || next.root.contains(back))) focus(back);
  else if (next) focusInto(next, 'resume');
  else if (active instanceof HTMLElement && entry.root.contains(active)) active.blur();
}

/** Svelte action: `use:modalDialog={{ onEscape: close }}` on the element holding the dialog. */
export function modalDialog(
  root: HTMLElement,
  options: ModalDialogOptions = {},
): ActionReturn<ModalDialogOptions> {
  const entry = open(root, options);
  return {
    update(next) {
      entry.options = next ?? {};
    },
    destroy() {
      release(entry);
    },
  };
}

/**
 * Keydown handler for a dialog's backdrop button: Enter or Space on the backdrop itself closes
 * the dialog (Escape is the dialog's own); keys bubbling up from inside are left alone.
 */
export function closeOnBackdropKey(close: () => void): (event: KeyboardEvent) => void {
  return (event) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    close();
  };
}
