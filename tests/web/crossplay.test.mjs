// A desktop game and the page play a whole match through the real relay on the loopback. One hosts with seed 5
// (red, the first to shoot) and the other joins by the room code; each plays the drags of
// tests/e2e/OnlineMatchTest.cpp, in which red's and blue's arrows strike the other's head, so that three shots
// end it with red the winner. Both must end the same match, every shot's digest agreed.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { desktopBinary, launchBrowser, onlineDrags, openPage, scratchFolder, serveSite, siteMissing, startProcess, within } from './lib.mjs';

const missing =
  siteMissing() ??
  (desktopBinary('kestrin') && desktopBinary('kestrin-relay') ? null : 'no desktop build of kestrin and kestrin-relay: run scripts/test');

const parseStates = (text) =>
  text
    .split('\n')
    .filter((l) => l.startsWith('state {'))
    .map((l) => JSON.parse(l.slice(6)));

// What both sides must agree on at the end.
const matchEnd = (s) => ({
  mode: s.mode,
  gameOver: s.gameOver,
  healthBars: s.healthBars,
  health: s.players.map((p) => p.health),
  arrows: s.arrows.map((a) => [a.x, a.y, a.flying]),
  agreed: s.online?.agreed,
  room: s.online?.room,
});

// The desktop hosts and the page joins by the code, and the other way round.
const CASES = [
  { name: 'the page joins a desktop game through the relay', pageHosts: false },
  { name: 'a desktop game joins the page through the relay', pageHosts: true },
];

for (const { name, pageHosts } of CASES) {
  test(`${name} and both end the same match`, { skip: missing ?? false, timeout: 120_000 }, async () => {
    const work = scratchFolder('crossplay');
    fs.writeFileSync(path.join(work, 'host.txt'), onlineDrags(true, 40, true));
    fs.writeFileSync(path.join(work, 'guest.txt'), onlineDrags(false, 40, true));
    const server = await serveSite(work);
    const relay = startProcess(desktopBinary('kestrin-relay'), ['--port', '0'], { cwd: work });
    let desktop = null;
    let browser = null;
    try {
      const [, relayPort] = await relay.waitForLine(/listening on [^ ]*:(\d+)/, 20_000, 'the relay listening');
      const url = `ws://127.0.0.1:${relayPort}`;
      const desktopGame = (script, online) =>
        startProcess(desktopBinary('kestrin'), ['--headless', '--script', path.join(work, script), '--quit-after', '90', '--relay', url, ...online], { cwd: work });
      browser = await launchBrowser();
      let p;
      if (pageHosts) {
        p = await openPage(browser, server, { query: { relay: url, room: 'new', seed: '5', script: 'tests/host.txt' } });
        await p.page.goto(p.url, { timeout: 30_000 });
        // The room code, from the page's state lines.
        const hosting = await p.waitForState((s) => /^[2-9A-Z]{6}$/.test(s.online?.room ?? ''), 30_000, "the page's room code");
        desktop = desktopGame('guest.txt', ['--room', hosting.online.room]);
      } else {
        desktop = desktopGame('host.txt', ['--room', 'new', '--seed', '5']);
        // The room code, from the host's state lines.
        const [, code] = await desktop.waitForLine(/^state .*"room":"([2-9A-Z]{6})"/, 20_000, "the host's room code");
        p = await openPage(browser, server, { query: { relay: url, room: code, script: 'tests/guest.txt' } });
        await p.page.goto(p.url, { timeout: 30_000 });
      }
      await p.waitForState((s) => s.online?.peer === 'connected', 30_000, 'the two sides met in the room');
      // The desktop game ends by itself a moment after the match does.
      const status = await within(90_000, desktop.exited, 'the desktop game to end its match');
      assert.equal(status, 0, desktop.err().slice(-2000));
      const pageEnd = await p.waitForState((s) => s.gameOver === true && s.online?.agreed === 3, 20_000, "the page's end of the match");
      const desktopEnd = parseStates(desktop.out()).at(-1);
      const [hostEnd, guestEnd] = pageHosts ? [pageEnd, desktopEnd] : [desktopEnd, pageEnd];

      assert.equal(hostEnd.online.role, 'host');
      assert.equal(guestEnd.online.role, 'guest');
      assert.equal(hostEnd.online.localPlayer, 0, 'the host plays red');
      assert.equal(guestEnd.online.localPlayer, 1, 'the guest plays blue');
      assert.equal(desktopEnd.gameOver, true, JSON.stringify(desktopEnd));
      assert.deepEqual(matchEnd(guestEnd), matchEnd(hostEnd));
      assert.equal(hostEnd.online.agreed, 3);
      // Red, the host's archer, won on both sides: blue's health bar is empty.
      assert.equal(hostEnd.healthBars[1], 0);
      assert.ok(hostEnd.healthBars[0] > 0);
      assert.equal(hostEnd.online.version, guestEnd.online.version);
      assert.match(relay.err() + relay.out(), /paired/);
      assert.deepEqual(p.errors, []);
      await p.context.close();
    } finally {
      await browser?.close();
      await desktop?.stop();
      await relay.stop();
      await server.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
}
