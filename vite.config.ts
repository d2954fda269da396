import { sveltekit } from '@sveltejs/kit/vite';
import { svelteTesting } from '@testing-library/svelte/vite';
import { defineConfig } from 'vitest/config';

// Build-time values of the page; each counts only when it is a non-blank text.
const BUILD_VARIABLES = [
  'SUPABASE_URL',
  'SUPABASE_ANON_KEY',
  'SUPABASE_EMAIL_REDIRECT',
  'QUORVEL_DEEP_LINK_SCHEME',
  'QUORVEL_GLASS_THEME',
] as const;

const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } })
  .process.env;

function buildEnvironment(): Record<string, string> {
  const values: Record<string, string> = {};
  // Unit tests run as the normal build does: without the hosted backend.
  if (env.VITEST) return values;
  for (const name of BUILD_VARIABLES) {
    const value = env[name];
    if (typeof value === 'string' && value.trim() !== '') values[name] = value;
  }
  return values;
}

/** The developer build switch (CMake's QUORVEL_DEVELOPER_BUILD); unit tests run as a release. */
function developerBuild(): boolean {
  if (env.VITEST) return false;
  return ['on', '1', 'true', 'yes'].includes((env.QUORVEL_DEVELOPER_BUILD ?? '').toLowerCase());
}

export default defineConfig({
  plugins: [sveltekit(), svelteTesting()],
  define: {
    __QUORVEL_BUILD_ENV__: JSON.stringify(buildEnvironment()),
    __QUORVEL_DEVELOPER_BUILD__: JSON.stringify(developerBuild()),
  },
  test: {
    include: ['frontend/**/*.test.ts'],
    environment: 'jsdom',
    setupFiles: ['frontend/shell/testing/vitestSetup.ts'],
    // The build machines are shared: a test that waits on a busy CPU is slow, not wrong.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
