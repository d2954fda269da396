// @ts-check
// The shell benchmark: the app beside a bare WebKitGTK window with the same page through the
// same scheme (the difference is our shell) and beside the bare window with a minimal page
// (the floor). Every phase interleaves its trials, so a busy machine slows all sides alike;
// the load average is printed with each phase. Each start gets fresh HOME/XDG folders.
//
//   xvfb-run -a dbus-run-session -- node bench/shell/shell_bench.mjs BUILD_DIR PAGE_LOGIC_DIR
// Environment: BENCH_TRIALS (12), BENCH_IPC_ROUNDS (3), BENCH_IDLE_SECONDS (120),
// BENCH_IDLE_TRIALS (3), BENCH_PHASES (start,ipc,logic,idle).
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { runInThisContext } from 'node:vm';

const buildDir = resolve(process.argv[2] ?? 'build-release');
const pageLogicDir = resolve(process.argv[3] ?? join(buildDir, 'bench-page-logic'));
const env = (name, fallback) => Number(process.env[name] ?? fallback);
const TRIALS = env('BENCH_TRIALS', 12);
const IPC_ROUNDS = env('BENCH_IPC_ROUNDS', 3);
const IDLE_SECONDS = env('BENCH_IDLE_SECONDS', 120);
const IDLE_TRIALS = env('BENCH_IDLE_TRIALS', 3);
const PHASES = (process.env.BENCH_PHASES ?? 'start,ipc,logic,idle').split(',');
const TICKS_PER_SECOND = 100;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const HOSTS = {
  app: { label: 'app', binary: 'bench_shell_app_host', args: [] },
  bare: {
    label: 'bare window, same page',
    binary: 'bench_shell_bare_window',
    args: ['--page', 'app'],
  },
  minimal: {
    label: 'bare window, minimal page',
    binary: 'bench_shell_bare_window',
    args: ['--page', 'minimal'],
  },
};

// --- processes ---

function readStat(pid, task) {
  const path = task ? `/proc/${pid}/task/${task}/stat` : `/proc/${pid}/stat`;
  const text = readFileSync(path, 'latin1');
  const close = text.lastIndexOf(')');
  const fields = text.slice(close + 2).split(' ');
  return {
    name: text.slice(text.indexOf('(') + 1, close),
    parent: Number(fields[1]),
    ticks: Number(fields[11]) + Number(fields[12]),
  };
}

function processTree(root) {
  const byParent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const { parent } = readStat(name);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  const all = [root];
  for (let i = 0; i < all.length; i++) all.push(...(byParent.get(all[i]) ?? []));
  return all;
}

function pssKiB(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

const treePssMiB = (root) => processTree(root).reduce((sum, pid) => sum + pssKiB(pid), 0) / 1024;

/** CPU seconds of every process of the tree, and of its busiest threads by name. */
function treeCpu(root) {
  let ticks = 0;
  const threads = new Map();
  for (const pid of processTree(root)) {
    try {
      const process = readStat(pid);
      ticks += process.ticks;
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const thread = readStat(pid, task);
        const key = `${process.name}/${thread.name}`;
        threads.set(key, (threads.get(key) ?? 0) + thread.ticks / TICKS_PER_SECOND);
      }
    } catch {
      // ended meanwhile
    }
  }
  return { seconds: ticks / TICKS_PER_SECOND, threads };
}

async function launch(host, extraEnv = {}) {
  const home = mkdtempSync(join(tmpdir(), `quorvel-bench-${host.binary}-`));
  const childEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    QUORVEL_DISABLE_UPDATER: '1',
    ...extraEnv,
  };
  const started = Date.now();
  const child = spawn(join(buildDir, 'bench', host.binary), host.args, {
    env: childEnv,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const lines = [];
  let buffer = '';
  child.stdout.on('data', (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      if (line.startsWith('{')) lines.push(JSON.parse(line));
    }
  });
  const waitFor = async (kind, timeoutMs, count = 1) => {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = lines.filter((l) => l.kind === kind);
      if (found.length >= count) return found;
      if (Date.now() > deadline) throw new Error(`${host.label}: no "${kind}" report`);
      await sleep(10);
    }
  };
  const stop = async () => {
    const tree = processTree(child.pid);
    child.kill('SIGTERM');
    await sleep(300);
    for (const pid of tree) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // ended
      }
    }
    rmSync(home, { recursive: true, force: true });
  };
  return { child, started, waitFor, stop };
}

