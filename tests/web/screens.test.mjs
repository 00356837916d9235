// The page on the screens players have: two desktop windows, a phone held sideways and a phone held upright.
// Each screenshot is saved in build-web/screens/ for people to look at; the test checks that the canvas fills the
// tab, that the game within it is the largest 3:2 picture that fits, centred between plain bars, and that a
// phone held upright is asked to turn.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openPage, sharedPageWorld, screensDir, siteMissing } from './lib.mjs';

const missing = siteMissing();

const SCREENS = [
  { name: 'desktop-1280x800', viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 },
  { name: 'desktop-1920x1080', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1 },
  { name: 'phone-844x390', viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
];
const PORTRAIT = { name: 'phone-390x844-portrait', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

// The home screen held still at 1 s, so that every picture shows the same moment.
const SCRIPT = '1.0 screenshot home.png\n';

// Where the game's picture lies in a screenshot, in its pixels. The bars are the colour of the first pixel of the
// middle line across the axis that has them; along the middle row and the middle column, the picture runs from
// the first to the last pixel that is not of that colour. Decoded by the browser itself, in a page of its own.
async function pictureExtent(browser, png, barsAcross) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(
      async ([b64, barsAcross]) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const { width: w, height: h } = bitmap;
        const g = new OffscreenCanvas(w, h).getContext('2d');
        g.drawImage(bitmap, 0, 0);
        const row = g.getImageData(0, Math.floor(h / 2), w, 1).data;
        const col = g.getImageData(Math.floor(w / 2), 0, 1, h).data;
        const line = barsAcross ? row : col;
        const bar = [line[0], line[1], line[2]];
        const isBar = (d, i) => Math.max(...[0, 1, 2].map((k) => Math.abs(d[4 * i + k] - bar[k]))) <= 8;
        const extent = (d, n) => {
          let first = 0;
          while (first < n && isBar(d, first)) first++;
          let last = n - 1;
          while (last > first && isBar(d, last)) last--;
          return { first, last };
        };
        return { width: w, height: h, bar, x: extent(row, w), y: extent(col, h) };
      },
      [png.toString('base64'), barsAcross],
    );
  } finally {
    await page.close();
  }
}

