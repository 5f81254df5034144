// The page's side of the browser build: the loading bar until the game's first frame, the game's
// command line from the address (?level=Pear&autoplay), the saved files in IndexedDB, audio that
// starts on the first touch, and no page gestures (scroll, zoom, long-press menu) over the game.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const fill = document.getElementById("fill");
  const status = document.getElementById("status");
  const loader = document.getElementById("loader");

  // ?level=Pear&autoplay&frames=600 -> --level Pear --autoplay --frames 600
  function argumentsFromAddress() {
    const args = [];
    const allowed = ["level", "autoplay", "frames", "seed", "fixed-dt", "quality", "compute"];
    for (const [key, value] of new URLSearchParams(location.search)) {
      if (!allowed.includes(key)) continue;
      args.push("--" + key);
      if (value !== "") args.push(value);
    }
    return args;
  }

  // The canvas has devicePixelRatio pixels to a CSS pixel, up to two: a phone's third is hardly
  // seen at arm's length and would cost more than twice the fill.
  const maxPixelRatio = 2;
  const ratio = Object.getOwnPropertyDescriptor(window, "devicePixelRatio");
  if (ratio && ratio.get && ratio.configurable)
    Object.defineProperty(window, "devicePixelRatio",
      { get: () => Math.min(ratio.get.call(window) || 1, maxPixelRatio), configurable: true });

  for (const type of ["touchstart", "touchmove", "touchend", "gesturestart", "dblclick", "contextmenu"])
    canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  document.addEventListener("contextmenu", (e) => e.preventDefault());

  function unlockAudio() {
    const ctx = window.AL && AL.currentCtx && AL.currentCtx.audioCtx;
    if (ctx && ctx.state !== "running") ctx.resume();
  }
  for (const type of ["pointerdown", "touchend", "keydown"]) window.addEventListener(type, unlockAudio, true);

  // The browser may never run another frame once the page is hidden: save now.
  function pageHidden() { if (window.Module && Module._jm_page_hidden) Module._jm_page_hidden(); }
  window.addEventListener("pagehide", pageHidden);
  document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") pageHidden(); });

  let total = 0;
  const Module = {
    canvas,
    arguments: argumentsFromAddress(),
    preRun: [function () {
      // The data folder lives in IndexedDB; the game starts only after it has been read back.
      FS.mkdir("/data");
      FS.mount(IDBFS, {}, "/data");
      Module.addRunDependency("syncfs");
      FS.syncfs(true, function (err) {
        if (err) console.warn("storage: could not read saved files (" + err + "); starting fresh");
        Module.removeRunDependency("syncfs");
      });
      ENV.JELLYMOULD_DATA_DIR = "/data";
      ENV.JM_CONTENT_DIR = "/content";
      // ?frametimes: the game logs the time between its frames (the browser benchmark reads it).
      if (new URLSearchParams(location.search).has("frametimes")) ENV.JM_FRAME_TIMES = "1";
    }],
    setStatus(text) { if (text) status.textContent = text.replace(/\(.*\)/, ""); },
    monitorRunDependencies(left) {
      total = Math.max(total, left);
      fill.style.width = (total ? (100 * (total - left)) / total : 100) + "%";
    },
    // Called by the game after its first frame is on screen.
    firstFrame() { fill.style.width = "100%"; loader.classList.add("done"); window.jellyReady = true; },
    // Called by the game when its loop ends (a scripted run, or a quit), with its exit code.
    gameOver(code) { window.jellyDone = code; },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
  };
  // Saved files go to IndexedDB as soon as the game has written them.
  Module.syncSavedFiles = function () {
    if (Module.syncing) { Module.syncAgain = true; return; }
    Module.syncing = true;
    FS.syncfs(false, function (err) {
      Module.syncing = false;
      if (err) console.warn("storage: could not save to IndexedDB (" + err + ")");
      if (Module.syncAgain) { Module.syncAgain = false; Module.syncSavedFiles(); }
    });
  };
  // The safe area of a phone's screen, in CSS pixels.
  Module.safeArea = function () {
    const s = getComputedStyle(document.getElementById("safe"));
    return [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map((v) => parseFloat(v) || 0);
  };
  window.Module = Module;
})();
