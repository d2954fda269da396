// Times every page-logic case the same way in any engine: a few warm-up runs, then runs
// until a second has passed (at least 5), each timed alone; answers the fastest run, the
// median and the mean. On a machine shared with other work the fastest run is the one least
// disturbed; WebKit rounds performance.now() to 1 ms.
import { pageLogicCases } from '../pageLogicCases';

export interface CaseResult {
  group: string;
  name: string;
  goalMs: number | null;
  runs: number;
  minMs: number;
  medianMs: number;
  meanMs: number;
}

const WARMUP_RUNS = 3;
const MIN_RUNS = 5;
const BUDGET_MS = 1000;

export function runPageLogic(): CaseResult[] {
  const results: CaseResult[] = [];
  for (const entry of pageLogicCases()) {
    for (let i = 0; i < WARMUP_RUNS; i++) entry.run();
    const times: number[] = [];
    const started = performance.now();
    while (times.length < MIN_RUNS || performance.now() - started < BUDGET_MS) {
      const t0 = performance.now();
      entry.run();
      times.push(performance.now() - t0);
    }
    const total = performance.now() - started;
    times.sort((a, b) => a - b);
    results.push({
      group: entry.group,
      name: entry.name,
      goalMs: entry.goalMs ?? null,
      runs: times.length,
      minMs: times[0],
      medianMs: times[Math.floor(times.length / 2)],
      meanMs: total / times.length,
    });
  }
  return results;
}
