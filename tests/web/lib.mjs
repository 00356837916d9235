// What the page's tests and measurements share: the site and the programs they use, a Chromium started as a
// player's would be on this closed machine, the page opened with its console and requests recorded, the game's
// state lines read from the console, and the game's 480 x 320 points placed on the tab.

import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { after, before } from 'node:test';

import { chromium } from 'playwright-core';

import { startServer } from './serve.mjs';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '..', '..');
export const site = process.env.KESTRIN_WEB_SITE ?? path.join(repo, 'build-web', 'site');
export const desktopBuild = process.env.KESTRIN_BUILD ?? path.join(repo, 'build');
export const screensDir = path.join(repo, 'build-web', 'screens');

export const GAME_WIDTH = 480;
export const GAME_HEIGHT = 320;

const run = promisify(execFile);

// Chromium: $KESTRIN_CHROMIUM, else the first chromium on PATH.
export function chromiumPath() {
  if (process.env.KESTRIN_CHROMIUM) return process.env.KESTRIN_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (scripts/web-deps installs it; or set KESTRIN_CHROMIUM)');
}

// The page draws with a 2D canvas (the game's software renderer), so it needs no GPU. The machine has no
// network: Chromium is kept from calling home. Sound waits for the player's first use of the page, as in a
// player's Chromium (document-user-activation-required, its default: with user-gesture-required a page's
// AudioContext starts running at once, untouched).
// playwright gives each launch a fresh profile of its own (--user-data-dir in a new temporary folder) and adds
// --no-sandbox and --headless.
export const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
  '--disable-domain-reliability',
  '--autoplay-policy=document-user-activation-required',
];

export async function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: CHROMIUM_ARGS, timeout: 30_000 });
}

export function siteMissing() {
  if (fs.existsSync(path.join(site, 'index.html'))) return null;
  return `no site at ${site}: run scripts/web first`;
}

// A folder of the test's own, served beside the page under /tests: its scripts.
export function scratchFolder(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `kestrin-web-${name}-`));
}

export async function serveSite(extraDir) {
  return startServer({ root: site, port: 0, extras: extraDir ? [{ prefix: '/tests', dir: extraDir }] : [] });
}

// What a suite of page tests shares, made before its tests and put away after them: a scratch folder holding
// `files` ({name: text}), served beside the site as /tests/NAME, and one Chromium.
export function sharedPageWorld(name, files) {
  const world = { browser: null, server: null, scripts: null };
  before(async () => {
    world.scripts = scratchFolder(name);
    for (const [file, text] of Object.entries(files)) fs.writeFileSync(path.join(world.scripts, file), text);
    world.server = await serveSite(world.scripts);
    world.browser = await launchBrowser();
  });
  after(async () => {
    await world.browser?.close();
    await world.server?.close();
    if (world.scripts) fs.rmSync(world.scripts, { recursive: true, force: true });
  });
  return world;
}

// A script of state lines only, every `step` seconds up to `until`: how a test reads the game while it plays
// with real input.
export function stateLines(until = 60, step = 0.1, from = 0.1) {
  let s = '';
  for (let i = 0; from + i * step <= until + 1e-9; i++) s += `${(from + i * step).toFixed(2)} state\n`;
  return s;
}

// The drags of the online match with seed 5 (tests/e2e/OnlineMatchTest.cpp): one every 1.5 s from 2 s, refused
// on the other's turn, so each side shoots as soon as its turn comes; red's and blue's strike the other's head.
export function onlineDrags(red, until = 40, states = true) {
  const lines = [];
  if (states) for (let t = 0.5; t < until; t += 0.5) lines.push([t, `${t.toFixed(2)} state`]);
  const from = red ? '300 60' : '180 60';
  const mid = red ? '200 160' : '280 160';
  const to = red ? '109.1 250.9' : '370.9 250.9';
  for (let t = 2; t < until; t += 1.5) {
    lines.push([t, `${t.toFixed(2)} down ${from}`]);
    lines.push([t + 0.05, `${(t + 0.05).toFixed(2)} move ${mid}`]);
    lines.push([t + 0.1, `${(t + 0.1).toFixed(2)} move ${to}`]);
    lines.push([t + 0.15, `${(t + 0.15).toFixed(2)} up ${to}`]);
  }
  // Stable: at equal times a state line stays before the drag's.
  return lines
    .map((l, i) => [...l, i])
    .sort((a, b) => a[0] - b[0] || a[2] - b[2])
    .map((l) => l[1] + '\n')
    .join('');
}

// Waits on a list that grows: resolves with the first item (from `from` on) that `pred` accepts.
class Waitable {
  constructor() {
    this.items = [];
    this.waiters = [];
  }
  push(item) {
    this.items.push(item);
    for (const w of [...this.waiters]) w.check();
  }
  wait(pred, timeoutMs, what, from = 0) {
    return new Promise((resolve, reject) => {
      let i = from;
      const waiter = {
        check: () => {
          for (; i < this.items.length; i++) {
            if (pred(this.items[i])) {
              clearTimeout(timer);
              this.waiters.splice(this.waiters.indexOf(waiter), 1);
              resolve(this.items[i]);
              return;
            }
          }
        },
      };
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        const last = this.items.at(-1);
        reject(new Error(`timed out after ${timeoutMs} ms waiting for ${what}; last seen: ${JSON.stringify(last)?.slice(0, 600)}`));
      }, timeoutMs);
      this.waiters.push(waiter);
      waiter.check();
    });
  }
}

