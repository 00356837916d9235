// The page's static server, for the tests, the measurements and `scripts/web --serve`:
//
//   node tests/web/serve.mjs FOLDER [--port N] [--extra /PREFIX=FOLDER]... [--log]
//
// Serves FOLDER on 127.0.0.1 (port N, 0 for any free one; 8000 unless told) and prints
// `serving http://127.0.0.1:PORT/` once it listens. Each --extra serves another folder under a prefix of the URL
// (a test puts its script beside the page with `--extra /tests=tests/web/scripts`). Files go out with their MIME
// type (.wasm as application/wasm, which the browser's streaming compile insists on), gzip-compressed when the
// request accepts it (each file compressed once, kept until it changes), and nothing else: no directory listings
// (a folder's URL serves its index.html or nothing), 404 for any path outside the folders, by `..` or by a
// symbolic link that leads out. --log writes a line per response on standard error.
//
// Imported, it gives startServer(), whose `responses` list says what each response sent (its body's bytes as they
// went on the wire), for the measurements.

import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

const gzip = promisify(zlib.gzip);

export const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.htm': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.map': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.woff2': 'font/woff2',
  '.ogg': 'audio/ogg',
  '.wav': 'audio/wav',
};

// Kinds whose bytes are compressed already: gzip would only cost time.
const ALREADY_COMPRESSED = new Set(['.png', '.jpg', '.jpeg', '.ico', '.woff2', '.ogg']);

export function mimeType(file) {
  return MIME_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

// Whether an Accept-Encoding header takes gzip (not refused with q=0).
export function acceptsGzip(header) {
  if (!header) return false;
  for (const part of String(header).split(',')) {
    const [coding, ...params] = part.trim().split(';').map((s) => s.trim());
    if (coding !== 'gzip' && coding !== '*') continue;
    const q = params.find((p) => p.startsWith('q='));
    if (!q || Number(q.slice(2)) > 0) return true;
  }
  return false;
}

// The mounts, longest prefix first: [{prefix: '/tests', dir: '/abs/real/path'}, ..., {prefix: '', dir: root}].
async function resolveMounts(root, extras) {
  const mounts = [];
  for (const { prefix, dir } of [...extras, { prefix: '', dir: root }]) {
    const clean = prefix.replace(/\/+$/, '');
    if (clean !== '' && !/^\/[^/]/.test(clean)) throw new Error(`an extra folder's prefix must start with /: ${prefix}`);
    const real = await fsp.realpath(dir);
    if (!(await fsp.stat(real)).isDirectory()) throw new Error(`not a folder: ${dir}`);
    mounts.push({ prefix: clean, dir: real });
  }
  return mounts.sort((a, b) => b.prefix.length - a.prefix.length);
}

// The file a URL's path names, or null: within its mount's folder once every symbolic link is followed.
async function fileFor(mounts, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (!decoded.startsWith('/') || decoded.includes('\0') || decoded.includes('\\')) return null;
  const segments = decoded.split('/');
  if (segments.some((s) => s === '..' || s === '.')) return null;
  const mount = mounts.find((m) => m.prefix === '' || decoded === m.prefix || decoded.startsWith(m.prefix + '/'));
  if (!mount) return null;
  const rest = decoded.slice(mount.prefix.length).replace(/^\/+/, '');
  let real;
  try {
    real = await fsp.realpath(path.join(mount.dir, rest));
  } catch {
    return null;
  }
  const inside = (p) => {
    const rel = path.relative(mount.dir, p);
    return rel === '' || (!rel.startsWith('..') && !path.isAbsolute(rel));
  };
  if (!inside(real)) return null;
  let stat = await fsp.stat(real);
  if (stat.isDirectory()) {
    // A folder serves its page, never a listing; the page must be inside too.
    try {
      real = await fsp.realpath(path.join(real, 'index.html'));
      stat = await fsp.stat(real);
    } catch {
      return null;
    }
    if (!inside(real)) return null;
  }
  if (!stat.isFile()) return null;
  return { file: real, stat };
}

export async function startServer({ root, port = 0, extras = [], log = false } = {}) {
  const mounts = await resolveMounts(root, extras);
  // file -> {key, gz: Promise<Buffer>}: compressed once for each version of the file.
  const gzCache = new Map();
  const responses = [];

  const compressed = (file, stat, body) => {
    const key = `${stat.mtimeMs}:${stat.size}`;
    let entry = gzCache.get(file);
    if (!entry || entry.key !== key) {
      entry = { key, gz: gzip(body, { level: 9 }) };
      gzCache.set(file, entry);
      // A compression that failed is not kept: the next request tries again.
      const kept = entry;
      entry.gz.catch(() => gzCache.get(file) === kept && gzCache.delete(file));
    }
    return entry.gz;
  };

  const server = http.createServer(async (req, res) => {
    const started = performance.now();
    const record = (status, bytes, encoding) => {
      const entry = { url: req.url, status, bytes, encoding, start: started, end: performance.now() };
      responses.push(entry);
      if (log) process.stderr.write(`${status} ${req.method} ${req.url} ${bytes} ${encoding}\n`);
    };
    const refuse = (status, text) => {
      const body = Buffer.from(text + '\n');
      res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length });
      res.end(req.method === 'HEAD' ? undefined : body);
      record(status, req.method === 'HEAD' ? 0 : body.length, 'identity');
    };
    try {
      if (req.method !== 'GET' && req.method !== 'HEAD') {
        res.setHeader('Allow', 'GET, HEAD');
        return refuse(405, 'method not allowed');
      }
      const urlPath = (req.url ?? '/').split('?')[0].split('#')[0];
      const found = await fileFor(mounts, urlPath);
      if (!found) return refuse(404, 'not found');
      const raw = await fsp.readFile(found.file);
      const ext = path.extname(found.file).toLowerCase();
      // Compressed when the browser takes it and it is smaller so (a file of a few bytes grows).
      let body = raw;
      let useGzip = false;
      if (!ALREADY_COMPRESSED.has(ext) && acceptsGzip(req.headers['accept-encoding'])) {
        const gz = await compressed(found.file, found.stat, raw);
        if (gz.length < raw.length) [body, useGzip] = [gz, true];
      }
      const headers = {
        'Content-Type': mimeType(found.file),
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
      };
      if (!ALREADY_COMPRESSED.has(ext)) headers.Vary = 'Accept-Encoding';
      if (useGzip) headers['Content-Encoding'] = 'gzip';
      res.writeHead(200, headers);
      const sent = req.method === 'HEAD' ? 0 : body.length;
      res.end(req.method === 'HEAD' ? undefined : body, () => record(200, sent, useGzip ? 'gzip' : 'identity'));
    } catch (err) {
      if (!res.headersSent) refuse(500, 'server error');
      else res.destroy();
      if (log) process.stderr.write(`error serving ${req.url}: ${err.message}\n`);
    }
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const bound = server.address().port;
  return {
    server,
    port: bound,
    url: `http://127.0.0.1:${bound}/`,
    responses,
    close: () =>
      new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections?.();
      }),
  };
}

