// Browser tests of the WebAssembly build: serves build/web/site on 127.0.0.1, drives Debian's
// headless Chromium (software WebGL2 through SwiftShader) with puppeteer-core, and checks the page
// loads cleanly, shows the game, takes a touch drag, keeps a finished level across a reload, and
// survives a corrupted save in IndexedDB.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, existsSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import puppeteer from "puppeteer-core";

const site = process.argv[2] || "build/web/site";
const outDir = process.argv[3] || "build/web/test-out";
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };

function serve(root) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = join(root, path === "/" ? "index.html" : path);
    if (!file.startsWith(root) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function chromiumPath() {
  for (const p of [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"]) if (p && existsSync(p)) return p;
  throw new Error("web-test: chromium not found (set CHROMIUM)");
}

const failures = [];
function check(name, ok, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
  if (!ok) failures.push(name);
}

async function main() {
  const server = await serve(normalize(join(process.cwd(), site)));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-quic",
    "--autoplay-policy=no-user-gesture-required", "--window-size=360,640"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), args,
    userDataDir: mkdtempSync(join(tmpdir(), "jm-chromium-")), defaultViewport: { width: 360, height: 640, hasTouch: true, isMobile: true } });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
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
    const colours = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      const probe = document.createElement("canvas");
      probe.width = 64; probe.height = 112;
      const g = probe.getContext("2d");
      g.drawImage(c, 0, 0, 64, 112);
      const d = g.getImageData(0, 0, 64, 112).data;
      const seen = new Set();
      for (let i = 0; i < d.length; i += 4) seen.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
      return seen.size;
    });
    check("the game is drawn", colours > 24, `${colours} colours`);
    check("no console error", errors.length === 0, errors.slice(0, 3).join(" | "));

    // 2. A touch drag moves a piece (the frame changes under a drag across the table).
    const before = await page.screenshot({ encoding: "base64" });
    const client = await page.createCDPSession();
    const touch = async (type, x, y) => client.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }] });
    await touch("touchStart", 95, 520);
    for (let i = 1; i <= 12; ++i) await touch("touchMove", 95 + i * 7, 520 - i * 16);
    await touch("touchEnd");
    await new Promise((r) => setTimeout(r, 1500));
    const after = await page.screenshot({ encoding: "base64" });
    check("a touch drag changes the picture", before !== after);

    // 3. A level finished by the scripted player survives a reload.
    await page.goto(base + "?level=Pear&autoplay", { waitUntil: "load" });
    await page.waitForFunction("window.jellyDone !== undefined", { timeout: 900000 });
    const done = await page.evaluate("window.jellyDone");
    check("autoplay finishes Pear", done === 0, `exit ${done}`);
    await page.goto(base, { waitUntil: "load" });
    await page.waitForFunction("window.jellyReady === true", { timeout: 60000 });
    const kept = await page.evaluate(() => {
      try { return FS.readFile("/data/prefs.json", { encoding: "utf8" }); } catch (e) { return ""; }
    });
    check("the result is kept after a reload", /Pear/.test(kept) && /ScreenshotPreviewPear/.test(kept));
    await page.screenshot({ path: join(outDir, "web-after-reload.png") });

    // 4. A corrupted save starts a new record and keeps the bad text aside.
    await page.evaluate(() => new Promise((resolve) => {
      FS.writeFile("/data/prefs.json", "{ this is not json");
      FS.syncfs(false, resolve);
    }));
    await page.goto(base, { waitUntil: "load" });
    await page.waitForFunction("window.jellyReady === true", { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 6000));
    const files = await page.evaluate(() => FS.readdir("/data"));
    check("a corrupt store is kept aside", files.some((f) => /prefs.*(bad|corrupt|unreadable)/i.test(f) || /\.bad/.test(f)), files.join(", "));
    writeFileSync(join(outDir, "web-files.txt"), files.join("\n"));
  } finally {
    await browser.close();
    server.close();
  }
  if (failures.length) { console.log(`web-test: ${failures.length} failed`); process.exit(1); }
  console.log("web-test: all passed");
}

main().catch((e) => { console.error(e); process.exit(1); });