/** PSS once two readings a second apart differ by under 1% (at most 30 readings). */
async function steadyPss(pid) {
  let last = treePssMiB(pid);
  for (let i = 0; i < 30; i++) {
    await sleep(1000);
    const now = treePssMiB(pid);
    if (Math.abs(now - last) < 0.01 * last) return now;
    last = now;
  }
  return last;
}

// --- figures ---

const sorted = (values) => [...values].sort((a, b) => a - b);
// Of an even count, the mean of the middle two: with two idle runs the upper one alone would
// let a single disturbed run decide.
const median = (values) => {
  const s = sorted(values);
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};
const quantile = (values, q) =>
  sorted(values)[Math.min(values.length - 1, Math.floor(q * values.length))];
const fmt = (value, digits = 1) => value.toFixed(digits);
const load = () =>
  `load average ${loadavg()
    .map((v) => v.toFixed(1))
    .join(' ')} on 8 cores`;

function verdict(label, ratio, goal) {
  const met = ratio <= goal;
  console.log(
    `  ${label.padEnd(58)} x${ratio.toFixed(2)}  goal <= ${goal}x  ${met ? 'MET' : 'NOT MET'}`,
  );
}

// --- phases ---

async function startPhase() {
  console.log(
    `\n== start and memory: ${TRIALS} cold starts of each, interleaved, 1 warm-up round discarded`,
  );
  console.log(`   (${load()})`);
  const kinds = ['minimal', 'bare', 'app'];
  const results = { minimal: [], bare: [], app: [] };
  for (let round = 0; round <= TRIALS; round++) {
    const order = kinds.map((_, i) => kinds[(i + round) % kinds.length]);
    for (const kind of order) {
      // A start that does not report within two minutes (an overloaded machine) is tried again.
      for (let attempt = 1; ; attempt++) {
        const run = await launch(HOSTS[kind]);
        try {
          const [{ times }] = await run.waitFor('start', 120000);
          const pss = await steadyPss(run.child.pid);
          if (round > 0) {
            results[kind].push({
              command: times.command - run.started,
              paint: times.paint - run.started,
              pss,
            });
          }
          break;
        } catch (error) {
          if (attempt >= 3) throw error;
          console.log(`   (${error.message}; started again)`);
        } finally {
          await run.stop();
        }
      }
    }
  }
  console.log(`   (${load()})`);
  console.log(`  ${''.padEnd(36)}${'median'.padStart(9)}${'min'.padStart(9)}${'max'.padStart(9)}`);
  const row = (kind, key, unit) => {
    const values = results[kind].map((r) => r[key]);
    const cells = [median(values), Math.min(...values), Math.max(...values)];
    console.log(
      `  ${`${HOSTS[kind].label}`.padEnd(36)}${cells.map((v) => fmt(v, key === 'pss' ? 1 : 0).padStart(9)).join('')} ${unit}`,
    );
  };
  for (const [key, title, unit] of [
    ['command', "launch to the page's first command answered", 'ms'],
    ['paint', 'launch to first contentful paint', 'ms'],
    ['pss', 'PSS of all processes, steady', 'MiB'],
  ]) {
    console.log(` ${title}`);
    for (const kind of kinds) row(kind, key, unit);
  }
  const ratio = (a, b, key) =>
    median(results[a].map((r) => r[key])) / median(results[b].map((r) => r[key]));
  console.log(' shell overhead (app / bare window with the same page)');
  verdict("start to the page's first command", ratio('app', 'bare', 'command'), 1.1);
  console.log(
    `  ${'first contentful paint (no goal)'.padEnd(58)} x${ratio('app', 'bare', 'paint').toFixed(2)}`,
  );
  verdict('PSS', ratio('app', 'bare', 'pss'), 1.05);
  console.log(' whole app (app / bare window with the minimal page)');
  verdict("start to the page's first command", ratio('app', 'minimal', 'command'), 1.3);
  console.log(
    `  ${'first contentful paint (no goal)'.padEnd(58)} x${ratio('app', 'minimal', 'paint').toFixed(2)}`,
  );
  verdict('PSS', ratio('app', 'minimal', 'pss'), 1.15);
}

