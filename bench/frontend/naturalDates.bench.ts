// @vitest-environment node
// Date-phrase marking over a long scribble note: the markdown view runs
// findNaturalDates on every line it draws, so a full re-render of a
// 5,000-line note must leave most of a 16 ms frame for the rest.
// Run: npx vitest bench --run bench/frontend
import { bench, describe } from 'vitest';
import { findNaturalDates } from '../../frontend/tasks/naturalDates';

const LINE_COUNT = 5_000;
const NOW = new Date(2026, 2, 4, 14, 0);

// Lines with date phrases, times, numbers and tables: a worst case where
// nearly every line holds something to read.
const DENSE = [
  'Call dentist tomorrow at 2pm about the crown',
  '- [ ] Ship the release notes by fri #forest',
  '| Ana | Draft spec review | 5/3 |',
  'Pay rent March 3rd, 2026 and renew parking 2026-04-01',
  '  * groceries: milk, eggs, bread, 2.5/10 rating for the old store',
  'Standup weekdays at 9am in room 4B',
  'Think about whether 13pm or 3 amazing ideas are worth it',
  'Follow up in 2 days, then again next week if no answer',
  'Wrap up eod; lunch review after lunch; party tonight',
  '> quote: in 90 min we land, next wed we rest',
  'Score (8/10): great',
];

// Mostly prose, headings and lists, with a date phrase on about one line in eight.
const TYPICAL = [
  '# Weekly review',
  'Meeting notes: discussed roadmap, budget and hiring plan for the quarter',
  'Long paragraph line without any date phrase at all, just words and more words to read through.',
  '- keep the onboarding copy short and friendly',
  '- ask design about the empty states',
  '',
  'Call dentist tomorrow at 2pm about the crown',
  'The new parser handles most phrases people type into the composer.',
];

function makeNote(shapes: readonly string[], lines: number): string[] {
  let seed = 7;
  const out: string[] = [];
  for (let i = 0; i < lines; i++) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    out.push(shapes[(seed >>> 16) % shapes.length]);
  }
  return out;
}

const notes = {
  dense: makeNote(DENSE, LINE_COUNT),
  typical: makeNote(TYPICAL, LINE_COUNT),
};

for (const [kind, lines] of Object.entries(notes)) {
  const text = lines.join('\n');
  describe(`findNaturalDates over a ${LINE_COUNT}-line ${kind} note`, () => {
    bench('line by line (as the markdown view draws)', () => {
      for (const line of lines) findNaturalDates(line, NOW);
    });

    bench('whole note in one call', () => {
      findNaturalDates(text, NOW);
    });
  });
}
