// @ts-check
// Serves the built page the way the shell's asset lookup does: drop one trailing "/", then try
// the path, the path + ".html", the path + "/index.html", and finally "/index.html".
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ttf': 'font/ttf',
  '.woff2': 'font/woff2',
};

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

/** The file that answers a request path, following the lookup order. */
export async function resolveAsset(root, requestPath) {
  let path = decodeURIComponent(requestPath.split('?')[0]);
  if (path.length > 1 && path.endsWith('/')) path = path.slice(0, -1);
  for (const candidate of [path, `${path}.html`, `${path}/index.html`, '/index.html']) {
    const file = normalize(join(root, candidate));
    if (!file.startsWith(root + sep)) continue;
    if (await isFile(file)) return file;
  }
  return null;
}

/** Starts a server on a free loopback port; answers its base URL and a close function. */
export async function startStaticServer(root) {
  const absoluteRoot = normalize(root);
  const server = createServer(async (request, response) => {
    const file = await resolveAsset(absoluteRoot, request.url ?? '/');
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    const body = await readFile(file);
    response.writeHead(200, {
      'content-type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
      'cache-control': 'no-store',
    });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
