// @ts-check
// Task list timing in the app's own WebKit: the real quorvel window driven by WebKitWebDriver
// (the whole-app harness), tasks stored through the native task cache, the same figures as the
// chromium benchmark taskList.bench.mjs: first render of 1,000 and 10,000 tasks after a reload
// and one completion toggle answered by SQLite, each beside the plain DOM floor in the same page.
// By hand, not in ctest:
//   xvfb-run -a dbus-run-session node bench/frontend/taskListWebKit.bench.mjs
// Unlike there, every due date lies ahead (see below), so the list has no "Overdue" section.
// The reload figure runs from navigation start to the cards in the document; the page's script
// runs after the load event, so a list that was complete by then is counted at that moment and
// marked "(upper bound)".
import { answerFirstRun, invoke, makeHome, startApp, waitForShell } from '../../e2e/harness.mjs';
import {
  COMPLETION_WAIT_MS,
  floorBuild,
  floorToggle,
  fmt,
  makeTasks,
  percentile,
  ratio,
  settle,
  toggleOnce,
} from './taskListPage.mjs';

const RUNS = Number(process.env.QUORVEL_BENCH_RUNS ?? 7);
const TOGGLES = Number(process.env.QUORVEL_BENCH_TOGGLES ?? 15);
const COUNTS = (process.env.QUORVEL_BENCH_COUNTS ?? '1000,10000').split(',').map(Number);

/** Runs an in-page function (self-contained) with one argument; answers its value. */
async function inPage(driver, fn, arg = null) {
  const answer = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     Promise.resolve()
       .then(() => (${fn.toString()})(arguments[0]))
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    arg,
  );
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

/** In the page: when `expected` cards (or the empty state for 0) were first in the document. */
function renderedAt(expected) {
  return new Promise((done) => {
    const ready = () =>
      expected === 0
        ? document.querySelector('.empty-state') !== null
        : document.querySelectorAll('.task-card').length >= expected;
    const finish = (upperBound) => {
      const inDocument = performance.now();
      document.body.getBoundingClientRect();
      done({ inDocument, shown: performance.now(), upperBound });
    };
    if (ready()) {
      finish(true);
      return;
    }
    const observer = new MutationObserver(() => {
      if (!ready()) return;
      observer.disconnect();
      finish(false);
    });
    observer.observe(document, { childList: true, subtree: true });
  });
}

/** In the page: whether the engine runs animation frames (a window without a compositor may not). */
function paintsFrames() {
  return new Promise((done) => {
    requestAnimationFrame(() => done(true));
    setTimeout(() => done(false), 1000);
  });
}

const record = (task) => ({
  id: task.id,
  title: task.title,
  due_date: task.dueDate,
  is_completed: task.isCompleted,
  completed_at: task.completedAt,
  created_at: task.createdAt,
  sort_order: task.sortOrder,
  recurrence: task.recurrence,
  ink: task.ink,
});

async function store(driver, tasks) {
  const answer = await invoke(driver, 'replace_task_cache_command', { tasks: tasks.map(record) });
  if (!answer.ok) throw new Error(`replace_task_cache_command: ${answer.error}`);
}

async function reloadTime(driver, expected) {
  await driver.navigate().refresh();
  await waitForShell(driver, 60000);
  return inPage(driver, renderedAt, expected);
}

const home = makeHome();
const { driver, stop } = await startApp(home, { sessionTimeoutMs: 60000 });
try {
  await driver.manage().setTimeouts({ script: 600_000 });
  await waitForShell(driver);
  await answerFirstRun(driver);
  const frames = await inPage(driver, paintsFrames);
  console.log(`WebKit ${await driver.executeScript('return navigator.userAgent')}`);
  console.log(`animation frames: ${frames ? 'yes' : 'no (checked box read after one task)'}`);
  await store(driver, []);
  const baseline = [];
  const baselineShown = [];
  let baselineBound = 0;
  for (let run = 0; run < RUNS; run += 1) {
    const time = await reloadTime(driver, 0);
    baseline.push(time.inDocument);
    baselineShown.push(time.shown);
    if (time.upperBound) baselineBound += 1;
  }
  console.log(
    `empty list after reload: in document ${fmt(baseline)}; laid out ${fmt(baselineShown)}` +
      (baselineBound ? ` (upper bound in ${baselineBound} of ${RUNS})` : ''),
  );
  const nodes = () => driver.executeScript("return document.getElementsByTagName('*').length");
  console.log(`elements in the document, empty list: ${await nodes()}`);
  const base = percentile(baseline, 50);
  const baseShown = percentile(baselineShown, 50);
  for (const count of COUNTS) {
    // Every due date ahead: thousands of overdue tasks would have the reminder engine deliver
    // as many reminders at each page load, holding the native side up for minutes.
    const tasks = makeTasks(count, { dueShift: (count / 2) * 3_600_000 + 86_400_000 });
    await store(driver, tasks);
    const render = [];
    const renderShown = [];
    const floor = [];
    const floorShown = [];
    let bound = 0;
    const runs = Math.max(3, Math.round(RUNS / (count / 1000)));
    for (let run = 0; run < runs; run += 1) {
      const time = await reloadTime(driver, count);
      render.push(time.inDocument - base);
      renderShown.push(time.shown - baseShown);
      if (time.upperBound) bound += 1;
      const built = await inPage(driver, floorBuild);
      floor.push(built.inDocument);
      floorShown.push(built.shown);
    }
    const marked = bound ? ` (upper bound in ${bound} of ${runs})` : '';
    console.log(
      `${count} tasks, first render after reload (minus the empty page), laid out: ${fmt(renderShown)}; plain DOM floor ${fmt(floorShown)}; ratio p50 ${ratio(renderShown, floorShown)}${marked} (goal for 1000: 3)`,
    );
    console.log(
      `${count} tasks, first render, cards in the document: ${fmt(render)}; plain DOM floor ${fmt(floor)}; ratio p50 ${ratio(render, floor)}${marked}`,
    );
    console.log(`${count} tasks, elements in the document: ${await nodes()}`);
    const rest = await inPage(driver, settle, { frames });
    const checked = [];
    const moved = [];
    const toggleFloor = [];
    for (let index = 0; index < TOGGLES; index += 1) {
      const result = await inPage(driver, toggleOnce, {
        index: index * 3,
        wait: COMPLETION_WAIT_MS,
        frames,
      });
      checked.push(result.checked);
      moved.push(result.moved);
      toggleFloor.push(await inPage(driver, floorToggle, index * 3 + 1));
    }
    console.log(
      `${count} tasks, at rest after ${rest} ms, toggle click to checked box: ${fmt(checked)}; click to card under "Completed" (180 ms wait not counted): ${fmt(moved)} (goal for 1000: 16); plain DOM floor ${fmt(toggleFloor)}`,
    );
  }
} finally {
  await stop();
  home.remove();
}
