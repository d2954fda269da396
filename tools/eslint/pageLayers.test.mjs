// @ts-check
// The layer rule on fixtures: it passes imports that run down or stay in a layer and refuses
// every form of import that runs up.
import { describe, it } from 'node:test';
import path from 'node:path';
import { RuleTester } from 'eslint';
import tseslint from 'typescript-eslint';
import svelte from 'eslint-plugin-svelte';
import { pageLayersRule } from './pageLayers.js';

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

const root = path.resolve('frontend');
const options = [
  {
    root: 'frontend',
    layers: ['shell', 'ink', 'tasks', 'scribble', 'sync', ['board', 'settings', 'demo'], 'routes'],
    aliases: { $shell: 'shell', $tasks: 'tasks', $sync: 'sync', $board: 'board' },
  },
];
const at = (/** @type {string} */ file) => path.join(root, file);
const upward = [{ messageId: 'upward' }];

const tester = new RuleTester({
  languageOptions: { parser: tseslint.parser, ecmaVersion: 2022, sourceType: 'module' },
});

tester.run('page-layers', pageLayersRule, {
  valid: [
    {
      filename: at('tasks/taskStore.ts'),
      code: "import { showToast } from '$shell/toast';",
      options,
    },
    { filename: at('tasks/a.ts'), code: "import { b } from './b';", options },
    {
      filename: at('sync/auth.ts'),
      code: "import type { ClientTask } from '../tasks/types';",
      options,
    },
    {
      filename: at('board/Board.ts'),
      code: "import { s } from '../settings/settingsStore';",
      options,
    },
    { filename: at('routes/+page.ts'), code: "import '$board/Board.svelte';", options },
    // Outside the listed folders nothing is judged.
    { filename: at('hooks.client.ts'), code: "import '$board/x';", options },
    { filename: at('shell/a.ts'), code: "import { x } from 'svelte/store';", options },
  ],
  invalid: [
    {
      filename: at('shell/a.ts'),
      code: "import { x } from '$tasks/taskStore';",
      options,
      errors: upward,
    },
    {
      filename: at('tasks/a.ts'),
      code: "import type { A } from '../sync/auth';",
      options,
      errors: upward,
    },
    { filename: at('tasks/a.test.ts'), code: "import '$sync/auth';", options, errors: upward },
    {
      filename: at('tasks/a.ts'),
      code: "export { auth } from '$sync/auth';",
      options,
      errors: upward,
    },
    { filename: at('tasks/a.ts'), code: "export * from '$sync/auth';", options, errors: upward },
    { filename: at('tasks/a.ts'), code: "void import('$sync/auth');", options, errors: upward },
    {
      filename: at('sync/a.ts'),
      code: "import B from '$board/Board.svelte';",
      options,
      errors: upward,
    },
  ],
});

const svelteParser = svelte.configs.base.find((entry) => entry.files?.includes('**/*.svelte'))
  ?.languageOptions?.parser;

const svelteTester = new RuleTester({
  languageOptions: { parser: svelteParser, parserOptions: { parser: tseslint.parser } },
});

svelteTester.run('page-layers in a component', pageLayersRule, {
  valid: [
    {
      filename: at('tasks/TaskItem.svelte'),
      code: '<script lang="ts">import { showToast } from \'$shell/toast\';</script>',
      options,
    },
  ],
  invalid: [
    {
      filename: at('tasks/TaskItem.svelte'),
      code: '<script lang="ts">import { auth } from \'$sync/auth\';</script>',
      options,
      errors: upward,
    },
  ],
});
