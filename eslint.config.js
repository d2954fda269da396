// The page's layer order, kept by one rule (tools/eslint/pageLayers.js). The TypeScript and
// Svelte parsers only let ESLint read the sources; no style rules are switched on here, prettier
// owns the layout and svelte-check the types.
import tseslint from 'typescript-eslint';
import svelte from 'eslint-plugin-svelte';
import quorvel from './tools/eslint/pageLayers.js';

/** Lowest first; a module imports only from its own layer or a lower one. */
export const PAGE_LAYERS = [
  'shell',
  'ink',
  'tasks',
  'scribble',
  'sync',
  ['board', 'settings', 'demo'],
  'routes',
];

export const PAGE_ALIASES = {
  $shell: 'shell',
  $ink: 'ink',
  $tasks: 'tasks',
  $scribble: 'scribble',
  $sync: 'sync',
  $board: 'board',
  $settings: 'settings',
  $demo: 'demo',
};

export default [
  { ignores: ['build/**', 'build-*/**', 'node_modules/**', 'frontend/static/**'] },
  { files: ['**/*.ts'], languageOptions: { parser: tseslint.parser } },
  ...svelte.configs.base,
  {
    files: ['**/*.svelte', '**/*.svelte.ts'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    files: ['frontend/**/*.{ts,svelte,js}'],
    plugins: { quorvel },
    rules: {
      'quorvel/page-layers': [
        'error',
        {
          root: 'frontend',
          layers: PAGE_LAYERS,
          aliases: PAGE_ALIASES,
        },
      ],
    },
  },
];
