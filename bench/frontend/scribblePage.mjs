// The scribble page both page benchmarks type into and parse: headings, prose with inline marks,
// ink tags and dates, lists, tables, code.
const PAGE_PATTERN = [
  '## Week {n} plan',
  'Call the **supplier** about *invoice* {n} before friday #ember',
  'Notes from the ==standup==, nothing urgent, see `ticket-{n}`',
  '',
  '- draft the report tomorrow at 3pm',
  '- review {n} pull requests #forest',
  '1. book flights for jan 5',
  '',
  'name | owner | due',
  '--- | :---: | ---:',
  'item {n} | ann | next week',
  'item {n}b | bob | in 2 days',
  '',
  'task  owner  state',
  'wash  me  open',
  '',
  '```ts',
  'const x = {n} * 2; // not markdown **here**',
  '```',
  'A plain paragraph line without any hint words at all, just text.',
  '',
];

/**
 * The first `count` lines of the repeated pattern, joined.
 * @param {number} count
 * @returns {string}
 */
export function scribblePage(count) {
  /** @type {string[]} */
  const out = [];
  for (let n = 0; out.length < count; n += 1) {
    for (const line of PAGE_PATTERN) out.push(line.replaceAll('{n}', String(n)));
  }
  return out.slice(0, count).join('\n');
}
