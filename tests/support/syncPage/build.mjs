// @ts-check
// Builds the sync modules page against a running stand-in into a fresh folder.
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

export async function buildSyncPage(standIn) {
  const out = await mkdtemp(join(tmpdir(), 'quorvel-sync-page-'));
  process.env.QUORVEL_SYNC_PAGE_SUPABASE_URL = standIn.url;
  process.env.QUORVEL_SYNC_PAGE_SUPABASE_ANON_KEY = standIn.anonKey;
  process.env.QUORVEL_SYNC_PAGE_OUT = out;
  await build({ configFile: fileURLToPath(new URL('./vite.config.mjs', import.meta.url)) });
  return out;
}
