// What the page costs a player, measured in a real Chromium (scripts/web-bench runs it). Prints `name value unit`
// lines:
//   transfer_*          the bytes of every response that ended before the first frame, as the server sent them
//                       (gzip-compressed), at 960 x 640 and a device scale of 1 (the game at scale 2), by kind and
//                       by file; transfer_phone_* the same for a phone held sideways (844 x 390 at 3);
//   first_frame_*       the time from navigation to the first frame, over five fresh loads (each a new context:
//                       nothing cached);
//   flight_*            requestAnimationFrame's times in the page for 3 s of an arrow's flight in a practice match,
//                       the main thread's share of those 3 s and its tasks of 50 ms or more;
//   idle_cpu_*          the tab's main-thread work (CDP Performance.getMetrics TaskDuration, and ScriptDuration of
//                       it) over 10 s, as a percentage of one core, on the home screen and in a still match, and
//                       the floor: an empty page of the same size, in the same run;
//   renderer_*          what draws: the game's canvas context, and whether this Chromium has WebGL at all.

import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser, openPage, scratchFolder, site, siteMissing, within } from './lib.mjs';
import { startServer } from './serve.mjs';

const LOADS = 5;
const FLIGHT_MS = 3000;
const IDLE_MS = 10_000;

const print = (name, value, unit) => console.log(`${name} ${value} ${unit}`);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const kind = (url) => {
  const ext = path.extname(new URL(url, 'http://x').pathname).toLowerCase();
  return ext === '.wasm' ? 'wasm' : ext === '.js' || ext === '.mjs' ? 'js' : ext === '.data' ? 'data' : 'other';
};

async function firstFrame(p) {
  const line = await p.waitForConsole(/^kestrin: first frame$/, 30_000);
  const at = await p.page.evaluate(() => window.kestrin?.firstFrameAt);
  return { seenAt: line.at, firstFrameAt: at };
}

async function transfer(browser, server, { prefix = 'transfer', viewport = { width: 960, height: 640 }, ...options } = {}) {
  const before = server.responses.length;
  const p = await openPage(browser, server, { viewport, deviceScaleFactor: 1, ...options });
  await p.page.goto(p.url, { timeout: 30_000 });
  const { seenAt } = await firstFrame(p);
  const sums = { wasm: 0, js: 0, data: 0, other: 0 };
  let count = 0;
  let raw = 0;
  const files = [];
  for (const r of server.responses.slice(before)) {
    if (r.end > seenAt) continue;
    sums[kind(r.url)] += r.bytes;
    files.push([new URL(r.url, 'http://x').pathname.slice(1) || 'index.html', r.bytes]);
    count++;
    try {
      const file = path.join(site, decodeURIComponent(new URL(r.url, 'http://x').pathname));
      raw += fs.statSync(file).isFile() ? fs.statSync(file).size : fs.statSync(path.join(file, 'index.html')).size;
    } catch {}
  }
  const total = Object.values(sums).reduce((a, b) => a + b, 0);
  if (prefix === 'transfer') {
    for (const [k, v] of Object.entries(sums)) print(`${prefix}_${k}`, v, 'bytes');
    for (const [name, bytes] of files) print(`${prefix}_file:${name}`, bytes, 'bytes');
  }
  print(`${prefix}_total`, total, 'bytes');
  print(`${prefix}_total_uncompressed`, raw, 'bytes');
  print(`${prefix}_responses`, count, 'responses');
  await p.context.close();
}

async function firstFrames(browser, server) {
  const times = [];
  for (let i = 0; i < LOADS; i++) {
    const p = await openPage(browser, server, { viewport: { width: 960, height: 640 } });
    await p.page.goto(p.url, { timeout: 30_000 });
    const { firstFrameAt } = await firstFrame(p);
    times.push(firstFrameAt);
    await p.context.close();
  }
  print('first_frame_median', median(times).toFixed(0), 'ms');
  print('first_frame_min', Math.min(...times).toFixed(0), 'ms');
  print('first_frame_max', Math.max(...times).toFixed(0), 'ms');
}

