// @ts-check
// What the task list benchmarks share: the tasks they load, the figures they print, and the
// steps they time inside the page. The in-page steps are self-contained functions, handed to
// playwright as they are and to WebDriver as their source text.

export const COMPLETION_WAIT_MS = 180;

/**
 * `count` tasks: a third undated, a seventh completed, every eleventh repeating, five inks; the
 * dated ones an hour apart, half of them past. `dueShift` (ms) moves every due date.
 */
export function makeTasks(count, { now = Date.now(), dueShift = 0 } = {}) {
  const inks = ['ember', 'lagoon', 'violet', 'forest', null];
  return Array.from({ length: count }, (_, index) => ({
    id: `00000000-0000-4000-8000-${String(index).padStart(12, '0')}`,
    title: `Task number ${index} with a reasonably long title`,
    dueDate:
      index % 3 === 0
        ? null
        : new Date(now + dueShift + (index - count / 2) * 3_600_000).toISOString(),
    isCompleted: index % 7 === 0,
    completedAt: index % 7 === 0 ? new Date(now - index * 60_000).toISOString() : null,
    createdAt: new Date(now - 86_400_000).toISOString(),
    sortOrder: index,
    recurrence: index % 11 === 0 ? 'daily' : 'none',
    ink: inks[index % inks.length],
  }));
}

export const percentile = (values, p) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

export const fmt = (values) =>
  `p50 ${percentile(values, 50).toFixed(1)} ms  p99 ${percentile(values, 99).toFixed(1)} ms`;

export const ratio = (a, b) => (percentile(a, 50) / percentile(b, 50)).toFixed(2);

/**
 * In the page: the rendered list built again with plain DOM calls (its elements, classes,
 * attributes and texts, so the same styles apply), timed until in the document and until laid
 * out.
 */
export async function floorBuild() {
  const list = /** @type {HTMLElement} */ (document.querySelector('.task-list'));
  const recipeOf = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return node.data;
    if (node.nodeType !== Node.ELEMENT_NODE) return null;
    return {
      tag: node.localName,
      ns: node.namespaceURI,
      attributes: [...node.attributes].map((a) => [a.name, a.value]),
      children: [...node.childNodes].map(recipeOf).filter((child) => child !== null),
    };
  };
  const recipe = recipeOf(list);
  const html = 'http://www.w3.org/1999/xhtml';
  const build = (part) => {
    if (typeof part === 'string') return document.createTextNode(part);
    const element =
      part.ns === html
        ? document.createElement(part.tag)
        : document.createElementNS(part.ns, part.tag);
    for (const [name, value] of part.attributes) element.setAttribute(name, value);
    for (const child of part.children) element.append(build(child));
    return element;
  };
  list.style.display = 'none';
  document.body.getBoundingClientRect();
  const start = performance.now();
  const copy = build(recipe);
  list.after(copy);
  const inDocument = performance.now() - start;
  document.body.getBoundingClientRect();
  const shown = performance.now() - start;
  copy.remove();
  list.style.display = '';
  document.body.getBoundingClientRect();
  return { inDocument, shown };
}

/**
 * In the page: resolves (with the time waited) once no frame has come later than `gap` ms for
 * `quiet` ms, after at least `minimum` ms and at most `limit` ms. Toggles are timed on a list at
 * rest, as a person meets it: right after the reloads before them, the engine is still
 * collecting the documents they replaced.
 */
export function settle({ frames = true, minimum = 3000, quiet = 1000, gap = 34, limit = 15000 }) {
  // Where the engine paints no frames, timer ticks stand in for them.
  const next = frames
    ? (step) => requestAnimationFrame(step)
    : (step) => setTimeout(() => step(performance.now()), 16);
  return new Promise((done) => {
    const start = performance.now();
    let last = start;
    let calm = start;
    const frame = (now) => {
      if (now - last > gap) calm = now;
      last = now;
      const waited = now - start;
      if ((waited >= minimum && now - calm >= quiet) || waited >= limit) done(Math.round(waited));
      else next(frame);
    };
    next(frame);
  });
}

/**
 * In the page: one completion toggle of the index-th open, non-repeating card: click to checked
 * box (after the next frame, or the next task where the engine paints no frames), and click to
 * the card under "Completed" minus the 180 ms wait.
 */
export async function toggleOnce({ index, wait, frames = true }) {
  // A repeating task comes back open with its next date instead of moving: leave those out.
  const cards = [
    ...document.querySelectorAll(
      '[data-section="no-date"] .task-card, [data-section="upcoming"] .task-card',
    ),
  ].filter((card) => !card.querySelector('.task-card__repeat-icon'));
  const card = cards[index % cards.length];
  const id = card.getAttribute('data-task-id');
  const box = /** @type {HTMLElement} */ (card.querySelector('.task-card__checkbox'));
  const start = performance.now();
  box.click();
  await new Promise((r) => (frames ? requestAnimationFrame(() => r()) : setTimeout(r, 0)));
  const checked = box.classList.contains('task-card__checkbox--checked')
    ? performance.now() - start
    : NaN;
  await new Promise((done) => {
    const check = () => {
      if (document.querySelector(`[data-section="completed"] [data-task-id="${id}"]`)) {
        observer.disconnect();
        done();
      }
    };
    const observer = new MutationObserver(check);
    observer.observe(document, { childList: true, subtree: true });
    check();
  });
  return { checked, moved: performance.now() - start - wait };
}

/** In the page: what the DOM does for one toggle, with plain DOM calls: check, move the card. */
export function floorToggle(index) {
  const items = [
    ...document.querySelectorAll(
      '[data-section="no-date"] .task-list__item, [data-section="upcoming"] .task-list__item',
    ),
  ];
  const item = items[index % items.length];
  const home = item.parentElement;
  const after = item.nextSibling;
  const completed = document.querySelector('[data-section="completed"] [role="list"]');
  const start = performance.now();
  item.querySelector('.task-card__checkbox').classList.add('task-card__checkbox--checked');
  completed.prepend(item);
  const elapsed = performance.now() - start;
  item.querySelector('.task-card__checkbox').classList.remove('task-card__checkbox--checked');
  home.insertBefore(item, after);
  return elapsed;
}
