// The page draws the game as the desktop does. The same script is played in the page, held at each screenshot line
// (hold=1), and on the desktop at scale 2: headless, whose screenshot lines write the pictures, and in a window (on
// SDL's dummy video driver), whose own frame F12 reads back at the same moment. At 960 x 640 CSS pixels and a
// device scale of 1 the canvas is the game's 480 x 320 points at scale 2 exactly, as the desktop's --scale 2.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import {
  desktopBinary,
  differingPixels,
  here,
  launchBrowser,
  openPage,
  pictureSize,
  scratchFolder,
  screensDir,
  site,
  siteMissing,
  startProcess,
  within,
} from './lib.mjs';
import { startServer } from './serve.mjs';

const run = promisify(execFile);
const SCRIPT = 'practice-shots.txt';
const SEED = '3';

// The tolerance: at most 0.5 % of the pixels (3,072 of 614,400) may differ by more than 2 % of the full scale.
// Both draw with the same software renderer from the same pictures and fonts, so what may differ is where a
// moving thing falls when its position rounds to the other pixel: the wasm build's sin, cos and atan2 are not
// glibc's, and a last-bit difference in an arrow's or a cloud's place moves an edge by a pixel. A picture drawn
// at the wrong scale, off by a frame (an arrow in flight moves some 15 pixels a frame), a missing layer, a layer
// a point out of place or a wrong colour differs in far more.
const FUZZ = '2%';
const MAX_DIFFERING = 0.005;
// Against the headless screenshots, which the window's own frames differ from (below).
const HEADLESS_FUZZ = '10%';
const HEADLESS_MAX_DIFFERING = 0.02;

// The page has no Quit board (a tab is closed, not quit): its place on the home screen (shell/KSHomeScreen.cpp:
// 8, 8, 78 x 26 points, with a margin for its shadow) is left out of both pictures of the home screen.
const QUIT_BOARD = 'rectangle 12,12 176,72';

const missing = siteMissing() ?? (desktopBinary('kestrin') ? null : 'no desktop build at build/kestrin: run scripts/test');

