// The page's server: types, compression, and nothing outside its folders.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';
import { spawn } from 'node:child_process';

import { startServer } from './serve.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
let top, siteDir, extraDir, server;

// A raw GET, so that the path goes out as written (fetch would tidy away `..`).
function get(urlPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: urlPath, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.setTimeout(5000, () => req.destroy(new Error('timed out')));
    req.end();
  });
}

before(async () => {
  top = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrin-serve-'));
  siteDir = path.join(top, 'site');
  extraDir = path.join(top, 'scripts');
  fs.mkdirSync(path.join(siteDir, 'sub'), { recursive: true });
  fs.mkdirSync(path.join(siteDir, 'bare'), { recursive: true });
  fs.mkdirSync(extraDir);
  fs.writeFileSync(path.join(siteDir, 'index.html'), '<!doctype html><title>k</title>'.repeat(50));
  fs.writeFileSync(path.join(siteDir, 'kestrin.js'), 'console.log(1);\n'.repeat(400));
  fs.writeFileSync(path.join(siteDir, 'kestrin.wasm'), Buffer.concat([Buffer.from('\0asm\x01\0\0\0'), Buffer.alloc(5000)]));
  fs.writeFileSync(path.join(siteDir, 'kestrin.data'), Buffer.alloc(3000, 7));
  fs.writeFileSync(path.join(siteDir, 'picture.png'), Buffer.from('\x89PNG\r\n\x1a\nnot much of a picture'));
  fs.writeFileSync(path.join(siteDir, 'sub', 'index.html'), 'sub page');
  fs.writeFileSync(path.join(top, 'secret.txt'), 'outside');
  fs.writeFileSync(path.join(extraDir, 'shot.txt'), '1.0 state\n'.repeat(20));
  fs.writeFileSync(path.join(siteDir, 'tiny.txt'), 'k');
  fs.symlinkSync(path.join(top, 'secret.txt'), path.join(siteDir, 'leak.txt'));
  fs.symlinkSync(top, path.join(siteDir, 'up'));
  fs.symlinkSync(path.join(siteDir, 'kestrin.js'), path.join(siteDir, 'alias.js'));
  server = await startServer({ root: siteDir, port: 0, extras: [{ prefix: '/tests', dir: extraDir }] });
});

after(async () => {
  await server?.close();
  fs.rmSync(top, { recursive: true, force: true });
});

test('each kind of file goes out with its type, gzip-compressed when asked and its bytes unchanged', async () => {
  const cases = [
    ['/kestrin.wasm', 'application/wasm', true],
    ['/kestrin.js', 'text/javascript; charset=utf-8', true],
    ['/index.html', 'text/html; charset=utf-8', true],
    ['/kestrin.data', 'application/octet-stream', true],
    ['/picture.png', 'image/png', false],
    ['/tests/shot.txt', 'text/plain; charset=utf-8', true],
  ];
  for (const [url, type, compressible] of cases) {
    const local = path.join(url.startsWith('/tests/') ? extraDir : siteDir, url.replace(/^\/(tests\/)?/, ''));
    const plain = await get(url);
    assert.equal(plain.status, 200, url);
    assert.equal(plain.headers['content-type'], type, url);
    assert.equal(plain.headers['content-encoding'], undefined, url);
    assert.deepEqual(plain.body, fs.readFileSync(local), url);

    const zipped = await get(url, { 'accept-encoding': 'br, gzip, deflate' });
    assert.equal(zipped.headers['content-type'], type, url);
    if (compressible) {
      assert.equal(zipped.headers['content-encoding'], 'gzip', url);
      assert.equal(Number(zipped.headers['content-length']), zipped.body.length, url);
      assert.ok(zipped.body.length < plain.body.length, `${url} compressed`);
      assert.deepEqual(zlib.gunzipSync(zipped.body), plain.body, url);
    } else {
      assert.equal(zipped.headers['content-encoding'], undefined, url);
    }
    const refused = await get(url, { 'accept-encoding': 'gzip;q=0, identity' });
    assert.equal(refused.headers['content-encoding'], undefined, `${url} with gzip refused`);
  }
});

test('a file that gzip would only make larger goes out as it is', async () => {
  const res = await get('/tiny.txt', { 'accept-encoding': 'gzip' });
  assert.equal(res.headers['content-encoding'], undefined);
  assert.equal(res.body.toString(), 'k');
});

test('a changed file is compressed again, not served from the old compression', async () => {
  const file = path.join(siteDir, 'changing.json');
  fs.writeFileSync(file, JSON.stringify({ a: 'first'.repeat(100) }));
  const first = await get('/changing.json', { 'accept-encoding': 'gzip' });
  fs.writeFileSync(file, JSON.stringify({ a: 'second'.repeat(100) }));
  fs.utimesSync(file, new Date(), new Date(Date.now() + 5000));
  const second = await get('/changing.json', { 'accept-encoding': 'gzip' });
  assert.match(zlib.gunzipSync(first.body).toString(), /first/);
  assert.match(zlib.gunzipSync(second.body).toString(), /second/);
});

test('nothing outside the folders is served, and no folder is listed', async () => {
  const refused = [
    '/../secret.txt',
    '/%2e%2e/secret.txt',
    '/sub/%2E%2E/%2e%2e/secret.txt',
    '/..%2fsecret.txt',
    '/%2e%2e%5csecret.txt',
    '/tests/../../secret.txt',
    '/tests/%2e%2e/secret.txt',
    '/leak.txt', // a link that leads out
    '/up/secret.txt', // a linked folder outside
    '/bare/', // a folder without a page: no listing
    '/tests/', // the same for an extra folder
    '/missing.js',
    '/index.html%00.js',
    '/%zz',
  ];
  for (const url of refused) {
    const res = await get(url);
    assert.equal(res.status, 404, url);
    assert.doesNotMatch(res.body.toString(), /outside|shot\.txt|kestrin/, url);
  }
  // A link that stays inside is the file it names; a folder with a page serves the page.
  assert.equal((await get('/alias.js')).status, 200);
  assert.equal((await get('/sub/')).body.toString(), 'sub page');
  assert.match((await get('/?script=x')).body.toString(), /<title>k<\/title>/);
});

test('the response log counts the body bytes that went out, compressed as they went', async () => {
  const before = server.responses.length;
  const res = await get('/kestrin.wasm', { 'accept-encoding': 'gzip' });
  await new Promise((r) => setTimeout(r, 50));
  const entry = server.responses.slice(before).find((r) => r.url === '/kestrin.wasm');
  assert.equal(entry.bytes, res.body.length);
  assert.equal(entry.encoding, 'gzip');
});

test('the command line says where it serves, on the loopback, and serves there', async () => {
  const child = spawn(process.execPath, [path.join(here, 'serve.mjs'), siteDir, '--port', '0', '--extra', `/tests=${extraDir}`], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  try {
    const line = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error(`no serving line: ${out}`)), 10_000);
      child.stdout.on('data', (c) => {
        out += c;
        const m = out.match(/^serving (http:\/\/127\.0\.0\.1:(\d+)\/)\n/);
        if (m) {
          clearTimeout(timer);
          resolve(m);
        }
      });
    });
    const res = await fetch(line[1] + 'tests/shot.txt', { signal: AbortSignal.timeout(5000) });
    assert.equal(await res.text(), '1.0 state\n'.repeat(20));
  } finally {
    child.kill('SIGTERM');
  }
});
