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

// Upward imports still to be turned around: the task and scribble stores reach the sync layer
// directly. Each is listed exactly, so no other upward import passes.
export const PENDING_UPWARD_IMPORTS = [
  'scribble/scribbleService.ts -> sync/remoteSync',
  'scribble/scribbleService.ts -> sync/syncErrors',
  'scribble/scribbleService.ts -> sync/supabaseScribbleAdapter',
  'scribble/scribbleService.ts -> sync/scribbleSyncQueue',
  'scribble/scribbleStore.ts -> sync/auth',
  'tasks/taskService.ts -> sync/remoteSync',
  'tasks/taskService.ts -> sync/supabaseTaskAdapter',
  'tasks/taskService.ts -> sync/taskSyncQueue',
  'tasks/taskService.ts -> sync/scribbleSyncQueue',
  'tasks/taskStore.ts -> sync/auth',
  'tasks/taskStore.ts -> sync/remoteSync',
  'tasks/taskStore.ts -> sync/realtimeDebug',
  'tasks/taskStore.ts -> sync/supabaseTaskAdapter',
];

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
          pending: PENDING_UPWARD_IMPORTS,
        },
      ],
    },
  },
];
