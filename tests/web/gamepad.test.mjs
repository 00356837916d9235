// A game controller through the browser's gamepad support: the page hears a pad as the desktop hears one (SDL's
// game controller on the browser's standard mapping), its D-pad moves the menus' focus and A picks the board, and
// its stick and A aim and shoot in the match. Chromium headless has no pad of its own: the browser's gamepad list
// is given one in the page, which the test presses as a player would, a frame at a time.

import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';

import { openPage, sharedPageWorld, siteMissing, stateLines } from './lib.mjs';

const missing = siteMissing();

// The standard mapping's buttons (https://w3c.github.io/gamepad/#remapping): A is 0, the D-pad's down 13.
const A = 0;
const DOWN = 13;

describe('the page played with a game controller', { skip: missing ?? false, timeout: 120_000 }, () => {
  const world = sharedPageWorld('gamepad', { 'states.txt': stateLines(60, 0.1) });

  test('a pad is heard, its D-pad and A pick Practice, and its stick and A shoot', async () => {
    const p = await openPage(world.browser, world.server, { query: { script: 'tests/states.txt' } });
    await p.page.addInitScript(() => {
      const pad = {
        id: 'Kestrin test pad (STANDARD GAMEPAD)',
        index: 0,
        connected: true,
        mapping: 'standard',
        timestamp: 1,
        axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      };
      window.testPad = pad;
      navigator.getGamepads = () => [pad, null, null, null];
    });
    try {
      await p.page.goto(p.url, { timeout: 30_000 });
      await p.waitForConsole(/^kestrin: first frame$/, 30_000);
      await p.waitForState((s) => s.screen === 'home', 10_000, 'the home screen');
      await p.page.evaluate(() => {
        const e = new Event('gamepadconnected');
        e.gamepad = window.testPad;
        window.dispatchEvent(e);
      });
      await p.waitForState((s) => s.pads.length === 1, 10_000, 'the pad heard');

      const press = async (button, ms = 150) => {
        await p.page.evaluate((b) => {
          window.testPad.buttons[b] = { pressed: true, touched: true, value: 1 };
          window.testPad.timestamp++;
        }, button);
        await p.page.waitForTimeout(ms);
        await p.page.evaluate((b) => {
          window.testPad.buttons[b] = { pressed: false, touched: false, value: 0 };
          window.testPad.timestamp++;
        }, button);
        await p.page.waitForTimeout(200);
      };
      // The first press shows the focus; then down to Practice, the third board.
      for (let i = 0; i < 8 && p.lastState().focus !== 'practice'; ++i) await press(DOWN);
      assert.equal(p.lastState().focus, 'practice', `the focus after the D-pad: ${p.lastState().focus}`);
      await press(A);
      const match = await p.waitForState((s) => s.screen === 'match' && s.mode === 'practice', 10_000, 'the practice match');
      await p.waitForState((s) => s.time >= match.time + 1.5, 10_000, 'the match under way');

      // The left stick held left draws the bow; A looses the arrow.
      await p.page.evaluate(() => {
        window.testPad.axes[0] = -1;
        window.testPad.timestamp++;
      });
      await p.page.waitForTimeout(600);
      await p.page.evaluate(() => {
        window.testPad.axes[0] = 0;
        window.testPad.timestamp++;
      });
      await press(A);
      await p.waitForState((s) => s.flyCount > 0, 10_000, 'an arrow loosed by the pad');
      assert.deepEqual(p.errors, []);
    } finally {
      await p.context.close();
    }
  });
});
