// @ts-check
// A private PostgreSQL server for one test process: Debian's server binaries, a data folder in
// a fresh temporary folder, a Unix socket there and no TCP port, so parallel runs never meet.
// Run as root, the server runs as "nobody" (PostgreSQL refuses root). It dies with this
// process (parent-death signal), and `stop` removes the folder.
//
//   const server = await startPostgres();
//   server.socketDir, server.connect({ user }), await server.psql(file), await server.stop()
//
// With QUORVEL_PG_TEMPLATE naming a data folder made by `makeTemplate` (a ctest fixture does
// that once per run) the server starts from a copy of it instead of a new initdb.
import { execFile, spawn } from 'node:child_process';
import { existsSync, readdirSync, rmSync } from 'node:fs';
import { chown, cp, mkdtemp, rename, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import pg from 'pg';

const run = promisify(execFile);
const NOBODY = 65534;
const asRoot = process.getuid?.() === 0;

/** The newest installed server's bin folder (Debian keeps them off PATH). */
export function postgresBin() {
  const base = '/usr/lib/postgresql';
  const versions = existsSync(base)
    ? readdirSync(base)
        .filter((name) => existsSync(join(base, name, 'bin', 'postgres')))
        .sort((a, b) => Number(b) - Number(a))
    : [];
  if (versions.length === 0)
    throw new Error('no PostgreSQL server found under /usr/lib/postgresql (install "postgresql")');
  return join(base, versions[0], 'bin');
}

/** setpriv's arguments that run a server program unprivileged and tie it to this process. */
function unprivileged(deathSignal) {
  const args = [];
  if (asRoot) args.push(`--reuid=${NOBODY}`, `--regid=${NOBODY}`, '--clear-groups');
  if (deathSignal) args.push(`--pdeathsig=${deathSignal}`);
  return args;
}

async function ownedFolder(prefix) {
  const dir = await mkdtemp(join(tmpdir(), prefix));
  if (asRoot) await chown(dir, NOBODY, NOBODY);
  return dir;
}

async function initdb(dataDir) {
  await run(
    'setpriv',
    [
      ...unprivileged(null),
      join(postgresBin(), 'initdb'),
      '--pgdata',
      dataDir,
      '--username=postgres',
      '--auth=trust',
      '--encoding=UTF8',
      '--locale=C',
      '--no-sync',
      '--no-instructions',
    ],
    { maxBuffer: 1 << 24 },
  );
}

/** A new data folder at `target`, written beside it and renamed into place whole. */
export async function makeTemplate(target) {
  const scratch = await ownedFolder('quorvel-pg-template-');
  try {
    await initdb(join(scratch, 'data'));
    await rm(target, { recursive: true, force: true });
    await cp(join(scratch, 'data'), `${target}.new`, { recursive: true, preserveTimestamps: true });
    if (asRoot) await run('chown', ['-R', `${NOBODY}:${NOBODY}`, `${target}.new`]);
    await rename(`${target}.new`, target);
  } finally {
    await rm(scratch, { recursive: true, force: true });
  }
}

async function waitUntilReady(socketDir, child, log) {
  const deadline = Date.now() + 60000;
  for (;;) {
    if (child.exitCode !== null || child.signalCode !== null)
      throw new Error(`PostgreSQL did not start:\n${log.join('')}`);
    const client = new pg.Client({ host: socketDir, user: 'postgres', database: 'postgres' });
    try {
      await client.connect();
      await client.end();
      return;
    } catch (error) {
      await client.end().catch(() => {});
      if (Date.now() > deadline)
        throw new Error(`PostgreSQL did not answer: ${error.message}\n${log.join('')}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

export async function startPostgres({ template = process.env.QUORVEL_PG_TEMPLATE } = {}) {
  const dir = await ownedFolder('quorvel-pg-');
  const dataDir = join(dir, 'data');
  try {
    if (template && existsSync(join(template, 'PG_VERSION'))) {
      await cp(template, dataDir, { recursive: true, preserveTimestamps: true });
      if (asRoot) await run('chown', ['-R', `${NOBODY}:${NOBODY}`, dataDir]);
    } else {
      await initdb(dataDir);
    }
  } catch (error) {
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }

  const log = [];
  // SIGINT is the server's fast shutdown: it ends its sessions and stops at once.
  const child = spawn(
    'setpriv',
    [
      ...unprivileged('INT'),
      join(postgresBin(), 'postgres'),
      '-D',
      dataDir,
      '-k',
      dir,
      '-c',
      'listen_addresses=',
      '-c',
      'fsync=off',
      '-c',
      'synchronous_commit=off',
      '-c',
      'full_page_writes=off',
      '-c',
      'max_connections=60',
      '-c',
      'shared_buffers=16MB',
      '-c',
      'TimeZone=UTC',
    ],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const keep = (chunk) => {
    log.push(chunk.toString('utf8'));
    if (log.length > 200) log.shift();
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const onExit = () => {
    child.kill('SIGQUIT');
    rmSync(dir, { recursive: true, force: true });
  };
  process.once('exit', onExit);

  let stopped = null;
  async function stop() {
    stopped ??= (async () => {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGINT');
        await exited;
      }
      await rm(dir, { recursive: true, force: true });
      // Only now: a process that ends while the folder is being removed still removes it.
      process.removeListener('exit', onExit);
    })();
    return stopped;
  }

  try {
    await waitUntilReady(dir, child, log);
  } catch (error) {
    await stop();
    throw error;
  }

  return {
    socketDir: dir,
    log: () => log.join(''),
    /** A connection pool to a database of this server as `user` (trust authentication). */
    pool({ user = 'postgres', database = 'postgres', max = 10 } = {}) {
      const pool = new pg.Pool({ host: dir, user, database, max });
      // An idle connection that the server ends (at stop) is not an error of any query.
      pool.on('error', () => {});
      return pool;
    },
    client({ user = 'postgres', database = 'postgres' } = {}) {
      return new pg.Client({ host: dir, user, database });
    },
    /** Runs a SQL file with psql as a user would, stopping at its first error. */
    async psql(file, { database = 'postgres', user = 'postgres' } = {}) {
      return run(
        join(postgresBin(), 'psql'),
        [
          '--no-psqlrc',
          '--quiet',
          '-v',
          'ON_ERROR_STOP=1',
          '-h',
          dir,
          '-U',
          user,
          '-d',
          database,
          '-f',
          file,
        ],
        { maxBuffer: 1 << 24 },
      );
    },
    stop,
  };
}

// `node tests/support/postgres.mjs template DIR` makes the shared data folder of a test run.
if (import.meta.url === `file://${process.argv[1]}`) {
  const [command, target] = process.argv.slice(2);
  if (command !== 'template' || !target) {
    console.error('usage: node tests/support/postgres.mjs template DIR');
    process.exit(2);
  }
  await makeTemplate(target);
}