// The script's screenshot lines: [{time, name}] (the name without .png).
function screenshotLines(text) {
  return text
    .split('\n')
    .map((l) => l.replace(/#.*/, '').trim().split(/\s+/))
    .filter((w) => w[1] === 'screenshot')
    .map((w) => ({ time: Number(w[0]), name: w[2].replace(/\.png$/, '') }));
}

// The script up to a screenshot line's time, its screenshots left out, and then F12 and the end: the window's own
// frame at that moment, read back and saved in the pictures folder.
function windowScript(text, time) {
  const lines = text
    .split('\n')
    .map((l) => l.replace(/#.*/, '').trim())
    .filter((l) => l && !/^\S+\s+(screenshot|quit)\b/.test(l) && Number(l.split(/\s+/)[0]) <= time);
  return [...lines, `${time} key F12 down`, `${time} key F12 up`, `${time} quit`, ''].join('\n');
}

describe('the page draws what the desktop draws', { skip: missing ?? false, timeout: 120_000 }, () => {
  const text = fs.readFileSync(path.join(here, 'scripts', SCRIPT), 'utf8');
  const shots = screenshotLines(text);
  const out = path.join(screensDir, 'compare');
  let work;

  before(async () => {
    work = scratchFolder('shots');
    fs.mkdirSync(out, { recursive: true });
    const server = await startServer({ root: site, port: 0, extras: [{ prefix: '/tests', dir: path.join(here, 'scripts') }] });
    const browser = await launchBrowser();
    try {
      // The desktop: headless, and one window a picture (each on the real clock, side by side).
      const headless = startProcess(desktopBinary('kestrin'), ['--headless', '--scale', '2', '--seed', SEED, '--script', path.join(here, 'scripts', SCRIPT)], {
        cwd: work,
      });
      const windows = shots.map(({ time, name }) => {
        const dir = path.join(work, `window-${name}`);
        fs.mkdirSync(dir);
        fs.writeFileSync(path.join(dir, 'script.txt'), windowScript(text, time));
        const env = { ...process.env, HOME: dir, XDG_PICTURES_DIR: dir, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', KESTRIN_ALLOW_DUMMY_VIDEO: '1' };
        return startProcess(desktopBinary('kestrin'), ['--scale', '2', '--seed', SEED, '--mute', '--script', 'script.txt'], { cwd: dir, env });
      });

      // The page, held at each screenshot line while its picture is taken.
      const p = await openPage(browser, server, { query: { script: `tests/${SCRIPT}`, seed: SEED, hold: '1' }, viewport: { width: 960, height: 640 } });
      await p.page.goto(p.url, { timeout: 30_000 });
      let from = 0;
      for (const { name } of shots) {
        const line = await p.waitForConsole(new RegExp(`^screenshot ${name}(\\.png)?$`), 30_000, from);
        from = p.console.items.indexOf(line) + 1;
        const backing = await p.page.evaluate(() => {
          const c = document.querySelector('canvas#canvas') ?? document.querySelector('canvas');
          return [c.width, c.height];
        });
        assert.deepEqual(backing, [960, 640], "the canvas's pixels are the tab's at a device scale of 1");
        // The page's own buttons stay out of the picture: only the game's canvas is compared.
        await p.page.screenshot({ path: path.join(out, `${name}-web.png`), style: '* { visibility: hidden !important } canvas { visibility: visible !important }' });
        await p.page.evaluate(() => window.kestrin.resume());
      }
      await p.waitForState((s) => s.time >= 6, 10_000, 'the last state line');
      assert.deepEqual(p.errors, []);

      assert.equal(await within(30_000, headless.exited, 'the headless run'), 0, headless.err());
      // The page played the script's game, and says so in the same words: its state lines are the desktop's.
      const desktopLines = headless.out().split('\n').filter((l) => l.startsWith('state {'));
      const pageLines = p.console.items.filter((m) => m.text.startsWith('state {')).map((m) => m.text);
      assert.deepEqual(pageLines, desktopLines);
      for (const [i, w] of windows.entries()) {
        const { name } = shots[i];
        assert.equal(await within(30_000, w.exited, `the window run for ${name}`), 0, w.err());
        const dir = path.join(work, `window-${name}`);
        const saved = fs.readdirSync(dir).filter((f) => /^kestrin-.*\.png$/.test(f));
        assert.equal(saved.length, 1, `the window's F12 picture for ${name}: ${w.err()}`);
        fs.copyFileSync(path.join(dir, saved[0]), path.join(out, `${name}-window.png`));
        fs.copyFileSync(path.join(work, `${name}.png`), path.join(out, `${name}-headless.png`));
      }
      await p.context.close();
    } finally {
      await browser.close();
      await server.close();
    }
  });
  after(() => work && fs.rmSync(work, { recursive: true, force: true }));

  // Each picture's count of pixels that differ, all of them told before the test fails.
  async function compareWith(kind, names, fuzz = FUZZ, mostShare = MAX_DIFFERING) {
    const results = [];
    for (const name of names) {
      let web = path.join(out, `${name}-web.png`);
      let desktop = path.join(out, `${name}-${kind}.png`);
      if (name === 'home') {
        [web, desktop] = await Promise.all(
          [web, desktop].map(async (file) => {
            const masked = path.join(work, `masked-${path.basename(file)}`);
            await run('convert', [file, '-fill', 'black', '-draw', QUIT_BOARD, masked]);
            return masked;
          }),
        );
      }
      const size = await pictureSize(desktop);
      assert.deepEqual(await pictureSize(web), size, name);
      const differing = await differingPixels(desktop, web, fuzz, path.join(out, `${name}-${kind}-diff.png`));
      results.push({ name, differing, most: mostShare * size.width * size.height });
    }
    const told = results.map((r) => `${r.name}: ${r.differing} pixels differ by more than ${fuzz} (at most ${r.most})`).join('; ');
    assert.ok(results.every((r) => r.differing <= r.most), `${told}; the pictures and their differences are in ${out}`);
  }

  // F12 is taken up at the window's next frame, a frame after the line's time: the same picture where nothing
  // moves, but an arrow in flight has gone some 15 pixels on by then. The flight is compared with headless only.
  test("each still picture is the desktop window's own frame at that moment", () =>
    compareWith('window', shots.map((s) => s.name).filter((n) => n !== 'flight')));
  // The window's kept tiles (the fast path of platform/internal/SceneRenderer) draw the match's sky picture, 1516
  // texels stretched over 3034 pixels at scale 2, with its lowest rows (the hills and their trees) 2 pixels higher
  // than the general path that draws the screenshot lines: the desktop's window and its headless screenshots
  // differ by as much as the page and the screenshots do (some 20,000 pixels), and the page is the window's frame
  // pixel for pixel. So the headless pictures are held to a tolerance of their own, which that offset fits and a
  // page gone wrong does not: at most 2 % of the pixels (12,288) may differ by more than 10 % of the full scale. The
  // hills' offset moves every edge of the sky's hills and trees, some 5,400 to 6,900 pixels by that measure; a
  // picture drawn at the wrong scale, a missing or misplaced layer, or another moment of the flight differs in
  // tens of thousands. (The window's frame above is the tight comparison, and the state lines are word for word.)
  test("each picture is the desktop's headless screenshot at scale 2, within the window's own difference from it", () =>
    compareWith('headless', shots.map((s) => s.name), HEADLESS_FUZZ, HEADLESS_MAX_DIFFERING));
});
