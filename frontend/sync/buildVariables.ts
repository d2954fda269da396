// Values fixed into the page when it is built (vite.config.ts reads them from the build's
// environment). The normal build sets none, so the page runs without the hosted backend.

export type BuildVariableName =
  | 'SUPABASE_URL'
  | 'SUPABASE_ANON_KEY'
  | 'SUPABASE_EMAIL_REDIRECT'
  | 'QUORVEL_DEEP_LINK_SCHEME'
  | 'QUORVEL_GLASS_THEME';

declare const __QUORVEL_BUILD_ENV__: Partial<Record<BuildVariableName, string>> | undefined;

const built: Partial<Record<BuildVariableName, string>> =
  typeof __QUORVEL_BUILD_ENV__ === 'object' && __QUORVEL_BUILD_ENV__ ? __QUORVEL_BUILD_ENV__ : {};

/** The values in use; tests replace them to stand for a configured build. */
export const buildVariables: Partial<Record<BuildVariableName, string>> = { ...built };

/** The value as built, unchanged; a blank text counts as unset. */
export function readBuildVariable(name: BuildVariableName): string | undefined {
  const value = buildVariables[name];
  return typeof value === 'string' && value.trim() !== '' ? value : undefined;
}
