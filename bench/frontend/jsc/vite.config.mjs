// @ts-check
// Bundles the page-logic runner into one classic script (global `pageLogic`) that both a
// bare WebKitGTK window and Node can run. OUT names the output folder.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

const root = resolve(import.meta.dirname, '../../..');
const folder = (name) => resolve(root, 'frontend', name);

export default defineConfig({
  root,
  publicDir: false,
  logLevel: 'warn',
  resolve: {
    alias: {
      $shell: folder('shell'),
      $tasks: folder('tasks'),
      $ink: folder('ink'),
      $scribble: folder('scribble'),
    },
  },
  build: {
    outDir: process.env.OUT ?? resolve(root, 'build/bench-page-logic'),
    emptyOutDir: true,
    target: 'es2022',
    lib: {
      entry: resolve(import.meta.dirname, 'runner.ts'),
      formats: ['iife'],
      name: 'pageLogic',
      fileName: () => 'bundle.js',
    },
  },
});
