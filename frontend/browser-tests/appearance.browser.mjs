// @ts-check
// What the root attributes do to the drawn page: each theme's colours, the interface scale and
// the compact density, read back as computed styles of the built page in Debian's chromium.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchTestBrowser } from './chromium.mjs';
import { card } from './pageActions.mjs';
import { builtPageDir, servePage } from './servedPage.mjs';
import { storedTask } from './storedTask.mjs';

// Wednesday 4 March 2026, 10:45 in the page's time zone (Europe/Berlin).
const NOW = new Date('2026-03-04T10:45:00+01:00');
const HOUR_MS = 3_600_000;

const server = servePage(builtPageDir());
let browser;

before(async () => {
  browser = await launchTestBrowser('quorvel-appearance', {
    locale: 'en-GB',
    timezoneId: 'Europe/Berlin',
    viewport: { width: 400, height: 600 },
  });
});

after(async () => {
  await browser?.close();
});

// A page a failed test left open would keep a later page from drawing its frames.
beforeEach(async () => {
  for (const page of browser.context.pages()) await page.close();
});

const task = (id, title, dueDate) => storedTask(id, title, { dueDate });

const TASKS = [
  task(
    '7d1c0a52-1f0e-4f43-9a61-2f6f0b7b0a01',
    'Call the plumber',
    new Date(NOW.getTime() - 20 * HOUR_MS).toISOString(),
  ),
  task(
    '7d1c0a52-1f0e-4f43-9a61-2f6f0b7b0a02',
    'Send the invoice',
    new Date(NOW.getTime() + 5 * HOUR_MS).toISOString(),
  ),
  task(
    '7d1c0a52-1f0e-4f43-9a61-2f6f0b7b0a04',
    'Book the flights',
    new Date(NOW.getTime() + 50 * HOUR_MS).toISOString(),
  ),
  task('7d1c0a52-1f0e-4f43-9a61-2f6f0b7b0a03', 'Read a chapter', null),
];

/** The board with TASKS, the clock at NOW, the stored theme `theme`, after the settings load. */
async function openBoard(theme = 'light') {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: NOW });
  await page.addInitScript(
    ({ theme, tasks }) => {
      if (!sessionStorage.getItem('seeded')) {
        localStorage.clear();
        localStorage.setItem('quorvel-theme', theme);
        localStorage.setItem('quorvel:web-tasks.json', JSON.stringify({ tasks }));
        sessionStorage.setItem('seeded', '1');
      }
    },
    { theme, tasks: TASKS },
  );
  await page.goto(server.url + '/');
  await card(page, 'Send the invoice').waitFor();
  // The settings store has applied what it loaded once the accent is on the root.
  await page.waitForFunction(() => document.documentElement.hasAttribute('data-accent'));
  return { page, errors };
}

/** Sets root attributes as the settings store does, and waits for a frame. */
async function setRoot(page, attributes) {
  await page.evaluate(async (attributes) => {
    for (const [name, value] of Object.entries(attributes)) {
      document.documentElement.setAttribute(name, value);
    }
    await new Promise((done) => requestAnimationFrame(() => done(undefined)));
    // Colours fade over a fraction of a second: read them where they end.
    const fades = document.getAnimations().filter((fade) => fade instanceof CSSTransition);
    await Promise.all(fades.map((fade) => fade.finished.catch(() => null)));
  }, attributes);
}

