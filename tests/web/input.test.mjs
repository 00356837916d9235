// The page in a real Chromium, played with real input: it loads clean and alone on its origin, shows the home
// screen, and the Practice board, a drag and a release loose an arrow, by the mouse, by a finger and by the keys.
// The game is read from the state lines of a script that holds nothing else (the input is the browser's own).

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { dragPath, gameRect, openPage, sharedPageWorld, siteMissing, stateLines, toPage } from './lib.mjs';

const missing = siteMissing();
// The Practice board on the home screen (shell/KSHomeScreen.cpp: 156, 197, 168 x 31), at its centre.
const PRACTICE = [240, 212.5];
// A drag away from where the arrow is to fly, as tests/e2e/screens/practice.txt draws it.
const DRAG_FROM = [300, 200];
const DRAG_TO = [200, 250];

describe('the page played with real input', { skip: missing ?? false, timeout: 150_000 }, () => {
  const world = sharedPageWorld('input', { 'states.txt': stateLines(60, 0.1) });

  // The page opened with the state lines playing, once its first frame (the home screen) is shown.
  async function openHome(options = {}) {
    const p = await openPage(world.browser, world.server, { query: { script: 'tests/states.txt' }, ...options });
    await p.page.goto(p.url, { timeout: 30_000 });
    await p.waitForConsole(/^kestrin: first frame$/, 30_000);
    await p.waitForState((s) => s.screen === 'home', 10_000, 'the home screen');
    return p;
  }

  // Waits for the practice match and then for a second more of it, so that its fade-in is over and it takes a drag.
  async function waitForPractice(p) {
    const first = await p.waitForState((s) => s.screen === 'match' && s.mode === 'practice', 10_000, 'the practice match');
    await p.waitForState((s) => s.screen === 'match' && s.time >= first.time + 1.0, 10_000, 'a second of the match');
  }

  function expectClean(p) {
    assert.deepEqual(p.errors, [], 'no console error, page error or failed request');
    assert.deepEqual(p.foreign, [], 'no request outside the site');
    assert.ok(p.requests.some((u) => u.endsWith('.wasm')), `the game's wasm was asked for: ${p.requests.join(' ')}`);
  }

  // A tab wider than 3:2, so that the game's points are found through its bars.
  test('loads clean with the home screen, and the mouse on the Practice board and a drag loose an arrow', async () => {
    const p = await openHome({ viewport: { width: 1280, height: 800 } });
    try {
      const firstFrameAt = await p.page.evaluate(() => window.kestrin?.firstFrameAt);
      assert.equal(typeof firstFrameAt, 'number', 'window.kestrin.firstFrameAt');
      assert.ok(firstFrameAt > 0);

      const rect = await gameRect(p.page);
      const board = toPage(rect, ...PRACTICE);
      await p.page.mouse.click(board.x, board.y);
      await waitForPractice(p);
      const before = p.lastState();
      assert.equal(before.flyCount, 0);
      assert.deepEqual(before.arrows, []);

      const pts = dragPath(DRAG_FROM, DRAG_TO).map((pt) => toPage(rect, ...pt));
      await p.page.mouse.move(pts[0].x, pts[0].y);
      await p.page.mouse.down();
      for (const pt of pts.slice(1)) await p.page.mouse.move(pt.x, pt.y);
      await p.page.mouse.up();
      const flying = await p.waitForState((s) => s.flyCount > 0 && s.arrows.some((a) => a.flying), 5_000, 'an arrow in flight');
      assert.equal(flying.arrows.length, 1, 'one release, one arrow');
      // It flies: the arrow moves from one state line to a later one.
      const later = await p.waitForState((s) => s.time >= flying.time + 0.3, 5_000, 'a later state');
      assert.notDeepEqual(later.arrows[0], flying.arrows[0]);
      expectClean(p);
    } finally {
      await p.context.close();
    }
  });

  // A phone held sideways: the game at 3.66 pixels a point between bars at either side.
  test('a finger on a touch screen does the same: the board, a drag and its release', async () => {
    const p = await openHome({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    try {
      const cdp = await p.context.newCDPSession(p.page);
      const touch = (type, pt) =>
        cdp.send('Input.dispatchTouchEvent', {
          type,
          touchPoints: pt ? [{ x: pt.x, y: pt.y, id: 1, radiusX: 2, radiusY: 2, force: 1 }] : [],
        });
      const rect = await gameRect(p.page);
      const board = toPage(rect, ...PRACTICE);
      await touch('touchStart', board);
      await touch('touchEnd');
      await waitForPractice(p);

      const pts = dragPath(DRAG_FROM, DRAG_TO).map((pt) => toPage(rect, ...pt));
      await touch('touchStart', pts[0]);
      for (const pt of pts.slice(1)) await touch('touchMove', pt);
      await touch('touchEnd');
      const flying = await p.waitForState((s) => s.flyCount > 0 && s.arrows.some((a) => a.flying), 5_000, 'an arrow in flight');
      // A finger is one pointer: the mouse events the browser makes up after a touch must not shoot again.
      await p.waitForState((s) => s.time >= flying.time + 1.0, 5_000, 'a second later');
      assert.equal(p.lastState().arrows.length, 1, 'one drag of a finger, one arrow');
      expectClean(p);
    } finally {
      await p.context.close();
    }
  });

  test('the full-screen button puts the page in full screen and back', async () => {
    const p = await openHome();
    try {
      const button = p.page.locator('#fullscreen, button[aria-label*="ull screen" i]').first();
      await button.click({ timeout: 5_000 });
      await p.page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5_000 });
      await button.click({ timeout: 5_000 });
      await p.page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5_000 });
      // The game goes on under it, on its home screen.
      const from = p.states.items.length;
      await p.waitForState((s) => s.screen === 'home', 5_000, 'the home screen after', from);
      expectClean(p);
    } finally {
      await p.context.close();
    }
  });

  test("the game's sound waits for the player's first click, as a browser's autoplay rule has it", async () => {
    // Chromium lets a page's audio start only after the player has used the page. Nothing here may evaluate in the
    // page before the click (playwright's evaluate counts as the player's use): the page says its audio's state
    // in the console.
    const p = await openPage(world.browser, world.server, { query: { script: 'tests/states.txt' } });
    await p.page.addInitScript(() => {
      const Base = window.AudioContext ?? window.webkitAudioContext;
      if (!Base) return;
      class Watched extends Base {
        constructor(...args) {
          super(...args);
          console.log(`audio ${this.state}`);
          this.addEventListener('statechange', () => console.log(`audio ${this.state}`));
        }
      }
      window.AudioContext = Watched;
      window.webkitAudioContext = Watched;
    });
    try {
      await p.page.goto(p.url, { timeout: 30_000 });
      await p.waitForConsole(/^kestrin: first frame$/, 30_000);
      await p.waitForState((s) => s.screen === 'home' && s.time >= 1, 10_000, 'a second of the home screen');
      const said = () => p.console.items.filter((m) => m.text.startsWith('audio ')).map((m) => m.text);
      assert.ok(said().length > 0, 'the game made its audio');
      assert.ok(!said().includes('audio running'), `no sound before the player's first use: ${said()}`);
      // A click in the sky of the home screen, which answers nothing else (the viewport is the game at scale 2).
      await p.page.mouse.click(480, 60);
      await p.waitForConsole(/^audio running$/, 5_000);
      const from = p.states.items.length;
      await p.waitForState((s) => s.screen === 'home', 5_000, 'the home screen after', from);
      expectClean(p);
    } finally {
      await p.context.close();
    }
  });

  // A link to the page may name any script: one from another site is never fetched (this server under another
  // name, localhost, is another origin to the browser), and no line of it plays.
  test('a script from another site is refused, not fetched', async () => {
    const port = new URL(world.server.url).port;
    for (const script of [`http://localhost:${port}/tests/states.txt`, `//localhost:${port}/tests/states.txt`]) {
      const p = await openPage(world.browser, world.server, { query: { script } });
      try {
        await p.page.goto(p.url, { timeout: 30_000 });
        // The page says why (an error), or starts without the script; a second more for anything late.
        await p.console.wait((m) => m.type === 'error' || m.text === 'kestrin: first frame', 30_000, 'the refusal or the first frame');
        await new Promise((r) => setTimeout(r, 1000));
        assert.deepEqual(p.foreign, [], script);
        assert.equal(p.states.items.length, 0, `no state line of ${script} played`);
      } finally {
        await p.context.close();
      }
    }
  });

  test('the keys do what they do on the desktop: focus and pick the board, aim, shoot, the overlay', async () => {
    const p = await openHome();
    try {
      // A press, and the second state line after it, which shows what it did. Returns where those lines start.
      const key = async (name) => {
        const from = p.states.items.length;
        await p.page.keyboard.press(name);
        await p.waitForState(() => true, 5_000, `a state line after ${name}`, from + 1);
        return from;
      };
      // The first Down shows the focus; more move it down the boards to Practice.
      for (let i = 0; i < 6 && p.lastState().focus !== 'practice'; i++) await key('ArrowDown');
      assert.equal(p.lastState().focus, 'practice', 'Down moves the focus to the Practice board');
      await key('Enter');
      await waitForPractice(p);

      await key('ArrowLeft');
      const first = p.lastState().players[0];
      assert.ok(first.power > 0, `the arrow keys draw the bow: ${JSON.stringify(first)}`);
      await key('ArrowLeft');
      const second = p.lastState().players[0];
      // 2 degrees a press.
      assert.ok(Math.abs(Math.abs(second.angle - first.angle) - (2 * Math.PI) / 180) < 1e-3, `${first.angle} -> ${second.angle}`);
      await key('Space');
      const flying = await p.waitForState((s) => s.flyCount > 0 && s.arrows.some((a) => a.flying), 5_000, 'an arrow in flight');
      assert.equal(flying.arrows.length, 1);
      await p.waitForState((s) => s.flyCount === 0 && s.time > flying.time, 15_000, 'the arrow landed');

      let from = await key('Escape');
      await p.waitForState((s) => s.options === true, 5_000, 'the options overlay open', from);
      from = await key('Escape');
      await p.waitForState((s) => s.options === false, 5_000, 'the overlay closed', from);
      expectClean(p);
    } finally {
      await p.context.close();
    }
  });
});