async function ipcPhase() {
  console.log(
    `\n== page-to-native calls: ${IPC_ROUNDS} rounds of 2,000 awaited calls each, interleaved, timed natively`,
  );
  console.log(`   (${load()})`);
  const samples = {};
  for (let round = 0; round < IPC_ROUNDS; round++) {
    const order = round % 2 ? ['app', 'bare'] : ['bare', 'app'];
    for (const kind of order) {
      const run = await launch(HOSTS[kind], { QUORVEL_BENCH_IPC: '1' });
      try {
        const expected = 2;
        for (const line of await run.waitFor('ipc', 120000, expected)) {
          (samples[line.name] ??= []).push(...line.us);
        }
      } finally {
        await run.stop();
      }
    }
  }
  console.log(`   (${load()})`);
  const names = [
    ['raw', 'raw script-message round trip'],
    ['bare_noop', 'internals object, bare handler (page side)'],
    ['bench_noop', 'our bridge, a command that does nothing'],
    ['get_always_on_top_state', 'our bridge, get_always_on_top_state'],
  ];
  console.log(`  ${''.padEnd(44)}${'p50 us'.padStart(9)}${'p99 us'.padStart(9)}`);
  for (const [name, label] of names) {
    const values = samples[name];
    console.log(
      `  ${label.padEnd(44)}${fmt(quantile(values, 0.5)).padStart(9)}${fmt(quantile(values, 0.99)).padStart(9)}`,
    );
  }
  const raw = quantile(samples.raw, 0.5);
  verdict(
    'bridge p50 / raw p50, command that does nothing',
    quantile(samples.bench_noop, 0.5) / raw,
    1.2,
  );
  verdict(
    'bridge p50 / raw p50, get_always_on_top_state',
    quantile(samples.get_always_on_top_state, 0.5) / raw,
    1.2,
  );
}

async function logicPhase() {
  console.log(
    '\n== page logic in JavaScriptCore (bare WebKitGTK window) beside V8 (Node), ms per run',
  );
  console.log(
    '   fastest run (least disturbed by the load) and median; goals judged on the fastest',
  );
  console.log(`   (${load()})`);
  const run = await launch({
    binary: 'bench_shell_bare_window',
    args: ['--page', pageLogicDir],
    label: 'page logic',
  });
  let jsc;
  try {
    [{ results: jsc }] = await run.waitFor('results', 600000);
  } finally {
    await run.stop();
  }
  runInThisContext(readFileSync(join(pageLogicDir, 'bundle.js'), 'utf8'));
  const v8 = globalThis.pageLogic.runPageLogic();
  console.log(`   (${load()})`);
  console.log(
    `  ${''.padEnd(66)} ${'JSC fastest'.padStart(11)} ${'median'.padStart(8)} ${'V8 fastest'.padStart(11)} ${'median'.padStart(8)}`,
  );
  let group = '';
  for (let i = 0; i < jsc.length; i++) {
    if (jsc[i].group !== group) console.log(` ${(group = jsc[i].group)}`);
    const goal = jsc[i].goalMs;
    const judged =
      goal === null ? '' : `  goal <= ${goal} ms  ${jsc[i].minMs <= goal ? 'MET' : 'NOT MET'}`;
    const cells = [jsc[i].minMs, jsc[i].medianMs, v8[i].minMs, v8[i].medianMs].map((v, j) =>
      fmt(v, 1).padStart(j % 2 ? 8 : 11),
    );
    console.log(`  ${jsc[i].name.padEnd(66)} ${cells.join(' ')}${judged}`);
  }
}

