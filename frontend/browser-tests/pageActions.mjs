// @ts-check
// What the board's browser tests do to a page as a user would, and what they read back.
import assert from 'node:assert/strict';

/** Waits until the page has announced `message` as a toast (recorded in `window.__toasts`). */
export async function toast(page, message) {
  await page.waitForFunction((message) => window.__toasts.includes(message), message);
}

/** The task card whose title is exactly `title`. */
export function card(page, title) {
  return page.locator('.task-card', {
    has: page.getByRole('heading', { name: title, exact: true }),
  });
}

export async function centre(locator) {
  const box = await locator.boundingBox();
  assert.ok(box, 'element has no box');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** A press on `from`, eight pointer moves, and a release over `to`. */
export async function pointerDrag(page, from, to) {
  const start = await centre(from);
  const end = await centre(to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let step = 1; step <= 8; step += 1) {
    await page.mouse.move(
      start.x + ((end.x - start.x) * step) / 8,
      start.y + ((end.y - start.y) * step) / 8,
    );
  }
  await page.mouse.up();
}
