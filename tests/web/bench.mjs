// The colouring frame in the browser against the native build, on this machine's software GL:
// both play level Cake with the scripted player at 540 x 960 and log the time between drawn frames
// (JM_FRAME_TIMES); the frames while the pieces are being coloured are compared, by their medians.
//   node tests/web/bench.mjs SITE_DIR NATIVE_BINARY
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, normalize } from "node:path";
import { createInterface } from "node:readline";
import { launchChromium, serve } from "./common.mjs";

const site = process.argv[2] || "build/web/site";
const native = process.argv[3] || "build/release/app/jellymould";
const level = process.env.JM_BENCH_LEVEL || "Cake";
const windowsWanted = Number(process.env.JM_BENCH_WINDOWS || 6); // of 60 frames each
const width = 540, height = 960;

// Reads the game's log lines: the frame-time windows logged while the scripted player colours.
// Calls done(ms per frame of each window) once enough windows are in, or the colouring ends.
function colouringWindows(done) {
  let colouring = false, skipped = false, finished = false;
  const windows = [];
  const finish = () => { if (!finished) { finished = true; done(windows); } };
  return (line) => {
    if (/autoplay: waiting for the syringe/.test(line)) colouring = true;
    else if (/autoplay: waiting for the finish button/.test(line)) { if (colouring) finish(); colouring = false; }
    const m = /frames: \d+ in \d+ ms, ([\d.]+) ms a frame, ([\d.]+) ms of it in the loop/.exec(line);
    if (!m || !colouring) return;
    if (!skipped) { skipped = true; return; } // straddles the start of the colouring
    windows.push({ frame: Number(m[1]), loop: Number(m[2]) });
    if (windows.length >= windowsWanted) finish();
  };
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[Math.floor(v.length / 2)] : NaN;
}

function runNative() {
  return new Promise((resolve, reject) => {
    const data = mkdtempSync(join(tmpdir(), "jm-bench-native-"));
    const child = spawn(native, ["--headless", "--level", level, "--autoplay", "--data-dir", data],
      { env: { ...process.env, JM_FRAME_TIMES: "1", LP_NUM_THREADS: process.env.LP_NUM_THREADS || "4" }, stdio: ["ignore", "ignore", "pipe"] });
    const lines = createInterface({ input: child.stderr });
    const onLine = colouringWindows((windows) => { child.kill("SIGKILL"); resolve(windows); });
    lines.on("line", onLine);
    child.on("error", reject);
    child.on("exit", () => { rmSync(data, { recursive: true, force: true }); resolve([]); });
  });
}

async function runBrowser() {
  const server = await serve(normalize(join(process.cwd(), site)));
  const browser = await launchChromium(width, height);
  try {
    const page = await browser.newPage();
    const windows = new Promise((resolve) => {
      const onLine = colouringWindows(resolve);
      page.on("console", (m) => onLine(m.text()));
      page.on("pageerror", (e) => { console.error("web-bench: " + e); resolve([]); });
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/?level=${level}&autoplay&frametimes`, { waitUntil: "load" });
    const result = await Promise.race([windows, new Promise((r) => setTimeout(() => r([]), 900000))]);
    const canvas = await page.evaluate(() => {
      const a = GL.currentContext ? GL.currentContext.GLctx.getContextAttributes() : {};
      return `${Module.canvas.width} x ${Module.canvas.height}, device pixel ratio ${devicePixelRatio}, ` +
        `antialias ${a.antialias}, alpha ${a.alpha}, preserveDrawingBuffer ${a.preserveDrawingBuffer}`;
    });
    console.log(`browser canvas: ${canvas}`);
    return result;
  } finally {
    await browser.close();
    server.close();
  }
}

// Each window's mean time between frames, and how much of it the game's own loop took (in a
// browser the GPU process works beside the page, so the rest is mostly waiting on it).
const show = (name, windows) =>
  console.log(`${name} colouring frames (ms, 60-frame means, loop in brackets): ` +
    windows.map((w) => `${w.frame.toFixed(1)} (${w.loop.toFixed(1)})`).join(" "));
const nativeWindows = await runNative();
show("native", nativeWindows);
const browserWindows = await runBrowser();
show("browser", browserWindows);
const n = median(nativeWindows.map((w) => w.frame)), b = median(browserWindows.map((w) => w.frame));
console.log(`native colouring frame: ${n.toFixed(1)} ms`);
console.log(`browser colouring frame: ${b.toFixed(1)} ms`);
console.log(`browser vs native: ${(b / n).toFixed(2)} x`);
process.exit(Number.isFinite(b / n) ? 0 : 1);
