// @vitest-environment node
// Date-phrase marking over a long scribble note: the markdown view runs
// findNaturalDates on every line it draws, so a full re-render of a
// 5,000-line note must leave most of a 16 ms frame for the rest.
// Run: npx vitest bench --run bench/frontend
import { bench, describe } from 'vitest';
import { findNaturalDates } from '../../frontend/tasks/naturalDates';

const LINE_COUNT = 5_000;
const NOW = new Date(2026, 2, 4, 14, 0);

// A mix of what notes hold: prose, list items, tasks with dates, tables, numbers.
const SHAPES = [
  'Call dentist tomorrow at 2pm about the crown',
  '- [ ] Ship the release notes by fri #forest',
  'Meeting notes: discussed roadmap, budget and hiring plan for Q3',
  '| Owner | Task | Due |',
  '| Ana | Draft spec review | 5/3 |',
  'Pay rent March 3rd, 2026 and renew parking 2026-04-01',
  '  * groceries: milk, eggs, bread, 2.5/10 rating for the old store',
  'Standup weekdays at 9am in room 4B',
  'Think about whether 13pm or 3 amazing ideas are worth it',
  '# Weekly review',
  'Follow up in 2 days, then again next week if no answer',
  'Long paragraph line without any date phrase at all, just words and more words to read through.',
  'Wrap up eod; lunch review after lunch; party tonight',
  '> quote: in 90 min we land, next wed we rest',
  'Score (8/10): great',
  '',
];

function makeNote(lines: number): string[] {
  let seed = 7;
  const out: string[] = [];
  for (let i = 0; i < lines; i++) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    out.push(SHAPES[seed % SHAPES.length]);
  }
  return out;
}

const lines = makeNote(LINE_COUNT);
const note = lines.join('\n');

describe(`findNaturalDates over a ${LINE_COUNT}-line note`, () => {
  bench('line by line (as the markdown view draws)', () => {
    for (const line of lines) findNaturalDates(line, NOW);
  });

  bench('whole note in one call', () => {
    findNaturalDates(note, NOW);
  });
});
