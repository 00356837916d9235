// The page draws the game as the desktop does: the same script, played in the page held at each screenshot line
// (hold=1) and headless on the desktop at scale 2, gives the same pictures. At 960 x 640 CSS pixels and a device
// scale of 1 the canvas is the game's 480 x 320 points at scale 2 exactly, as the desktop's --scale 2.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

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

const SCRIPT = 'practice-shots.txt';
const SEED = '3';
const SHOTS = ['home', 'still', 'flight', 'landed'];

// The tolerance: at most 0.5 % of the pixels (3,072 of 614,400) may differ by more than 2 % of the full scale.
// Both draw with the same software renderer from the same pictures and fonts, so what may differ is where a
// moving thing falls when its position rounds to the other pixel: the wasm build's sin, cos and atan2 are not
// glibc's, and a last-bit difference in an arrow's or a cloud's place moves an edge by a pixel. A picture drawn
// at the wrong scale, off by a frame (an arrow in flight moves some 15 pixels a frame), a missing layer or a
// wrong colour differs in far more.
const FUZZ = '2%';
const MAX_DIFFERING = 0.005;

const missing = siteMissing() ?? (desktopBinary('kestrin') ? null : 'no desktop build at build/kestrin: run scripts/test');

test('the page mid-match looks as the desktop does at scale 2', { skip: missing ?? false, timeout: 90_000 }, async () => {
  const work = scratchFolder('shots');
  const out = path.join(screensDir, 'compare');
  fs.mkdirSync(out, { recursive: true });
  const server = await startServer({ root: site, port: 0, extras: [{ prefix: '/tests', dir: path.join(here, 'scripts') }] });
  const browser = await launchBrowser();
  try {
    const desktop = startProcess(desktopBinary('kestrin'), ['--headless', '--scale', '2', '--seed', SEED, '--script', path.join(here, 'scripts', SCRIPT)], { cwd: work });
    const status = await within(30_000, desktop.exited, 'the desktop run');
    assert.equal(status, 0, desktop.err());

    const p = await openPage(browser, server, {
      query: { script: `tests/${SCRIPT}`, seed: SEED, hold: '1' },
      viewport: { width: 960, height: 640 },
      deviceScaleFactor: 1,
    });
    await p.page.goto(p.url, { timeout: 30_000 });
    let from = 0;
    const results = [];
    for (const name of SHOTS) {
      const line = await p.waitForConsole(new RegExp(`^screenshot ${name}(\\.png)?$`), 30_000, from);
      from = p.console.items.indexOf(line) + 1;
      const backing = await p.page.evaluate(() => {
        const c = document.querySelector('canvas#canvas') ?? document.querySelector('canvas');
        return [c.width, c.height];
      });
      assert.deepEqual(backing, [960, 640], "the canvas's pixels are the tab's at a device scale of 1");
      const webShot = path.join(out, `${name}-web.png`);
      // The page's own buttons stay out of the picture: only the game's canvas is compared.
      await p.page.screenshot({ path: webShot, style: '* { visibility: hidden !important } canvas { visibility: visible !important }' });
      await p.page.evaluate(() => window.kestrin.resume());

      const desktopShot = path.join(work, `${name}.png`);
      fs.copyFileSync(desktopShot, path.join(out, `${name}-desktop.png`));
      assert.deepEqual(await pictureSize(webShot), await pictureSize(desktopShot), name);
      const differing = await differingPixels(desktopShot, webShot, FUZZ, path.join(out, `${name}-diff.png`));
      const { width, height } = await pictureSize(desktopShot);
      results.push({ name, differing, most: MAX_DIFFERING * width * height });
    }
    // Every picture's count, so that a failure shows all of them.
    const told = results.map((r) => `${r.name}: ${r.differing} pixels differ by more than ${FUZZ} (at most ${r.most})`).join('; ');
    assert.ok(results.every((r) => r.differing <= r.most), `${told}; the pictures and their differences are in ${out}`);
    // The arrow of the script flew in the page as on the desktop.
    const desktopStates = desktop.out().split('\n').filter((l) => l.startsWith('state {')).map((l) => JSON.parse(l.slice(6)));
    await p.waitForState((s) => s.time >= 6, 10_000, 'the last state line');
    assert.equal(p.states.items.length, desktopStates.length);
    p.states.items.forEach((s, i) => {
      assert.equal(s.flyCount, desktopStates[i].flyCount, `state ${i}`);
      assert.equal(s.arrows.length, desktopStates[i].arrows.length, `state ${i}`);
    });
    assert.deepEqual(p.errors, []);
    await p.context.close();
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
