// @ts-check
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

/**
 * What the scribble store keeps for a workspace of one page ("inbox") holding `text`: the
 * "scribble.json" value, as the local storage entry of a plain browser and as the app's file.
 * @param {string} text
 * @returns {string}
 */
export function scribbleStoreEntry(text) {
  const now = '2026-03-01T09:00:00.000Z';
  const workspace = {
    version: 1,
    activePageId: 'inbox',
    pages: [
      {
        id: 'inbox',
        title: 'Inbox',
        document: {
          version: 2,
          lines: text.split('\n').map((line, i) => ({ id: `l${i}`, text: line, ink: null })),
        },
        createdAt: now,
        updatedAt: now,
      },
    ],
  };
  return JSON.stringify({ content: JSON.stringify(workspace), updated_at: now });
}
