// @vitest-environment node
// The page-logic cases in V8. scripts/bench also runs them in JavaScriptCore, the app's own
// engine (bench/frontend/jsc), where the frame goals are judged.
// Run: npx vitest bench --run bench/frontend
import { bench, describe } from 'vitest';
import { pageLogicCases } from './pageLogicCases';

const groups = new Map<string, ReturnType<typeof pageLogicCases>>();
for (const entry of pageLogicCases()) {
  groups.set(entry.group, [...(groups.get(entry.group) ?? []), entry]);
}
for (const [group, cases] of groups) {
  describe(group, () => {
    for (const entry of cases) bench(entry.name, entry.run);
  });
}
