// Browser tests of the WebAssembly build: serves build/web/site on 127.0.0.1, drives Debian's
// headless Chromium (software WebGL2 through SwiftShader) with puppeteer-core, and checks the page
// loads cleanly, shows the game, takes a touch drag, keeps a finished level across a reload,
// survives a corrupted save in IndexedDB, and keeps the canvas to two pixels per CSS pixel.
import { readFileSync, writeFileSync } from "node:fs";
import { join, normalize } from "node:path";
import { inflateSync } from "node:zlib";
import { launchChromium, serve } from "./common.mjs";

const site = process.argv[2] || "build/web/site";
const outDir = process.argv[3] || "build/web/test-out";

// Distinct colours (4 bits a channel) of a PNG screenshot: enough to tell a drawn game from a blank page.
function countColours(png) {
  let pos = 8, width = 0, height = 0;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos), type = png.toString("latin1", pos + 4, pos + 8);
    if (type === "IHDR") { width = png.readUInt32BE(pos + 8); height = png.readUInt32BE(pos + 12); }
    if (type === "IDAT") idat.push(png.subarray(pos + 8, pos + 8 + length));
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const bpp = (raw.length / height - 1) / width, stride = width * bpp;
  let prev = Buffer.alloc(stride);
  const seen = new Set();
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? line[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
      let p = 0;
      if (filter === 1) p = a; else if (filter === 2) p = b; else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) { const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c); p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      line[x] = (line[x] + p) & 255;
    }
    for (let x = 0; x < width; x += 3) seen.add(((line[x * bpp] >> 4) << 8) | ((line[x * bpp + 1] >> 4) << 4) | (line[x * bpp + 2] >> 4));
    prev = line;
  }
  return seen.size;
}

const failures = [];
function check(name, ok, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
  if (!ok) failures.push(name);
}

async function main() {
  const server = await serve(normalize(join(process.cwd(), site)));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchChromium(360, 640);
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); if (/prefs:|files:|player:/.test(m.text())) console.log("  game: " + m.text()); });
    page.on("pageerror", (e) => errors.push(String(e)));

    // 1. First start: the loading screen, then the first level, with no console error.
    const started = Date.now();
    await page.goto(base, { waitUntil: "load" });
    await page.waitForFunction("window.jellyReady === true", { timeout: 60000 });
    const firstFrameMs = Date.now() - started;
    console.log(`first frame after ${firstFrameMs} ms`);
    await new Promise((r) => setTimeout(r, 6000)); // the loading bar fills, the level opens
    const shot = join(outDir, "web-first-level.png");
    await page.screenshot({ path: shot });
    const colours = countColours(readFileSync(shot));
    check("the game is drawn", colours > 24, `${colours} colours`);
    check("no console error", errors.length === 0, errors.slice(0, 3).join(" | "));

    // 2. A touch drag moves a piece (the frame changes under a drag across the table).
    const region = { x: 227, y: 447, width: 60, height: 80 }; // around the stem on the table
    const before = await page.screenshot({ encoding: "base64", clip: region });
    const client = await page.createCDPSession();
    const touch = async (type, x, y) => client.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }] });
    await touch("touchStart", 257, 487);
    for (let i = 1; i <= 12; ++i) await touch("touchMove", 257 - i * 6, 487 - i * 12);
    await touch("touchEnd");
    await new Promise((r) => setTimeout(r, 1500));
    const after = await page.screenshot({ encoding: "base64", clip: region });
    check("a touch drag moves the piece away from where it lay", before !== after);

    // 3. A level finished by the scripted player survives a reload (JM_WEB_TEST_QUICK=1 skips it:
    // on software WebGL the level takes several minutes).
    if (!process.env.JM_WEB_TEST_QUICK) {
    await page.goto(base + "?level=Pear&autoplay", { waitUntil: "load" });
    await page.waitForFunction("window.jellyDone !== undefined", { timeout: 900000 });
    const done = await page.evaluate("window.jellyDone");
    check("autoplay finishes Pear", done === 0, `exit ${done}`);
    await page.goto(base, { waitUntil: "load" });
    await page.waitForFunction("window.jellyReady === true", { timeout: 60000 });
    const kept = await page.evaluate(() => {
      let record = "", files = [];
      try { record = FS.readFile("/data/prefs.json", { encoding: "utf8" }); } catch (e) {}
      try { files = FS.readdir("/data"); } catch (e) {}
      return { record, files };
    });
    check("the result is kept after a reload",
      /levelName\\?":0[,}]/.test(kept.record) && kept.files.includes("ScreenshotPreviewPear.png"), kept.files.join(", ")); // Pear is level 0
    await page.screenshot({ path: join(outDir, "web-after-reload.png") });
    }

    // 4. A corrupted save starts a new record and keeps the bad text aside.
    // What the page does when it is hidden (a phone switching apps): the game saves and the files
    // go to IndexedDB; then leave for a page of the same origin that does not run the game.
    await page.evaluate(() => Module._jm_page_hidden());
    await new Promise((r) => setTimeout(r, 1500));
    await page.goto(base + "blank.html", { waitUntil: "load" });
    const corrupted = await page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open("/data");
      open.onerror = () => resolve(false);
      open.onsuccess = () => {
        const tx = open.result.transaction("FILE_DATA", "readwrite");
        const files = tx.objectStore("FILE_DATA");
        const get = files.get("/data/prefs.json");
        get.onsuccess = () => {
          if (!get.result) { resolve(false); return; }
          get.result.contents = new TextEncoder().encode("{ this is not json");
          get.result.timestamp = new Date();
          files.put(get.result, "/data/prefs.json");
        };
        tx.oncomplete = () => resolve(true);
        tx.onerror = () => resolve(false);
      };
    }));
    check("the stored record can be corrupted for the test", corrupted === true);
    await page.goto(base, { waitUntil: "load" });
    await page.waitForFunction("window.jellyReady === true", { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 6000));
    const files = await page.evaluate(() => FS.readdir("/data"));
    check("a corrupt store is kept aside", files.some((f) => /prefs\.json\.corrupt/.test(f)), files.join(", "));
    writeFileSync(join(outDir, "web-files.txt"), files.join("\n"));

    // 5. A phone's third pixel per CSS pixel is not drawn: the canvas stops at two.
    await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    await page.goto(base, { waitUntil: "load" });
    await page.waitForFunction("window.jellyReady === true", { timeout: 60000 });
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    check("at three device pixels per CSS pixel the canvas has two", canvas[0] === 720 && canvas[1] === 1280, canvas.join(" x "));
  } finally {
    await browser.close();
    server.close();
  }
  if (failures.length) { console.log(`web-test: ${failures.length} failed`); process.exit(1); }
  console.log("web-test: all passed");
}

main().catch((e) => { console.error(e); process.exit(1); });
