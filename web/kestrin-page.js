// The page around the game: it fetches the game's data for the scale the tab needs, starts the game with the
// page's parameters as its command line, and runs the game's turns from the browser's own loop (at the next
// animation frame while something moves, after a timeout while the game waits, at once for any input).
//
//   index.html?script=FILE&seed=N   plays FILE (a path beside the page) as --script does, and writes each of its
//                                   state lines to the console as "state {...}"
//   &hold=1                         stops the game at each screenshot line until window.kestrin.resume()
//   &relay=ws://HOST:PORT&room=new|CODE   hosts or joins a room through a relay, as --relay and --room do
//                                   (without relay=, the site's own relay, if scripts/web --relay set one)
//   &mute=1                         starts without sound
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");

  // What the tests and the player's tools can ask of the page.
  const kestrin = (window.kestrin = {
    firstFrameAt: null,
    ended: false,
    resume() {
      if (Module._kestrin_resume) Module._kestrin_resume();
      wake();
    },
  });

  function fail(text) {
    status.hidden = false;
    status.textContent = text;
    console.error("kestrin: " + text);
  }

  // The picture scale the game will draw at: the canvas's own pixels (its CSS size times the pixel ratio) per point
  // of the 480 x 320 screen, rounded up, 1 to 3, as the game itself works it out.
  function pictureScale() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round((canvas.clientWidth || window.innerWidth) * ratio));
    const h = Math.max(1, Math.round((canvas.clientHeight || window.innerHeight) * ratio));
    const perPoint = Math.max(0.01, Math.min(w / 480, h / 320));
    return Math.min(3, Math.max(1, Math.ceil(perPoint - 0.01)));
  }

  // A path beside the page, never another site's.
  function besideThePage(file) {
    if (!file || file.length > 512) return null;
    let url;
    try {
      url = new URL(file, location.href);
    } catch (e) {
      return null;
    }
    return url.origin === location.origin ? url.href : null;
  }

  // At most `most` bytes, whatever the server says: a script is at most 64 MB, as on the desktop.
  async function fetchBytes(url, most = 256 * 1024 * 1024) {
    const response = await fetch(url, { credentials: "same-origin" });
    if (!response.ok) throw new Error(url + ": " + response.status);
    const told = Number(response.headers.get("content-length"));
    if (told > most) throw new Error(url + " is larger than it may be");
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length > most) throw new Error(url + " is larger than it may be");
    return bytes;
  }

  async function fetchPack(name) {
    const [listing, data] = await Promise.all([
      fetch(name + ".json", { credentials: "same-origin" }).then((r) => {
        if (!r.ok) throw new Error(name + ".json: " + r.status);
        return r.json();
      }),
      fetchBytes(name + ".data"),
    ]);
    if (!listing || !Array.isArray(listing.files) || listing.bytes !== data.length)
      throw new Error(name + ": the pack does not match its listing");
    return { listing, data };
  }

  function unpack(pack) {
    for (const f of pack.listing.files) {
      if (typeof f.path !== "string" || !f.path.startsWith("/") || f.path.includes("..")) continue;
      if (!(f.offset >= 0 && f.size >= 0 && f.offset + f.size <= pack.data.length)) continue;
      const folder = f.path.substring(0, f.path.lastIndexOf("/"));
      if (folder) FS.mkdirTree(folder);
      FS.writeFile(f.path, pack.data.subarray(f.offset, f.offset + f.size));
    }
  }

  // The game's command line, from the page's parameters.
  const args = ["--data", "/kestrin"];
  const seed = params.get("seed");
  if (seed !== null) {
    if (!/^[0-9]{1,12}$/.test(seed)) fail("seed=" + seed.slice(0, 40) + " is not a number");
    else args.push("--seed", seed);
  }
  const siteRelay = document.querySelector('meta[name="kestrin-relay"]')?.content;
  if (params.get("relay")) args.push("--relay", params.get("relay"));
  else if (siteRelay) args.push("--relay", siteRelay);
  if (params.get("room")) args.push("--room", params.get("room"));
  if (params.get("mute") === "1") args.push("--mute");
  const scriptUrl = params.get("script") ? besideThePage(params.get("script")) : null;
  if (params.get("script") && !scriptUrl) fail("script=" + params.get("script").slice(0, 80) + " is not beside the page");
  if (scriptUrl) args.push("--script", "/script.txt");

  // The loop. A turn says how long the game may sleep: 0 for the next animation frame.
  let frame = 0;
  let timer = 0;
  let running = false;
  function turn() {
    frame = 0;
    timer = 0;
    const ms = Module._kestrin_turn();
    if (ms < 0) {
      running = false;
      kestrin.ended = true;
      return;
    }
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()).some((p) => p) : false;
    // A controller is read by looking at it, as often as the display refreshes.
    if (ms <= 20 || pads) frame = requestAnimationFrame(turn);
    else timer = setTimeout(turn, Math.min(ms, 3600000));
  }
  function wake() {
    if (!running || frame) return;
    if (timer) clearTimeout(timer);
    timer = 0;
    frame = requestAnimationFrame(turn);
  }
  for (const type of ["pointerdown", "pointermove", "pointerup", "pointercancel", "touchstart", "touchmove",
    "touchend", "touchcancel", "mousedown", "mousemove", "mouseup", "wheel", "keydown", "keyup", "resize",
    "gamepadconnected", "gamepaddisconnected", "visibilitychange", "focus", "blur", "fullscreenchange",
    "orientationchange"])
    window.addEventListener(type, wake, { capture: true, passive: true });
  document.addEventListener("visibilitychange", wake, { capture: true, passive: true });

  // Full screen, and a phone's landscape with it where the browser allows.
  const fullscreen = document.getElementById("fullscreen");
  fullscreen.addEventListener("click", () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement
        .requestFullscreen({ navigationUI: "hide" })
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock("landscape"))
        .catch(() => {});
    }
    canvas.focus();
  });
  canvas.addEventListener("pointerdown", () => canvas.focus());
  // The button sits in a letterbox bar when there is one wide enough, else small in the corner.
  function placeFullscreenButton() {
    const w = window.innerWidth, h = window.innerHeight;
    const boxW = Math.min(w, (h * 3) / 2), boxH = Math.min(h, (w * 2) / 3);
    const side = (w - boxW) / 2, top = (h - boxH) / 2;
    fullscreen.classList.toggle("small", side < 44 && top < 44);
    fullscreen.style.right = side >= 44 ? Math.floor((side - 34) / 2) + "px" : "";
    fullscreen.style.top = side < 44 && top >= 44 ? Math.floor((top - 34) / 2) + "px" : "";
  }
  placeFullscreenButton();
  window.addEventListener("resize", placeFullscreenButton);

  // The player's settings (volume, sound, colour, the relay) live in the browser's storage, in IndexedDB: written
  // there as soon as the game writes them, and read back before the game starts.
  let keeping = false;
  let keepAgain = false;
  function keep() {
    if (keeping) {
      keepAgain = true;
      return;
    }
    keeping = true;
    FS.syncfs(false, () => {
      keeping = false;
      if (keepAgain) {
        keepAgain = false;
        keep();
      }
    });
  }

  // A tab that grows past its pictures' scale (full screen, a larger window) fetches the sharper ones then.
  let scale = pictureScale();
  let fetchingScale = 0;
  window.addEventListener("resize", () => {
    const wanted = pictureScale();
    if (!running || wanted <= scale || wanted <= fetchingScale) return;
    fetchingScale = wanted;
    fetchPack("data-" + wanted + "x").then(
      (pack) => {
        unpack(pack);
        scale = Math.max(scale, wanted);
        Module._kestrin_pictures_arrived();
        wake();
      },
      (error) => console.info("kestrin: the sharper pictures could not be fetched (" + error.message + ")"),
    );
  });
  const downloads = Promise.all([
    fetchPack("data-common"),
    fetchPack("data-" + scale + "x"),
    scriptUrl ? fetchBytes(scriptUrl, 64 * 1024 * 1024) : Promise.resolve(null),
  ]);
  // Its failure is told once the game asks for the files (in preRun), not as an unhandled rejection before.
  downloads.catch(() => {});

  window.Module = {
    canvas,
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.info(text),
    kestrinWake: wake,
    // The game's code that could not be fetched or compiled, or that stopped: the page says so instead of waiting.
    onAbort: (what) => {
      running = false;
      fail("The game stopped (" + String(what).slice(0, 200) + "). Reload the page to start it again.");
    },
    kestrinKeep: keep,
    // A screenshot (F12) goes to the player's downloads, and leaves the page's memory.
    kestrinDownload: (path) => {
      const url = URL.createObjectURL(new Blob([FS.readFile(path)], { type: "image/png" }));
      const link = document.createElement("a");
      link.href = url;
      link.download = path.substring(path.lastIndexOf("/") + 1);
      link.click();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      FS.unlink(path);
    },
    kestrinEnded: () => {
      running = false;
      kestrin.ended = true;
    },
    kestrinFirstFrame: () => {
      kestrin.firstFrameAt = performance.now();
      status.hidden = true;
      console.log("kestrin: first frame");
    },
    preRun: [
      () => {
        ENV.XDG_CONFIG_HOME = "/kept";
        if (params.get("hold") === "1") ENV.KESTRIN_HOLD_AT_SCREENSHOTS = "1";
        FS.mkdir("/kept");
        FS.mount(IDBFS, {}, "/kept");
        addRunDependency("kestrin-kept");
        FS.syncfs(true, (error) => {
          if (error) console.info("kestrin: the browser's storage cannot be read; settings start afresh");
          removeRunDependency("kestrin-kept");
        });
        addRunDependency("kestrin-data");
        downloads.then(
          ([common, scaled, script]) => {
            unpack(common);
            unpack(scaled);
            if (script) FS.writeFile("/script.txt", script);
            removeRunDependency("kestrin-data");
          },
          (error) => fail("The game's files could not be fetched (" + error.message + "). Reload the page to try again."),
        );
      },
    ],
    onRuntimeInitialized: () => {
      if (!status.textContent.startsWith("Loading")) return;
      const code = Module.callMain(args);
      if (code !== 0 && code !== undefined) {
        fail("The game could not start (status " + code + ").");
        return;
      }
      running = true;
      frame = requestAnimationFrame(turn);
    },
  };

  // Going away: the other side of an online match hears it, and what the game keeps is kept.
  window.addEventListener("pagehide", () => {
    if (running && Module._kestrin_quit) Module._kestrin_quit();
    running = false;
  });
})();
