import { sveltekit } from '@sveltejs/kit/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [sveltekit(), svelteTesting()],
  test: {
    include: ['frontend/**/*.test.ts'],
    environment: 'jsdom',
    setupFiles: ['frontend/shell/testing/vitestSetup.ts'],
  },
});
