import { sveltekit } from '@sveltejs/kit/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [sveltekit(), svelteTesting()],
  test: {
    include: ['frontend/**/*.test.ts'],
    environment: 'jsdom',
    setupFiles: ['frontend/shell/testing/vitestSetup.ts'],
    // The build machines are shared: a test that waits on a busy CPU is slow, not wrong.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
