// Waiting in the walkthroughs: a pause, and polling for an element to come or go.

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export interface WaitOptions {
  timeoutMs?: number;
  root?: ParentNode;
}

const POLL_MS = 50;

export async function waitForElement<E extends Element = HTMLElement>(
  selector: string,
  options: WaitOptions = {},
): Promise<E | null> {
  const timeout = options.timeoutMs ?? 3000;
  const root = options.root ?? document;
  const start = Date.now();
  while (Date.now() - start < timeout) {
    const found = root.querySelector<E>(selector);
    if (found) return found;
    await sleep(POLL_MS);
  }
  return null;
}

export async function waitForElementGone(
  selector: string,
  options: WaitOptions = {},
): Promise<boolean> {
  const timeout = options.timeoutMs ?? 3000;
  const root = options.root ?? document;
  const start = Date.now();
  while (Date.now() - start < timeout) {
    if (!root.querySelector(selector)) return true;
    await sleep(POLL_MS);
  }
  return false;
}
