// @ts-check
// Builds the sync modules page (tests and benchmarks): the page's sync modules against a stand-in address given in
// the environment (QUORVEL_SYNC_PAGE_SUPABASE_URL, QUORVEL_SYNC_PAGE_SUPABASE_ANON_KEY).
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const root = fileURLToPath(new URL('../../..', import.meta.url));
const env = process.env;

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  logLevel: 'warn',
  resolve: {
    alias: {
      $shell: `${root}frontend/shell`,
      $tasks: `${root}frontend/tasks`,
      $ink: `${root}frontend/ink`,
      $scribble: `${root}frontend/scribble`,
      $sync: `${root}frontend/sync`,
      $settings: `${root}frontend/settings`,
    },
  },
  define: {
    __QUORVEL_BUILD_ENV__: JSON.stringify({
      SUPABASE_URL: env.QUORVEL_SYNC_PAGE_SUPABASE_URL ?? '',
      SUPABASE_ANON_KEY: env.QUORVEL_SYNC_PAGE_SUPABASE_ANON_KEY ?? '',
    }),
  },
  build: { outDir: env.QUORVEL_SYNC_PAGE_OUT ?? `${root}build/sync-page`, emptyOutDir: true },
});
