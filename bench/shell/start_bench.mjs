// Start-up benchmark of the real app beside the floor (a minimal WebKitGTK window on an almost
// empty page): cold start to first contentful paint and to the first answered command, and
// the PSS summed over the process and every process it started (web, network, ...), one
// second after both happened. Each run gets fresh HOME/XDG folders (cold web data and caches).
//
//   xvfb-run -a dbus-run-session -- node bench/shell/start_bench.mjs [build dir] [runs]
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const buildDir = resolve(process.argv[2] ?? 'build');
const runs = Number(process.argv[3] ?? 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function children() {
  const byParent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!byParent.has(parent)) byParent.set(parent, []);
      byParent.get(parent).push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  return byParent;
}

function processTree(pid) {
  const byParent = children();
  const all = [pid];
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

async function untilReport(read, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const found = read();
    if (found) return found;
    await sleep(10);
  }
  throw new Error('no start-up report');
}

async function measure(kind) {
  const home = mkdtempSync(join(tmpdir(), `quorvel-bench-${kind}-`));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    QUORVEL_DISABLE_UPDATER: '1',
  };
  const binary = join(
    buildDir,
    'bench',
    kind === 'app' ? 'bench_shell_app_start' : 'bench_shell_floor_window',
  );
  const started = Date.now();
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let stdout = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  const log = join(home, 'data', 'app.quorvel.desktop', 'events.log');
  try {
    const times = await untilReport(() => {
      if (kind === 'floor') {
        const line = stdout.split('\n').find((l) => l.startsWith('{'));
        return line ? JSON.parse(line) : null;
      }
      if (!existsSync(log)) return null;
      const line = readFileSync(log, 'utf8')
        .split('\n')
        .find((l) => l.includes('start-probe '));
      return line ? JSON.parse(line.slice(line.indexOf('start-probe ') + 12)) : null;
    }, 20000);
    await sleep(1000);
    const tree = processTree(child.pid);
    const pss = tree.map(pssKiB);
    return {
      paint: times.paint - started,
      command: times.command - started,
      pssMiB: pss.reduce((a, b) => a + b, 0) / 1024,
      uiMiB: pss[0] / 1024,
      processes: tree.length,
    };
  } finally {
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
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const results = { floor: [], app: [] };
for (let i = 0; i < runs; i++) {
  for (const kind of ['floor', 'app']) results[kind].push(await measure(kind));
}

const row = (label, key, unit, digits) => {
  const floor = median(results.floor.map((r) => r[key]));
  const app = median(results.app.map((r) => r[key]));
  console.log(
    `${label.padEnd(34)} ${app.toFixed(digits).padStart(9)} ${floor.toFixed(digits).padStart(9)} ${unit.padEnd(4)} x${(app / floor).toFixed(2)}`,
  );
};
console.log(`median of ${runs} cold starts          app     floor      app/floor`);
row('start to first contentful paint', 'paint', 'ms', 0);
row('start to first answered command', 'command', 'ms', 0);
row('PSS, process + its children', 'pssMiB', 'MiB', 1);
row('PSS, UI process alone', 'uiMiB', 'MiB', 1);
row('processes', 'processes', '', 0);
