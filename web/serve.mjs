// A small static server for the browser build, on 127.0.0.1 only, that
// serves the site as a real host should:
// - the pre-compressed copy the build made (`file.br`, `file.gz`) when the
//   browser accepts it, with Content-Encoding and `Vary: Accept-Encoding`;
// - the right types (WebAssembly, the manifest, the sounds);
// - caching by what the file is: a request naming the build (`?v=...`, as
//   the loader makes them) may be kept for a year, unchanged; the page, the
//   loader, the service worker and the manifest are checked every time
//   (no-cache, answered 304 when unchanged by their ETag);
// - nothing from outside the folder.
//
// As a program: node web/serve.mjs [FOLDER] [PORT]  (prints the address)
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.ogg': 'audio/ogg', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};
const kForever = 'public, max-age=31536000, immutable';

// Which stored copy to send: brotli, then gzip, then the file itself,
// by the browser's Accept-Encoding (a q=0 refuses an encoding).
function encodings(header) {
  const accepted = new Map();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    accepted.set(name, q ? Number(q.slice(2)) : 1);
  }
  const ok = (name) => (accepted.has(name) ? accepted.get(name) > 0 : (accepted.get('*') || 0) > 0);
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => ok(name));
}

// Resolves to the listening server; its address() gives the port.
// `only` limits the encodings sent (['gzip']: as a host without brotli).
export function serve(folder, port = 0, { only = null } = {}) {
  const root = path.resolve(folder);
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let url, relative;
    try {
      url = new URL(request.url, 'http://127.0.0.1');
      relative = decodeURIComponent(url.pathname).replace(/^\/+/, '');
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = path.resolve(root, relative || 'index.html');
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      let sent = file, encoding = null;
      for (const [name, ending] of encodings(request.headers['accept-encoding'])) {
        if (only && !only.includes(name)) continue;
        try {
          if ((await stat(file + ending)).isFile()) {
            sent = file + ending;
            encoding = name;
            break;
          }
        } catch { /* not made for this file */ }
      }
      const body = await readFile(sent);
      const etag = `"${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}${encoding ? '-' + encoding : ''}"`;
      const headers = {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': url.searchParams.has('v') ? kForever : 'no-cache',
        'ETag': etag,
        'Last-Modified': info.mtime.toUTCString(),
        'Vary': 'Accept-Encoding',
        'X-Content-Type-Options': 'nosniff',
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      if (request.headers['if-none-match'] === etag) {
        response.writeHead(304, headers).end();
        return;
      }
      headers['Content-Length'] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'web', 'site');
  const port = Number(process.argv[3] || 8080);
  try {
    const server = await serve(folder, port);
    console.log(`brimlet: serving ${path.resolve(folder)} at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
  } catch (e) {
    console.error(`brimlet: cannot serve on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  }
}