async function flight(browser, server) {
  const p = await openPage(browser, server, { query: { script: 'bench/flight.txt' }, viewport: { width: 960, height: 640 } });
  // The page's own frame clock, from before the game starts: every frame's timestamp while `collect` is on.
  await p.page.addInitScript(() => {
    window.__bench = { collect: false, times: [], longTasks: [] };
    // Tasks of 50 ms or more on the page's main thread: a frame the game missed.
    try {
      new PerformanceObserver((list) => {
        if (window.__bench.collect) for (const e of list.getEntries()) window.__bench.longTasks.push(e.duration);
      }).observe({ type: 'longtask' });
    } catch {}
    const loop = (t) => {
      if (window.__bench.collect) window.__bench.times.push(t);
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
  });
  await p.page.goto(p.url, { timeout: 30_000 });
  await firstFrame(p);
  const loosed = await p.waitForState((s) => s.flyCount > 0, 20_000, 'the arrow loosed');
  const cdp = await p.context.newCDPSession(p.page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  await p.page.evaluate(() => (window.__bench.collect = true));
  const a = await metrics();
  await new Promise((r) => setTimeout(r, FLIGHT_MS));
  const b = await metrics();
  const { times, longTasks } = await p.page.evaluate(() => ((window.__bench.collect = false), window.__bench));
  const still = p.states.items.filter((s) => s.time > loosed.time).map((s) => s.flyCount);
  const gaps = times.slice(1).map((t, i) => t - times[i]);
  print('flight_frames', times.length, 'frames');
  print('flight_interval_median', median(gaps).toFixed(2), 'ms');
  print('flight_interval_max', Math.max(...gaps).toFixed(2), 'ms');
  print('flight_intervals_over_25ms', gaps.filter((g) => g > 25).length, 'intervals');
  print('flight_main_thread_busy', ((100 * (b.TaskDuration - a.TaskDuration)) / (b.Timestamp - a.Timestamp)).toFixed(1), '%core');
  print('flight_long_tasks', longTasks.length, 'tasks');
  print('flight_longest_task', longTasks.length ? Math.max(...longTasks).toFixed(0) : 0, 'ms');
  print('flight_arrow_still_flying_at_end', still.length && still.at(-1) > 0 ? 'yes' : 'no', '-');
  await p.context.close();
}

async function idle(browser, server, name, script) {
  const p = await openPage(browser, server, { query: script ? { script } : {}, viewport: { width: 960, height: 640 } });
  if (name === 'floor') {
    // The floor: a page of the same size that does nothing, measured the same way in the same run.
    await p.page.goto(server.url + 'bench/floor.html', { timeout: 30_000 });
    await new Promise((r) => setTimeout(r, 1000));
  } else {
    await p.page.goto(p.url, { timeout: 30_000 });
    await firstFrame(p);
  }
  if (script) await p.waitForState((s) => s.screen === 'match' && s.time >= 3, 20_000, 'the still match');
  else if (name !== 'floor') await new Promise((r) => setTimeout(r, 1000));
  const cdp = await p.context.newCDPSession(p.page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const a = await metrics();
  await new Promise((r) => setTimeout(r, IDLE_MS));
  const b = await metrics();
  const wall = b.Timestamp - a.Timestamp;
  print(`idle_cpu_${name}_task`, ((100 * (b.TaskDuration - a.TaskDuration)) / wall).toFixed(1), '%core');
  print(`idle_cpu_${name}_script`, ((100 * (b.ScriptDuration - a.ScriptDuration)) / wall).toFixed(1), '%core');
  if (name === 'home') {
    const r = await p.page.evaluate(() => {
      const game = document.querySelector('canvas#canvas') ?? document.querySelector('canvas');
      // The game has made its context by now: asking for a 2D one gives it back, or null if it is WebGL's.
      const twoD = game.getContext('2d') !== null;
      const probe = document.createElement('canvas');
      const gl = typeof WebGLRenderingContext !== 'undefined' ? probe.getContext('webgl') : null;
      const info = gl?.getExtension('WEBGL_debug_renderer_info');
      return {
        twoD,
        webglType: typeof WebGLRenderingContext !== 'undefined',
        webgl: !!gl,
        glRenderer: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : null,
      };
    });
    print('renderer_game_canvas', r.twoD ? '2d' : 'not-2d', 'context');
    print('renderer_webgl_interface', r.webglType ? 'present' : 'absent', '-');
    print('renderer_webgl_context', r.webgl ? JSON.stringify(r.glRenderer ?? 'yes').replace(/ /g, '_') : 'none', '-');
  }
  await p.context.close();
}

async function main() {
  const missing = siteMissing();
  if (missing) {
    console.error(`web-bench: ${missing}`);
    process.exit(1);
  }
  const scripts = scratchFolder('bench');
  fs.writeFileSync(
    path.join(scripts, 'flight.txt'),
    // A shot steep and strong: its flight lasts some 3.9 s, more than the 3 s measured.
    '1.0 tap 240 212\n2.0 down 380 20\n2.1 move 300 310\n2.2 up 300 310\n' +
      Array.from({ length: 30 }, (_, i) => `${(2.25 + i * 0.25).toFixed(2)} state\n`).join(''),
  );
  fs.writeFileSync(path.join(scripts, 'still.txt'), '1.0 tap 240 212\n' + Array.from({ length: 40 }, (_, i) => `${(1.5 + i * 0.5).toFixed(1)} state\n`).join(''));
  fs.writeFileSync(path.join(scripts, 'floor.html'), '<!doctype html><title>floor</title><canvas width="960" height="640"></canvas>\n');
  const server = await startServer({ root: site, port: 0, extras: [{ prefix: '/bench', dir: scripts }] });
  const browser = await launchBrowser();
  print('chromium_version', browser.version(), '-');
  try {
    await within(30_000, transfer(browser, server), 'the transfer');
    // The same first visit on a phone held sideways (844 x 390 at a device scale of 3: the game at scale 3).
    await within(30_000, transfer(browser, server, { prefix: 'transfer_phone', viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }), 'the phone transfer');
    await within(60_000, firstFrames(browser, server), 'the first frames');
    await within(30_000, flight(browser, server), 'the flight');
    await within(30_000, idle(browser, server, 'home', null), 'the home screen');
    await within(40_000, idle(browser, server, 'match', 'bench/still.txt'), 'the still match');
    await within(30_000, idle(browser, server, 'floor', null), 'the floor page');
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(scripts, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(`web-bench: ${err.stack ?? err}`);
  process.exit(1);
});