// Opens the page in a new context and records what it says and asks for.
//   query: the URL's parameters (script, seed, hold, relay, room)
//   context options: viewport, deviceScaleFactor, hasTouch, isMobile
export async function openPage(browser, server, { query = {}, viewport = { width: 960, height: 640 }, ...options } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1, ...options });
  const page = await context.newPage();
  const origin = new URL(server.url).origin;
  const record = {
    context,
    page,
    origin,
    console: new Waitable(), // {type, text, at}
    states: new Waitable(), // parsed state objects
    errors: [], // console errors, page errors, failed requests, error statuses
    requests: [], // every URL asked for
    foreign: [], // those outside the site's origin (data: and blob: are the page's own bytes)
  };
  page.on('console', (msg) => {
    const text = msg.text();
    record.console.push({ type: msg.type(), text, at: performance.now() });
    if (msg.type() === 'error') record.errors.push(`console error: ${text} (${msg.location()?.url ?? 'no place'})`);
    // The runtime's abort is said at whatever level the page prints it.
    else if (/^(Aborted\(|exception thrown:|Uncaught )/.test(text)) record.errors.push(`the game stopped: ${text}`);
    if (text.startsWith('state {')) {
      try {
        record.states.push(JSON.parse(text.slice(6)));
      } catch (err) {
        record.errors.push(`a state line that is not JSON: ${text.slice(0, 200)}`);
      }
    }
  });
  page.on('pageerror', (err) => record.errors.push(`page error: ${err.message}`));
  context.on('request', (req) => {
    const url = req.url();
    record.requests.push(url);
    if (!url.startsWith('data:') && !url.startsWith('blob:') && new URL(url).origin !== origin) record.foreign.push(url);
  });
  context.on('requestfailed', (req) => record.errors.push(`request failed: ${req.url()} ${req.failure()?.errorText}`));
  context.on('response', (res) => {
    if (res.status() >= 400) record.errors.push(`${res.status()} for ${res.url()}`);
  });
  record.waitForConsole = (re, timeoutMs = 30_000, from = 0) =>
    record.console.wait((m) => re.test(m.text), timeoutMs, `a console line ${re}`, from);
  record.waitForState = (pred, timeoutMs = 20_000, what = 'a state line', from = 0) =>
    record.states.wait(pred, timeoutMs, what, from);
  record.lastState = () => record.states.items.at(-1);
  record.url = server.url + 'index.html' + (Object.keys(query).length ? '?' + new URLSearchParams(query) : '');
  return record;
}

// The canvas's rectangle in CSS pixels and the game's screen within it: the 480 x 320 points scaled to fit and
// centred (the letterbox the game draws).
export async function gameRect(page) {
  const r = await page.evaluate(() => {
    const c = document.querySelector('canvas#canvas') ?? document.querySelector('canvas');
    const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  const scale = Math.min(r.width / GAME_WIDTH, r.height / GAME_HEIGHT);
  return {
    canvas: r,
    scale,
    left: r.left + (r.width - GAME_WIDTH * scale) / 2,
    top: r.top + (r.height - GAME_HEIGHT * scale) / 2,
  };
}

// A game point in the tab's CSS pixels.
export function toPage(rect, x, y) {
  return { x: rect.left + x * rect.scale, y: rect.top + y * rect.scale };
}

// The points of a drag, from one point to another, in `steps` moves.
export function dragPath(from, to, steps = 6) {
  const pts = [];
  for (let i = 0; i <= steps; i++) pts.push([from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps]);
  return pts;
}

// A process of the desktop build, its output kept: {child, out(), err(), exited (a promise of the status)}.
export function startProcess(file, args, { cwd, env } = {}) {
  const child = spawn(file, args, { cwd, env: env ?? process.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  const lines = new Waitable();
  const take = (chunk, which) => {
    const text = chunk.toString();
    if (which === 'out') out += text;
    else err += text;
    for (const line of text.split('\n')) if (line) lines.push({ which, line });
  };
  child.stdout.on('data', (c) => take(c, 'out'));
  child.stderr.on('data', (c) => take(c, 'err'));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(signal ? `signal ${signal}` : code)));
  return {
    child,
    out: () => out,
    err: () => err,
    exited,
    waitForLine: (re, timeoutMs, what) => lines.wait((l) => re.test(l.line), timeoutMs, what ?? String(re)).then((l) => l.line.match(re)),
    stop: () => {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
}

export function desktopBinary(name) {
  const p = path.join(desktopBuild, name);
  return fs.existsSync(p) ? p : null;
}

// ImageMagick's count of the pixels that differ by more than `fuzz` between two pictures of the same size.
export async function differingPixels(a, b, fuzz = '2%', diffOut = 'null:') {
  try {
    const { stderr } = await run('compare', ['-metric', 'AE', '-fuzz', fuzz, a, b, diffOut]);
    return Number(stderr.trim().split(/\s+/)[0]);
  } catch (err) {
    // compare exits 1 when the pictures differ, and says how much on standard error all the same.
    const n = Number(String(err.stderr ?? '').trim().split(/\s+/)[0]);
    if (err.code === 1 && Number.isFinite(n)) return n;
    throw new Error(`compare failed: ${err.stderr ?? err.message}`);
  }
}

export async function pictureSize(file) {
  const { stdout } = await run('identify', ['-format', '%w %h', file]);
  const [w, h] = stdout.trim().split(' ').map(Number);
  return { width: w, height: h };
}

// Rejects after ms with a message: a bound on a step whose own API has none.
export function within(ms, promise, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what} took more than ${ms} ms`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}
