import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';

/** @type {import('@sveltejs/kit').Config} */
const config = {
  preprocess: vitePreprocess(),
  kit: {
    adapter: adapter({
      pages: process.env.QUORVEL_FRONTEND_OUT ?? 'build/frontend',
      assets: process.env.QUORVEL_FRONTEND_OUT ?? 'build/frontend',
      fallback: 'index.html',
      strict: false,
    }),
    outDir: 'build/.svelte-kit',
    files: {
      src: 'frontend',
      routes: 'frontend/routes',
      lib: 'frontend/lib',
      appTemplate: 'frontend/app.html',
      assets: 'frontend/static',
      errorTemplate: 'frontend/error.html',
    },
    alias: {
      $shell: 'frontend/shell',
      $board: 'frontend/board',
      $tasks: 'frontend/tasks',
      $ink: 'frontend/ink',
      $scribble: 'frontend/scribble',
      $sync: 'frontend/sync',
      $settings: 'frontend/settings',
      $demo: 'frontend/demo',
      $board: 'frontend/board',
    },
    version: { name: '0.6.15' },
  },
};

export default config;
