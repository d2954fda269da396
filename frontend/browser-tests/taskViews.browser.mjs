// @ts-check
// The task views and inks of the built page in Debian's chromium, in plain-browser mode,
// with real pointer and drag events through playwright's mouse.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchTestBrowser } from './chromium.mjs';
import { card, centre, pointerDrag, toast } from './pageActions.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';

const screenshotDir = process.env.QUORVEL_SCREENSHOTS ?? null;

// Wednesday 4 March 2026, 14:00 in the page's time zone (Europe/Berlin).
const NOW = new Date('2026-03-04T14:00:00+01:00');

const server = servePage(builtPageDir());
let browser;
let context;

before(async () => {
  browser = await launchTestBrowser('quorvel-tasks', {
    locale: 'en-GB',
    timezoneId: 'Europe/Berlin',
    viewport: { width: 400, height: 600 },
  });
  context = browser.context;
});

after(async () => {
  await browser?.close();
});

/** A fresh page at "/" with an empty task store and the clock at NOW (or `time`). */
async function openBoard({ time = NOW, theme = 'light', tasks = null, keepStorage = false } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time });
  await page.addInitScript(
    ({ theme, tasks, keepStorage }) => {
      if (!keepStorage && !sessionStorage.getItem('seeded')) {
        localStorage.clear();
        localStorage.setItem('quorvel-theme', theme);
        sessionStorage.setItem('seeded', '1');
        if (tasks) localStorage.setItem('quorvel:web-tasks.json', JSON.stringify({ tasks }));
      }
      window.__inkApplied = [];
      // Toasts go by in seconds; the test reads what was announced instead of racing the screen.
      window.__toasts = [];
      window.addEventListener('quorvel-toast', (/** @type {CustomEvent} */ event) =>
        window.__toasts.push(event.detail?.message),
      );
      window.addEventListener('quorvel:ink-applied', (/** @type {CustomEvent} */ event) =>
        window.__inkApplied.push(event.detail),
      );
    },
    { theme, tasks, keepStorage },
  );
  await page.goto(server.url + '/');
  await page.getByRole('textbox', { name: 'Add a new task' }).waitFor();
  return { page, errors };
}

async function addByComposer(page, text) {
  const field = page.getByRole('textbox', { name: 'Add a new task' });
  await field.click();
  await field.fill('');
  await field.pressSequentially(text);
  await field.press('Enter');
  await page.waitForFunction(
    () =>
      /** @type {HTMLInputElement | null} */ (document.querySelector('.add-task-input__field'))
        ?.value === '',
  );
}

async function storedTasks(page) {
  return page.evaluate(() => window.__QUORVEL_TASK_STORE__.currentTasks());
}

async function snap(page, name) {
  if (screenshotDir) await page.screenshot({ path: join(screenshotDir, `${name}.png`) });
}

