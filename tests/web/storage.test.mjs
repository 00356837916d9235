// What the page keeps, and where: the settings the desktop keeps in settings.ini (the sound switch among them) stay
// in the browser's storage from one visit to the next, and nothing else of the player's is kept there (no window
// place, no screenshot, no recording). A new profile starts from the defaults.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { openPage, sharedPageWorld, siteMissing, stateLines } from './lib.mjs';

const missing = siteMissing();

describe("the page's storage", { skip: missing ?? false, timeout: 120_000 }, () => {
  const world = sharedPageWorld('storage', { 'states.txt': stateLines(60, 0.1) });

  // The files the page keeps in IndexedDB, as its file system shows them once they have been kept.
  const keptFiles = (page) =>
    page.evaluate(() => {
      const out = [];
      const walk = (dir) => {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const p = dir + '/' + name;
          if (FS.isDir(FS.stat(p).mode)) walk(p);
          else out.push(p);
        }
      };
      walk('/kept');
      return out.sort();
    });

  test('the sound switch stays off from one visit to the next, and settings.ini is all that is kept', async () => {
    const p = await openPage(world.browser, world.server, { query: { script: 'tests/states.txt' } });
    try {
      await p.page.goto(p.url, { timeout: 30_000 });
      const first = await p.waitForState((s) => s.screen === 'home', 20_000, 'the home screen');
      assert.equal(first.soundOn, true, 'a new profile starts with the sound on');
      await p.page.mouse.click(480, 320);
      await p.page.keyboard.press('KeyM');
      await p.waitForState((s) => s.soundOn === false, 10_000, 'the sound switched off by M');
      // The game's write goes to IndexedDB at once; the page then goes, and comes back in the same profile.
      await p.page.waitForTimeout(500);
      // The old page may say a line or two more as it goes: the new one is heard from its own first frame on.
      const said = p.console.items.length;
      await p.page.reload({ timeout: 30_000 });
      await p.waitForConsole(/^kestrin: first frame$/, 30_000, said);
      const heard = p.states.items.length;
      const again = await p.waitForState((s) => s.screen === 'home', 20_000, 'the home screen again', heard);
      assert.equal(again.soundOn, false, 'the sound is still off on the next visit');
      assert.deepEqual(await keptFiles(p.page), ['/kept/kestrin/settings.ini']);
      assert.deepEqual(p.errors, []);
    } finally {
      await p.context.close();
    }
    // Another profile has nothing of the first's.
    const other = await openPage(world.browser, world.server, { query: { script: 'tests/states.txt' } });
    try {
      await other.page.goto(other.url, { timeout: 30_000 });
      const fresh = await other.waitForState((s) => s.screen === 'home', 20_000, 'the home screen in a new profile');
      assert.equal(fresh.soundOn, true);
      assert.deepEqual(await keptFiles(other.page), []);
    } finally {
      await other.context.close();
    }
  });
});