describe('the page on screens of several sizes', { skip: missing ?? false, timeout: 120_000 }, () => {
  const world = sharedPageWorld('screens', { 'home.txt': SCRIPT, 'held.txt': '1.0 state\n1.0 screenshot held.png\n1.1 state\n' });
  before(() => fs.mkdirSync(screensDir, { recursive: true }));

  async function shoot({ name, viewport, ...options }) {
    const p = await openPage(world.browser, world.server, { query: { script: 'tests/home.txt', hold: '1' }, viewport, ...options });
    await p.page.goto(p.url, { timeout: 30_000 });
    return p;
  }

  for (const screen of SCREENS) {
    test(`${screen.name}: the canvas fills the tab with the game letterboxed at 3:2`, async () => {
      const p = await shoot(screen);
      try {
        await p.waitForConsole(/^screenshot home(\.png)?$/, 30_000);
        const { width: W, height: H } = screen.viewport;
        const rect = await p.page.evaluate(() => {
          const c = document.querySelector('canvas#canvas') ?? document.querySelector('canvas');
          const b = c.getBoundingClientRect();
          return { left: b.left, top: b.top, width: b.width, height: b.height, visible: getComputedStyle(c).visibility };
        });
        const png = await p.page.screenshot({ path: path.join(screensDir, `${screen.name}.png`) });
        await p.page.evaluate(() => window.kestrin.resume());
        assert.equal(rect.visible, 'visible');
        for (const [got, want, what] of [
          [rect.left, 0, 'left'],
          [rect.top, 0, 'top'],
          [rect.width, W, 'width'],
          [rect.height, H, 'height'],
        ])
          assert.ok(Math.abs(got - want) <= 1, `the canvas's ${what} is ${got}, not the tab's ${want}`);

        // The picture: the largest 3:2 that fits, centred, within two device pixels for the rounding of its edges;
        // the bars on the sides (a wide tab) or above and below (a tall one) and none the other way.
        const dpr = screen.deviceScaleFactor;
        const barsAcross = W / H > 1.5;
        // A tab of 3:2 itself has no bars to find.
        if (Math.abs(W / H - 1.5) * Math.min(W, H) > 2) {
          const e = await pictureExtent(world.browser, png, barsAcross);
          const scale = Math.min(e.width / 3, e.height / 2);
          const want = { w: 3 * scale, h: 2 * scale, x: (e.width - 3 * scale) / 2, y: (e.height - 2 * scale) / 2 };
          const slack = 2 * dpr;
          const got = { w: e.x.last - e.x.first + 1, h: e.y.last - e.y.first + 1, x: e.x.first, y: e.y.first };
          const told = `the picture is ${got.w} x ${got.h} at ${got.x},${got.y} in ${e.width} x ${e.height} with bars of ${e.bar}; want ${want.w} x ${want.h} at ${want.x},${want.y}`;
          for (const k of ['w', 'h', 'x', 'y']) assert.ok(Math.abs(got[k] - want[k]) <= slack, told);
        }

        // The full-screen button sits in a corner of the tab, clear of the match's options button (440, 5, 30 x 30
        // points at the game's top right), which a player taps there.
        const button = await p.page.evaluate(() => {
          const b = document.getElementById('fullscreen') ?? document.querySelector('button[aria-label*="ull screen" i]');
          if (!b) return null;
          const r = b.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, shown: getComputedStyle(b).display !== 'none' && getComputedStyle(b).visibility === 'visible' };
        });
        assert.ok(button?.shown, 'a full-screen button is shown');
        const near = (a, b) => Math.abs(a - b) <= 60;
        assert.ok((near(button.left, 0) || near(button.right, W)) && (near(button.top, 0) || near(button.bottom, H)), `the button in a corner: ${JSON.stringify(button)}`);
        const s = Math.min(W / 480, H / 320);
        const options = { left: (W - 480 * s) / 2 + 440 * s, top: (H - 320 * s) / 2 + 5 * s };
        Object.assign(options, { right: options.left + 30 * s, bottom: options.top + 30 * s });
        const overlaps = button.left < options.right && options.left < button.right && button.top < options.bottom && options.top < button.bottom;
        assert.ok(!overlaps, `the full-screen button ${JSON.stringify(button)} covers the options button ${JSON.stringify(options)}`);
        assert.deepEqual(p.errors, []);
      } finally {
        await p.context.close();
      }
    });
  }

  // The canvas has the tab's own pixels, and the pictures fetched are those the game draws at those pixels: its
  // pixels per point rounded up, 1 to 3 (a phone at a device scale of 3 draws at 3.66 and needs @3x).
  test('each screen has a canvas of its own pixels and fetches the pictures for them', async () => {
    const told = [];
    for (const { name, viewport, ...options } of SCREENS) {
      const p = await openPage(world.browser, world.server, { viewport, ...options });
      try {
        await p.page.goto(p.url, { timeout: 30_000 });
        await p.waitForConsole(/^kestrin: first frame$/, 30_000);
        const pixels = await p.page.evaluate(() => {
          const c = document.querySelector('canvas#canvas') ?? document.querySelector('canvas');
          return [c.width, c.height];
        });
        const dpr = options.deviceScaleFactor;
        const tab = [Math.round(viewport.width * dpr), Math.round(viewport.height * dpr)];
        assert.ok(Math.abs(pixels[0] - tab[0]) <= 1 && Math.abs(pixels[1] - tab[1]) <= 1, `${name}: the canvas's pixels ${pixels}, the tab's ${tab}`);
        const perPoint = Math.min(pixels[0] / 480, pixels[1] / 320);
        const wanted = Math.min(3, Math.max(1, Math.ceil(perPoint - 0.01)));
        const packs = p.requests.map((u) => u.match(/data-(\d)x\.data$/)?.[1]).filter(Boolean).map(Number);
        if (packs.length && (packs.length !== 1 || packs[0] !== wanted))
          told.push(`${name} draws at ${perPoint.toFixed(2)} pixels a point and needs @${wanted}x, but fetched @${packs.join(', @')}x`);
        assert.deepEqual(p.errors, []);
      } finally {
        await p.context.close();
      }
    }
    assert.deepEqual(told, []);
  });

  // What the pictures above stand on: held at a screenshot line, the game plays nothing more until it is let go.
  test('a page held at a screenshot line waits for resume()', async () => {
    const p = await openPage(world.browser, world.server, { query: { script: 'tests/held.txt', hold: '1' } });
    try {
      await p.page.goto(p.url, { timeout: 30_000 });
      await p.waitForConsole(/^screenshot held(\.png)?$/, 30_000);
      await new Promise((r) => setTimeout(r, 1500));
      assert.deepEqual(p.states.items.map((s) => s.time), [1], 'nothing after the held line has played');
      await p.page.evaluate(() => window.kestrin.resume());
      const next = await p.waitForState((s) => s.time > 1, 5_000, 'the line after, once let go');
      assert.equal(next.time, 1.1);
      assert.deepEqual(p.errors, []);
    } finally {
      await p.context.close();
    }
  });

  test(`${PORTRAIT.name}: a phone held upright is asked to turn`, async () => {
    const p = await shoot(PORTRAIT);
    try {
      const prompt = p.page.getByText(/turn your phone/i);
      await prompt.waitFor({ state: 'visible', timeout: 30_000 });
      // Give the game its moment (the held screenshot line, if it gets there) before the picture is taken.
      await p.waitForConsole(/^(screenshot home(\.png)?|kestrin: first frame)$/, 30_000).catch(() => {});
      await p.page.screenshot({ path: path.join(screensDir, `${PORTRAIT.name}.png`) });
      assert.ok(await prompt.isVisible());
      assert.deepEqual(p.errors, []);
    } finally {
      await p.context.close();
    }
  });
});