function usage(out) {
  out.write('usage: node tests/web/serve.mjs FOLDER [--port N] [--extra /PREFIX=FOLDER]... [--log]\n');
}

async function main(argv) {
  let root = null;
  let port = 8000;
  let log = false;
  const extras = [];
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--port') {
      const v = value();
      if (!/^\d+$/.test(v) || Number(v) > 65535) throw new Error(`not a port: ${v}`);
      port = Number(v);
    } else if (a === '--extra') {
      const v = value();
      const eq = v.indexOf('=');
      if (eq <= 0) throw new Error(`--extra needs /PREFIX=FOLDER, not ${v}`);
      extras.push({ prefix: v.slice(0, eq), dir: v.slice(eq + 1) });
    } else if (a === '--log') {
      log = true;
    } else if (a === '-h' || a === '--help') {
      usage(process.stdout);
      return;
    } else if (a.startsWith('-') || root !== null) {
      throw new Error(`unexpected argument: ${a}`);
    } else {
      root = a;
    }
  }
  if (root === null) throw new Error('which folder?');
  const s = await startServer({ root, port, extras, log });
  process.stdout.write(`serving ${s.url}\n`);
  const stop = () => s.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (process.argv[1] && import.meta.url === pathToFileURL(fs.realpathSync(process.argv[1])).href) {
  main(process.argv.slice(2)).catch((err) => {
    process.stderr.write(`serve.mjs: ${err.message}\n`);
    usage(process.stderr);
    process.exit(2);
  });
}