/** A colour as chromium's computed style writes it. */
function rgb(colour) {
  const hex = /^#([0-9a-f]{6})$/i.exec(colour);
  if (!hex) return colour;
  const [r, g, b] = [0, 2, 4].map((at) => parseInt(hex[1].slice(at, at + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

// Background, second background, text, secondary text, border, due today, overdue.
const THEMES = {
  light: ['#FFFFFF', '#F7F8FA', '#1A1D23', '#6B7280', '#E5E7EB', '#10B981', '#F43F5E'],
  dark: ['#0B0E14', '#121826', '#E6E9F2', '#9CA3AF', '#263148', '#10B981', '#F43F5E'],
  paper: ['#fbf8f2', '#fdfaf4', '#2f2a23', '#6b6255', '#e0d4c2', '#2f7a48', '#d64545'],
  fog: ['#f3f4f6', '#ffffff', '#111827', '#4b5563', '#cbd5f5', '#2563eb', '#d64545'],
  sunrise: ['#fff7ed', '#fffaf0', '#1f2933', '#6b4f3b', '#f3c9a6', '#10b981', '#d64545'],
  midnight: ['#020617', '#0b1120', '#e5e7eb', '#9ca3af', '#1f2937', '#22c55e', '#fb7185'],
  glass: [
    'rgba(28, 28, 30, 0.65)',
    'rgba(255, 255, 255, 0.06)',
    '#ffffff',
    'rgba(255, 255, 255, 0.7)',
    'rgba(255, 255, 255, 0.15)',
    '#30d158',
    '#ff6961',
  ],
};

// The accents' base colours.
const ACCENTS = {
  ink: '#0D6EFD',
  emerald: '#2EBA7B',
  amber: '#F59F0B',
  violet: '#7C4DFF',
  slate: '#4C6FFF',
  rose: '#FB7185',
  teal: '#14B8A6',
};

/** The colours the page draws its principal surfaces and texts with, under the current theme. */
function drawnColours() {
  const style = (selector, pseudo) => {
    const element = document.querySelector(selector);
    if (!element) throw new Error(`no ${selector}`);
    return getComputedStyle(element, pseudo);
  };
  const card = '.task-card';
  const resolved = (value) => {
    const probe = document.createElement('span');
    probe.style.color = value;
    document.body.append(probe);
    const colour = getComputedStyle(probe).color;
    probe.remove();
    return colour;
  };
  return [
    style('.app-shell').backgroundColor,
    style(card).backgroundColor,
    style(`${card} .task-card__title`).color,
    style('.task-list__count').color,
    style(card).borderTopColor,
    resolved('var(--due-color-today)'),
    resolved('var(--due-color-overdue)'),
  ];
}

/**
 * Every text of the board that takes a due or accent colour, with its contrast against what
 * lies behind it (the first ancestor with a background, its alpha laid over the one below).
 */
function dueTextContrasts() {
  // "rgb(r, g, b)", "rgba(r, g, b, a)", or "color(srgb r g b / a)" with channels from 0 to 1.
  const parse = (colour) => {
    const unit = colour.startsWith('color(srgb') ? 255 : 1;
    const parts = colour.match(/[\d.]+/g).map(Number);
    return {
      rgb: parts.slice(0, 3).map((channel) => channel * unit),
      alpha: parts.length > 3 ? parts[3] : 1,
    };
  };
  const over = (top, below) =>
    top.rgb.map((channel, at) => channel * top.alpha + below[at] * (1 - top.alpha));
  const backdrop = (element) => {
    const layers = [];
    for (let node = element; node; node = node.parentElement) {
      const layer = parse(getComputedStyle(node).backgroundColor);
      if (layer.alpha > 0) layers.push(layer);
      if (layer.alpha === 1) break;
    }
    return layers.reverse().reduce((below, layer) => over(layer, below), [255, 255, 255]);
  };
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((channel) => {
      const c = channel / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const contrast = (a, b) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const texts = [
    ...document.querySelectorAll('.task-list__title'),
    ...document.querySelectorAll('.task-card__meta-text--overdue'),
    ...document.querySelectorAll('.task-card__meta-text--warning'),
  ];
  return texts.map((element) => {
    const text = parse(getComputedStyle(element).color);
    const behind = backdrop(element);
    return {
      text: element.textContent.trim(),
      ratio: Math.round(contrast(over(text, behind), behind) * 100) / 100,
    };
  });
}

describe('themes', () => {
  for (const [theme, colours] of Object.entries(THEMES)) {
    it(`draws the ${theme} theme in its colours, with legible due texts`, async () => {
      const { page, errors } = await openBoard();
      await setRoot(page, { 'data-theme': theme });
      assert.deepEqual(
        await page.evaluate(drawnColours),
        colours.map(rgb),
        'background, second background, text, secondary text, border, due today, overdue',
      );
      // Glass lies over the desktop: what is behind it is not the page's to measure.
      for (const [accent, base] of theme === 'glass' ? [] : Object.entries(ACCENTS)) {
        const contrasts = await page.evaluate(
          ({ base, measure }) => {
            // As the settings store applies an accent.
            const root = document.documentElement;
            for (const name of [
              '--accent-color',
              '--due-color-upcoming',
              '--due-color-completed',
            ]) {
              root.style.setProperty(name, base);
            }
            return (0, eval)(`(${measure})`)();
          },
          { base, measure: dueTextContrasts.toString() },
        );
        assert.ok(contrasts.length >= 5, JSON.stringify(contrasts));
        const faint = contrasts.filter(({ ratio }) => ratio < 4.5);
        assert.deepEqual(faint, [], `texts under 4.5:1 in ${theme} with ${accent}`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('paints the first frame in the stored theme\u2019s background', async () => {
    // The entry document alone, as it is before any stylesheet or module of the page loads.
    const page = await browser.context.newPage();
    await page.route('**/_app/**', (route) => route.abort());
    for (const [theme, colours] of Object.entries(THEMES)) {
      await page.addInitScript((theme) => localStorage.setItem('quorvel-theme', theme), theme);
      await page.goto(server.url + '/');
      const painted = await page.evaluate(() => ({
        theme: document.documentElement.getAttribute('data-theme'),
        html: getComputedStyle(document.documentElement).backgroundColor,
        body: getComputedStyle(document.body).backgroundColor,
      }));
      const background = theme === 'glass' ? 'rgba(0, 0, 0, 0)' : rgb(colours[0]);
      assert.deepEqual(painted, { theme, html: background, body: background });
    }
    await page.close();
  });
});

/** Font sizes in pixels of a task title, its meta text and the composer's field. */
function taskTextSizes() {
  const size = (selector) => {
    const element = document.querySelector(selector);
    if (!element) throw new Error(`no ${selector}`);
    return parseFloat(getComputedStyle(element).fontSize);
  };
  return {
    title: size('.task-card__title'),
    meta: size('.task-card__meta-text'),
    input: size('.add-task-input__field'),
    section: size('.task-list__title'),
  };
}

describe('interface scale and density', () => {
  it('multiplies the task text sizes by the scale, titles and meta a pixel less under compact', async () => {
    const { page, errors } = await openBoard();
    // Medium text: title 15, meta 13, input 15 px; small 14/13/12/14, large 16/17/14/17.
    const bases = {
      small: { title: 13, meta: 12, input: 14 },
      medium: { title: 15, meta: 13, input: 15 },
      large: { title: 17, meta: 14, input: 17 },
    };
    for (const [scale, factor] of /** @type {[string, number][]} */ ([
      ['small', 0.86],
      ['medium', 1],
      ['large', 1.1],
    ])) {
      for (const fontSize of ['small', 'large']) {
        for (const density of ['comfortable', 'compact']) {
          await setRoot(page, {
            'data-scale': scale,
            'data-font-size': fontSize,
            'data-density': density,
          });
          const off = density === 'compact' ? 1 : 0;
          const base = bases[fontSize];
          const want = {
            title: (base.title - off) * factor,
            meta: (base.meta - off) * factor,
            input: base.input * factor,
            // The section headings scale with the cards they head.
            section: 12 * factor,
          };
          const got = await page.evaluate(taskTextSizes);
          for (const key of /** @type {const} */ (['title', 'meta', 'input', 'section'])) {
            assert.ok(
              Math.abs(got[key] - want[key]) < 0.05,
              `${key} at ${scale}/${fontSize}/${density}: ${got[key]} px, want ${want[key]}`,
            );
          }
        }
      }
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('keeps the three tab labels whole in the title bar at every scale, 400 pixels wide', async () => {
    const { page, errors } = await openBoard();
    for (const scale of ['small', 'medium', 'large']) {
      await setRoot(page, { 'data-scale': scale });
      const cut = await page.evaluate(() =>
        [...document.querySelectorAll('[data-nav-tab]')]
          .filter((tab) => tab.scrollWidth > tab.clientWidth)
          .map((tab) => tab.textContent?.trim()),
      );
      assert.deepEqual(cut, [], `cut at ${scale}`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('tightens the cards, the main area, the board and the footer under compact', async () => {
    const { page, errors } = await openBoard();
    const paddings = () =>
      page.evaluate(() => {
        /** The sum of the paddings `sides` (by default all four) of `selector`. */
        const box = (selector, sides = ['Top', 'Right', 'Bottom', 'Left']) => {
          const element = document.querySelector(selector);
          if (!element) throw new Error(`no ${selector}`);
          const style = getComputedStyle(element);
          return sides
            .map((side) => parseFloat(style[`padding${side}`]))
            .reduce((sum, side) => sum + side, 0);
        };
        return {
          card: box('.task-card'),
          // The list's foot keeps its room under the composer's fade.
          main: box('.task-list', ['Top', 'Right', 'Left']),
          // The board of sections: the room between one section and the next.
          board: parseFloat(getComputedStyle(document.querySelector('.task-list')).rowGap),
          footer: box('.add-task-composer'),
        };
      });
    await setRoot(page, { 'data-density': 'comfortable' });
    const comfortable = await paddings();
    await setRoot(page, { 'data-density': 'compact' });
    const compact = await paddings();
    for (const key of Object.keys(comfortable)) {
      assert.ok(
        compact[key] < comfortable[key],
        `${key}: compact ${compact[key]} px, comfortable ${comfortable[key]} px`,
      );
    }
    // The scale multiplies the spacings as it does the text.
    await setRoot(page, { 'data-density': 'comfortable', 'data-scale': 'large' });
    const large = await paddings();
    for (const key of Object.keys(comfortable)) {
      assert.ok(
        Math.abs(large[key] - comfortable[key] * 1.1) < 0.1,
        `${key}: large ${large[key]} px, medium ${comfortable[key]} px`,
      );
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
});