/** CPU seconds before the idle window opens: start-up, counted apart from the idle figure. */
const START_SECONDS = 10;

async function idlePhase() {
  const kinds = ['app', 'bare', 'minimal'];
  console.log(
    `\n== start-up and idle: ${IDLE_TRIALS} runs of ${IDLE_SECONDS} s, app and both bare windows side by side`,
  );
  console.log(`   (${load()})`);
  const figures = { app: [], bare: [], minimal: [] };
  for (let trial = 0; trial < IDLE_TRIALS; trial++) {
    const runs = {};
    for (const kind of kinds) runs[kind] = await launch(HOSTS[kind]);
    try {
      await Promise.all(Object.values(runs).map((r) => r.waitFor('start', 120000)));
      // Each side's start-up counts from its own launch.
      const early = {};
      const steady = {};
      await Promise.all(
        kinds.map(async (kind) => {
          await sleep(START_SECONDS * 1000 - (Date.now() - runs[kind].started));
          early[kind] = treeCpu(runs[kind].child.pid).seconds;
          steady[kind] = treePssMiB(runs[kind].child.pid);
        }),
      );
      await Promise.all(
        kinds.map(async (kind) => {
          await sleep(IDLE_SECONDS * 1000 - (Date.now() - runs[kind].started));
          const cpu = treeCpu(runs[kind].child.pid);
          figures[kind].push({
            early: early[kind],
            idle: cpu.seconds - early[kind],
            cpu,
            steady: steady[kind],
            end: treePssMiB(runs[kind].child.pid),
          });
        }),
      );
    } finally {
      await Promise.all(Object.values(runs).map((r) => r.stop()));
    }
  }
  console.log(`   (${load()})`);
  for (const kind of kinds) {
    const f = figures[kind];
    console.log(` ${HOSTS[kind].label}`);
    console.log(
      `  CPU in the first ${START_SECONDS} s: ${f.map((x) => fmt(x.early, 2)).join(', ')} s; from ${START_SECONDS} s to ${IDLE_SECONDS} s: ${f.map((x) => fmt(x.idle, 2)).join(', ')} s`,
    );
    const busiest = [...f[0].cpu.threads].sort((a, b) => b[1] - a[1]).slice(0, 4);
    console.log(
      `  busiest threads: ${busiest.map(([name, s]) => `${name} ${fmt(s, 2)} s`).join('; ')}`,
    );
    console.log(
      `  PSS at ${START_SECONDS} s ${f.map((x) => fmt(x.steady)).join(', ')} MiB, at ${IDLE_SECONDS} s ${f.map((x) => fmt(x.end)).join(', ')} MiB`,
    );
  }
  const cpu = (kind, key) => median(figures[kind].map((x) => x[key]));
  const span = `${START_SECONDS} s to ${IDLE_SECONDS} s`;
  console.log(' whole app (app / bare window with the minimal page)');
  verdict(`CPU in the first ${START_SECONDS} s`, cpu('app', 'early') / cpu('minimal', 'early'), 2);
  verdict(`CPU from ${span}`, cpu('app', 'idle') / cpu('minimal', 'idle'), 1.3);
  console.log(' shell overhead (app / bare window with the same page)');
  verdict(`CPU from ${span}`, cpu('app', 'idle') / cpu('bare', 'idle'), 1.3);
  const growth = Math.max(...figures.app.map((x) => x.end / x.steady));
  verdict(`app PSS growth from ${span} (goal: none, within 1%)`, growth, 1.01);
}

const phases = { start: startPhase, ipc: ipcPhase, logic: logicPhase, idle: idlePhase };
for (const name of PHASES) await phases[name]();