describe('composer', () => {
  it('turns typed rows into tasks', async () => {
    const { page, errors } = await openBoard();
    const rows = [
      ['Buy milk #red tomorrow at 5pm', 'Buy milk', 'ember', 'Tomorrow · 17:00', 'none'],
      ['Standup every weekday at 9am', 'Standup', null, 'Tomorrow · 09:00', 'weekdays'],
      ['Report every other week', 'Report every other week', null, null, 'custom:week:2'],
      ['Call #blue', 'Call #blue', null, null, 'none'],
      ['water plants every monday', 'water plants', null, null, 'weekly'],
    ];
    for (const [text] of rows) await addByComposer(page, text);
    const stored = await storedTasks(page);
    for (const [, title, ink, meta, recurrence] of rows) {
      const task = stored.find((candidate) => candidate.title === title);
      assert.ok(task, `no task titled ${title}`);
      assert.equal(task.ink, ink, title);
      assert.equal(task.recurrence, recurrence, title);
      if (recurrence === 'weekly') {
        assert.equal(task.dueDate, new Date('2026-03-09T09:00:00+01:00').toISOString(), title);
      }
      if (meta) {
        assert.equal(
          (await card(page, title).locator('.task-card__meta-text').first().textContent()).trim(),
          meta,
        );
      }
    }
    await snap(page, 'list-light');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('opens the "#" menu at the caret and takes the chosen ink', async () => {
    const { page } = await openBoard();
    const field = page.getByRole('textbox', { name: 'Add a new task' });
    await field.click();
    await field.pressSequentially('#');
    const menu = page.getByRole('listbox', { name: 'Assign an inklet' });
    await menu.waitFor();
    const options = async () =>
      (await menu.getByRole('option').allTextContents()).map((t) => t.replace(/\s+/g, ' ').trim());
    assert.deepEqual(await options(), [
      'Ember #ember',
      'Lagoon #lagoon',
      'Violet #violet',
      'Forest #forest',
    ]);
    // The menu opens at the caret (just after the "#"), above the field at the window's foot.
    const caretX = await page.evaluate(() => {
      const input = document.querySelector('.add-task-input__field');
      const probe = document.createElement('span');
      probe.style.font = getComputedStyle(input).font;
      probe.style.whiteSpace = 'pre';
      probe.textContent = '#';
      document.body.appendChild(probe);
      const width = probe.getBoundingClientRect().width;
      probe.remove();
      return (
        input.getBoundingClientRect().left + parseFloat(getComputedStyle(input).paddingLeft) + width
      );
    });
    let menuBox = await menu.boundingBox();
    const fieldBox = await field.boundingBox();
    assert.ok(Math.abs(menuBox.x - caretX) < 3, `menu at ${menuBox.x}, caret at ${caretX}`);
    assert.ok(menuBox.y + menuBox.height <= fieldBox.y, 'menu above the field');
    await field.press('Backspace');
    await field.pressSequentially('Plan a long trip across the mountains #');
    menuBox = await menu.boundingBox();
    assert.ok(menuBox.x >= 12 && menuBox.x + menuBox.width <= 400 - 12, 'menu inside the composer');
    await field.pressSequentially('f');
    assert.deepEqual(await options(), ['Forest #forest']);
    await field.press('Escape');
    await menu.waitFor({ state: 'detached' });
    // Typing queues a selection change of its own; one that comes after Escape moved nothing.
    const reopened = await page.evaluate(async () => {
      document.dispatchEvent(new Event('selectionchange'));
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      return document.querySelector('[role="listbox"][aria-label="Assign an inklet"]') !== null;
    });
    assert.equal(reopened, false, 'a selection change that moved nothing reopened the menu');
    await field.press('Enter');
    await card(page, 'Plan a long trip across the mountains #f').waitFor();
    await field.pressSequentially('Trip #');
    await menu.waitFor();
    await field.press('ArrowDown');
    await field.press('ArrowDown');
    await field.press('Enter');
    await page.waitForFunction(
      () =>
        /** @type {HTMLInputElement | null} */ (document.querySelector('.add-task-input__field'))
          ?.value === 'Trip ',
    );
    await field.press('Enter');
    await card(page, 'Trip').waitFor();
    const stored = await storedTasks(page);
    assert.equal(stored.find((t) => t.title === 'Trip').ink, 'violet');
    assert.equal(stored.find((t) => t.title.endsWith('#f')).ink, null);
    await page.close();
  });

  it('shows a hostile title as typed text', async () => {
    const { page, errors } = await openBoard();
    const hostile = '<img src=x onerror="window.__pwned=1"> & <b>bold</b>';
    await addByComposer(page, hostile);
    await card(page, hostile).waitFor();
    const field = page.getByRole('textbox', { name: 'Add a new task' });
    await field.pressSequentially('<i>x</i> tomorrow');
    assert.equal(await page.locator('.add-task-input__overlay').textContent(), '<i>x</i> tomorrow');
    assert.equal(await page.locator('.add-task-input__overlay i').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
    assert.equal(await page.locator('.task-card img, .task-card b').count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('inks', () => {
  it('applies a palette dot dragged onto a card', async () => {
    const { page } = await openBoard();
    await addByComposer(page, 'Water the ferns');
    const target = card(page, 'Water the ferns');
    await pointerDrag(page, page.locator('[data-ink-id="lagoon"]'), target);
    await toast(page, 'Added Lagoon ink');
    assert.deepEqual(await page.evaluate(() => window.__inkApplied), [
      { taskId: (await storedTasks(page))[0].id, inkId: 'lagoon', source: 'pointer-global' },
    ]);
    assert.equal(
      await target.getAttribute('class').then((c) => c.includes('task-card--inked')),
      true,
    );
    assert.equal(await page.locator('.ink-droplet--visible').count(), 0);
    await page.close();
  });

  it('applies nothing on a press and release on a dot', async () => {
    const { page } = await openBoard();
    await addByComposer(page, 'Leave me plain');
    const dot = await centre(page.locator('[data-ink-id="ember"]'));
    // No frame between press and release: a frame the press asked for runs after the release.
    // The clock belongs to the browser context, so it flows again for the tests after this one.
    await page.clock.pauseAt(new Date(NOW.getTime() + 60_000));
    try {
      await page.mouse.move(dot.x, dot.y);
      await page.mouse.down();
      assert.equal(await page.locator('.ink-droplet--visible').count(), 1);
      await page.mouse.up();
      await page.clock.runFor(500);
      assert.equal(await page.locator('.ink-droplet--visible').count(), 0);
    } finally {
      await page.clock.resume();
    }
    assert.equal((await storedTasks(page))[0].ink, null);
    assert.deepEqual(await page.evaluate(() => window.__inkApplied), []);
    assert.equal(await page.locator('.ink-palette__funnel--active').count(), 0);
    await page.close();
  });

  it('filters by a dot dropped on the funnel, and back to all when dropped again', async () => {
    const { page } = await openBoard();
    await addByComposer(page, '#red Red one');
    await addByComposer(page, 'Plain one');
    const funnel = page.getByRole('button', { name: 'Filter by ink colour' });
    await pointerDrag(page, page.locator('[data-ink-id="ember"]'), funnel);
    await card(page, 'Plain one').waitFor({ state: 'detached' });
    assert.equal(await card(page, 'Red one').count(), 1);
    await pointerDrag(page, page.locator('[data-ink-id="ember"]'), funnel);
    await card(page, 'Plain one').waitFor();
    assert.equal((await storedTasks(page)).find((t) => t.title === 'Plain one').ink, null);
    await page.close();
  });

  it('makes a task from scribble text dropped on a dot', async () => {
    const { page } = await openBoard();
    await page.evaluate(() => {
      const dot = document.querySelector('[data-ink-id="lagoon"]');
      const data = new DataTransfer();
      const payload = {
        text: 'Call the plumber tomorrow',
        lineIds: ['line-1'],
        smartDue: {
          isoDate: new Date(2026, 2, 5, 9).toISOString(),
          cleanedText: 'Call the plumber',
        },
      };
      data.setData('application/quorvel-scribble', JSON.stringify(payload));
      data.setData('text/plain', payload.text);
      window.__promoted = null;
      window.addEventListener(
        'quorvel-scribble-promoted',
        (/** @type {CustomEvent} */ event) => (window.__promoted = event.detail),
      );
      dot.dispatchEvent(
        new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }),
      );
      dot.dispatchEvent(
        new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }),
      );
    });
    await card(page, 'Call the plumber').waitFor();
    const [task] = await storedTasks(page);
    assert.equal(task.ink, 'lagoon');
    assert.equal(task.dueDate, await page.evaluate(() => new Date(2026, 2, 5, 9).toISOString()));
    assert.deepEqual(await page.evaluate(() => window.__promoted), { lineIds: ['line-1'] });
    await toast(page, 'Task created from scribble');
    await page.close();
  });

  it("drags a card's ink natively onto another card and inks both", async () => {
    const { page } = await openBoard();
    await addByComposer(page, '#green Source task');
    await addByComposer(page, 'Target task');
    const mark = card(page, 'Source task').locator('.task-card__ink-indicator');
    await pointerDrag(page, mark, card(page, 'Target task'));
    await toast(page, 'Added Forest ink');
    const stored = await storedTasks(page);
    assert.equal(stored.find((t) => t.title === 'Source task').ink, 'forest');
    assert.equal(stored.find((t) => t.title === 'Target task').ink, 'forest');
    const state = await page.evaluate(() => [
      window.__QUORVEL_ACTIVE_INK_DRAG__ ?? null,
      window.__QUORVEL_ACTIVE_INK_PRIME__ ?? null,
      window.__QUORVEL_ACTIVE_INK_ORIGIN__ ?? null,
      window.__QUORVEL_ACTIVE_INK_POINTER__ ?? null,
    ]);
    assert.deepEqual(state, [null, null, null, null]);
    await page.close();
  });

  it("removes a card's ink dragged natively onto empty space", async () => {
    const { page } = await openBoard();
    await addByComposer(page, '#green Source task');
    await addByComposer(page, 'Other task');
    const mark = card(page, 'Source task').locator('.task-card__ink-indicator');
    // The section header carries no ink target.
    await pointerDrag(page, mark, page.locator('[data-section="no-date"] header'));
    await toast(page, 'Removed Forest ink');
    await page.waitForFunction(() =>
      window.__QUORVEL_TASK_STORE__.currentTasks().every((task) => task.ink === null),
    );
    assert.deepEqual(await page.evaluate(() => window.__inkApplied), []);
    await page.close();
  });

  it("tints the area in the dominant ink, a colour the cards below don't inherit", async () => {
    const inked = (id, ink) => ({
      id: `00000000-0000-4000-8000-00000000000${id}`,
      title: `Inked ${id}`,
      dueDate: null,
      isCompleted: false,
      completedAt: null,
      createdAt: NOW.toISOString(),
      sortOrder: id,
      recurrence: 'none',
      ink,
    });
    const { page } = await openBoard({
      tasks: [inked(1, 'lagoon'), inked(2, 'lagoon'), inked(3, 'ember')],
    });
    await page.locator('.ink-atmosphere[data-ink-color="lagoon"]').waitFor();
    const colours = await page.evaluate(() => {
      const area = document.querySelector('.ink-atmosphere');
      // The theme's tint strength, at full intensity.
      const tint = Number(getComputedStyle(area).getPropertyValue('--ink-atmosphere-tint'));
      const probe = document.createElement('div');
      probe.style.background = `color-mix(in srgb, #2EC5CE ${tint * 100}%, transparent)`;
      document.body.append(probe);
      const expected = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return {
        expected,
        wash: getComputedStyle(area, '::before').backgroundColor,
        onCard: getComputedStyle(document.querySelector('.task-card')).getPropertyValue(
          '--ink-atmosphere-color',
        ),
      };
    });
    assert.equal(colours.wash, colours.expected);
    assert.equal(colours.onCard, '');
    await page.close();
  });
});

describe('list', () => {
  it('keeps a reorder of undated tasks across a reload', async () => {
    const { page } = await openBoard();
    for (const title of ['First', 'Second', 'Third']) await addByComposer(page, title);
    const titles = () =>
      page
        .locator('[data-section="no-date"] .task-card__title')
        .allTextContents()
        .then((all) => all.map((t) => t.trim()));
    assert.deepEqual(await titles(), ['First', 'Second', 'Third']);
    // Press on the card body, away from its buttons, and drag onto the first card.
    const from = await card(page, 'Third').locator('.task-card__date-row').boundingBox();
    const to = await centre(card(page, 'First'));
    await page.mouse.move(from.x + from.width - 4, from.y + 2);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y - 10, { steps: 8 });
    await page.mouse.move(to.x, to.y - 12, { steps: 2 });
    await page.mouse.up();
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll('[data-section="no-date"] .task-card__title')]
          .map((e) => e.textContent.trim())
          .join() === 'Third,First,Second',
    );
    await page.reload();
    await card(page, 'Third').waitFor();
    assert.deepEqual(await titles(), ['Third', 'First', 'Second']);
    await page.close();
  });

  it('saves a schedule typed into the panel and ignores nonsense', async () => {
    const { page } = await openBoard();
    await addByComposer(page, 'Book flights');
    const target = card(page, 'Book flights');
    await target.getByRole('button', { name: 'Set due date' }).click();
    const input = page.locator('.inline-schedule__input');
    await input.fill('xyz');
    await input.press('Enter');
    assert.equal((await storedTasks(page))[0].dueDate, null);
    await input.fill('tomorrow');
    await input.press('Enter');
    await target.locator('.task-card__meta-text', { hasText: 'Tomorrow · 17:00' }).waitFor();
    assert.equal(await page.locator('.inline-schedule').count(), 0);
    await page.close();
  });

  it("opens the panel of the card under the pointer while another card's panel is open", async () => {
    const { page } = await openBoard();
    for (const title of ['Upper card', 'Lower card']) await addByComposer(page, title);
    const upper = card(page, 'Upper card');
    const lower = card(page, 'Lower card');
    await upper.getByRole('button', { name: 'Set due date' }).click();
    await upper.locator('.inline-schedule').waitFor();
    assert.ok((await upper.boundingBox()).y < (await lower.boundingBox()).y);
    // Aimed where the lower card's date button is shown, then a plain click there.
    const aim = await centre(lower.getByRole('button', { name: 'Set due date' }));
    await page.mouse.click(aim.x, aim.y);
    await lower.locator('.inline-schedule').waitFor({ timeout: 5000 });
    assert.equal(await upper.locator('.inline-schedule').count(), 0);
    assert.equal(await page.locator('.inline-schedule').count(), 1);
    // Its own date button closes it again, for good.
    const own = await centre(lower.getByRole('button', { name: 'Set due date' }));
    await page.mouse.click(own.x, own.y);
    await lower.locator('.inline-schedule').waitFor({ state: 'detached', timeout: 5000 });
    assert.equal(await page.locator('.inline-schedule').count(), 0);
    await page.close();
  });

  it('turns a task due 23:59 overdue after midnight', async () => {
    const { page } = await openBoard({ time: new Date('2026-03-04T23:58:00+01:00') });
    await addByComposer(page, 'Pay the bill today at 23:59');
    await page.locator('[data-section="today"]').getByText('Pay the bill').waitFor();
    await page.clock.fastForward('03:00');
    await page.locator('[data-section="overdue"]').getByText('Pay the bill').waitFor();
    await page.close();
  });
});

describe('menus and panels in a 400 by 600 window', () => {
  const within = (box, width, height) =>
    box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height;

  /** A board with enough undated tasks to fill the list past the composer. */
  async function fullBoard() {
    const opened = await openBoard();
    for (const title of ['One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven']) {
      await addByComposer(opened.page, title);
    }
    return opened;
  }

  /** The lowest card whose date button is wholly in the list's view. */
  async function lowestShownCard(page) {
    const view = await page.locator('.board__view').boundingBox();
    const titles = await page.locator('.task-card__title').allTextContents();
    let lowest = null;
    for (const title of titles.map((t) => t.trim())) {
      const button = await card(page, title).locator('.task-card__date-row button').boundingBox();
      if (button.y + button.height <= view.y + view.height) lowest = title;
    }
    assert.ok(lowest, 'no card in view');
    return card(page, lowest);
  }

  // Where the pointer is right-clicked: on a card at the window's right edge, and on the card
  // under the list's bottom right corner, just above the composer.
  /** @type {[string, (page: import('playwright-core').Page) => Promise<{ x: number, y: number }>][]} */
  const corners = [
    [
      'the right edge of a card',
      async (page) => {
        const box = await card(page, 'One').boundingBox();
        return { x: box.x + box.width - 4, y: box.y + 8 };
      },
    ],
    [
      "the list's bottom right corner",
      async (page) => {
        const view = await page.locator('.board__view').boundingBox();
        return { x: view.x + view.width - 16, y: view.y + view.height - 4 };
      },
    ],
  ];
  for (const [where, pointAt] of corners) {
    it(`opens the card menu wholly inside the window at ${where}`, async () => {
      const { page } = await fullBoard();
      const point = await pointAt(page);
      const under = await page.evaluate(
        ({ x, y }) => document.elementFromPoint(x, y)?.closest('.task-card') !== null,
        point,
      );
      assert.ok(under, 'no card under the pointer');
      await page.mouse.click(point.x, point.y, { button: 'right' });
      const menu = page.getByRole('menu');
      await menu.waitFor();
      const box = await menu.boundingBox();
      assert.ok(within(box, 400, 600), `menu at ${JSON.stringify(box)}`);
      // Still the card's menu, and its items answer.
      await menu.getByRole('menuitem', { name: 'Delete Task' }).click();
      await page.waitForFunction(() => window.__QUORVEL_TASK_STORE__.currentTasks().length === 6);
      await page.close();
    });
  }

  async function expectClearOfComposer(page, panel) {
    const view = await page.locator('.board__view').boundingBox();
    const fade = await page.locator('.add-task-composer__fade').boundingBox();
    const box = await panel.boundingBox();
    assert.ok(box.y >= view.y, `panel top ${box.y} above the view at ${view.y}`);
    assert.ok(box.y + box.height <= fade.y, `panel bottom ${box.y + box.height} under ${fade.y}`);
  }

  it('scrolls the schedule panel of the lowest card into view, clear of the composer', async () => {
    const { page } = await fullBoard();
    await page.locator('.board__view').evaluate((view) => (view.scrollTop = 0));
    const target = await lowestShownCard(page);
    await target.getByRole('button', { name: 'Set due date' }).click();
    const panel = target.locator('.inline-schedule');
    await panel.waitFor();
    await expectClearOfComposer(page, panel);
    await page.close();
  });

  it("scrolls a dated card's panel into view again when an option row opens", async () => {
    const dated = (n) => ({
      id: `00000000-0000-4000-8000-00000000000${n}`,
      title: `Dated ${n}`,
      dueDate: new Date(NOW.getTime() + n * 86_400_000).toISOString(),
      isCompleted: false,
      completedAt: null,
      createdAt: NOW.toISOString(),
      sortOrder: n,
      recurrence: 'none',
      ink: null,
    });
    const { page } = await openBoard({ tasks: [1, 2, 3, 4, 5, 6, 7].map(dated) });
    await card(page, 'Dated 7').waitFor();
    const target = await lowestShownCard(page);
    await target.locator('.task-card__date-button').click();
    const panel = target.locator('.inline-schedule');
    await panel.waitFor();
    await expectClearOfComposer(page, panel);
    // Scrolled back a little, so that the panel's foot meets the composer's fade, then a
    // click where the date token shows opens its row below.
    await page.locator('.board__view').evaluate((view) => (view.scrollTop -= 24));
    const token = await panel.getByRole('button', { name: /^Date: / }).boundingBox();
    await page.mouse.click(token.x + token.width / 2, token.y + 4);
    await panel.getByRole('group', { name: 'Date' }).waitFor();
    await expectClearOfComposer(page, panel);
    await page.close();
  });
});

describe('hooks the walkthroughs and scribble pad use', () => {
  it('finds every element by its documented selector', async () => {
    const { page } = await openBoard();
    await addByComposer(page, 'Hook task tomorrow at 10am');
    await addByComposer(page, 'Done task');
    await card(page, 'Done task').locator('.task-card__checkbox').click();
    await page
      .locator(
        'article.task-list__section[data-section="completed"] .task-card.task-card--completed',
      )
      .waitFor();
    const dated = card(page, 'Hook task');
    /** @type {[string, number][]} */
    const hooks = [
      ['.task-card[data-has-due-date="true"]', 1],
      ['.task-card[data-has-due-date="false"]', 1],
      ['.task-card .task-card__date-button', 1],
      ['.task-card .task-card__checkbox', 2],
      ['article.task-list__section[data-section="completed"]', 1],
      ['input[placeholder="Add a new task..."]', 1],
      ['[data-onboarding="add-task-input"].add-task-input', 1],
      ['[data-ink-target="palette-filter"]', 1],
      ['[data-ink-id="ember"][data-onboarding="ink-dot-primary"]', 1],
    ];
    for (const [selector, count] of hooks) {
      assert.equal(await page.locator(selector).count(), count, selector);
    }
    await dated.locator('.task-card__date-button').click();
    await page.locator('.inline-schedule .inline-schedule__input').waitFor();
    await page.locator('.inline-schedule__input').press('Escape');
    // A scripted apply on a card.
    await dated.evaluate((element) =>
      element.dispatchEvent(
        new CustomEvent('quorvel-apply-ink', {
          detail: { inkId: 'violet', source: 'marketing-script' },
          bubbles: true,
        }),
      ),
    );
    await toast(page, 'Added Violet ink');
    // A scripted apply on the funnel filters.
    await page
      .locator('[data-ink-target="palette-filter"]')
      .evaluate((element) =>
        element.dispatchEvent(
          new CustomEvent('quorvel-apply-ink', { detail: { inkId: 'violet' }, bubbles: true }),
        ),
      );
    await card(page, 'Done task').waitFor({ state: 'detached' });
    await page.locator('[data-ink-target="palette-filter"]').click();
    await card(page, 'Done task').waitFor();
    // The calendar.
    await page.getByRole('button', { name: 'Calendar' }).click();
    await page.locator('.calendar-month__day.is-today').waitFor();
    const tomorrow = page.locator('.calendar-month__day[data-day-key="2026-03-05"]');
    assert.equal(await tomorrow.locator('.calendar-month__dot').count(), 1);
    await tomorrow.click();
    await page.locator('.calendar-agenda__list .task-card .task-card__checkbox').waitFor();
    // The caret helper shared with the scribble editor.
    await page.close();
  });
});

describe('screens at 400×600', () => {
  for (const theme of ['light', 'dark']) {
    it(`draws list, calendar and history in the ${theme} theme`, async () => {
      const { page, errors } = await openBoard({ theme });
      await addByComposer(page, 'Overdue report #red Mar 2 at 9am');
      await addByComposer(page, 'Team sync #teal today at 16:30');
      await addByComposer(page, 'Dentist friday at 10am');
      await addByComposer(page, '#violet Groceries');
      await addByComposer(page, 'Read a chapter every day');
      await addByComposer(page, 'Old chore');
      await card(page, 'Old chore').locator('.task-card__checkbox').click();
      await page.locator('[data-section="completed"]').waitFor();
      await snap(page, `list-${theme}`);
      const field = page.getByRole('textbox', { name: 'Add a new task' });
      await field.click();
      await field.pressSequentially('Call mum #');
      await page.getByRole('listbox', { name: 'Assign an inklet' }).waitFor();
      await snap(page, `menu-${theme}`);
      await field.fill('');
      await page.getByRole('button', { name: 'Calendar' }).click();
      await page.locator('.calendar-month__day.is-today').waitFor();
      await snap(page, `calendar-${theme}`);
      await page.getByRole('button', { name: 'Tasks' }).click();
      await page.getByRole('button', { name: 'View older history' }).click();
      await page.getByRole('dialog').getByText('Completed history').waitFor();
      await page.clock.runFor(400);
      await snap(page, `history-${theme}`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
