// Plays the web build (build-web/) in headless Chromium, by touch: the page loads and draws,
// the consent and the menu show, a tap on PLAY and on the run's start, a sideways drag steers
// the plane, and a reload keeps the coins the run earned. Prints the download size, the time to
// the first frame and the frames per second, and writes screenshots of the menu and of flight.
//   node tests/web/browser_test.mjs [--shots DIR]      (scripts/test-web installs and runs it)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.CONTRAIL_WEB_DIR || path.join(here, '../../build-web'));
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? path.resolve(process.argv[shotsAt + 1]) : null;

let passed = 0;
let failed = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (ok) passed++;
  else failed++;
  return ok;
}
function finish() {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

if (!fs.existsSync(path.join(site, 'contrail.html'))) {
  console.error(`browser test: no ${site}/contrail.html (run scripts/build-web)`);
  process.exit(2);
}

// The files as a browser gets them, compressed (as a server would send them).
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };
let compressed = 0;
let plain = 0;
for (const f of fs.readdirSync(site).filter((f) => types[path.extname(f)])) {
  const bytes = fs.readFileSync(path.join(site, f));
  plain += bytes.length;
  compressed += zlib.gzipSync(bytes, { level: 9 }).length;
}

const server = http.createServer((req, res) => {
  const name = path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
  const file = path.join(site, name);
  if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                       'Cache-Control': 'no-store' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/contrail.html`;

function findChromium() {
  if (process.env.CONTRAIL_CHROMIUM) return process.env.CONTRAIL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {}
  }
  console.error('browser test: no chromium on PATH (apt-get install chromium, or set CONTRAIL_CHROMIUM)');
  process.exit(2);
}

const userData = fs.mkdtempSync('/tmp/contrail-chromium-');
const context = await chromium.launchPersistentContext(userData, {
  executablePath: findChromium(),
  headless: true,
  viewport: { width: 960, height: 540 },
  deviceScaleFactor: Number(process.env.CONTRAIL_WEB_RATIO || 2),
  hasTouch: true,
  isMobile: false,
  args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--no-first-run', '--disable-quic', '--autoplay-policy=user-gesture-required'],
});
const page = context.pages()[0] || (await context.newPage());
const logs = [];
page.on('console', (m) => logs.push(m.text()));
page.on('pageerror', (e) => logs.push('page error: ' + e.message));

const probe = () =>
  page.evaluate(() => {
    if (typeof Module === 'undefined' || !Module.calledRun) return { running: false };
    // Straight to the export: ccall would wait for the game's loop, which never ends.
    return JSON.parse(Module.UTF8ToString(Module._contrail_probe()));
  });
async function until(what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  let s;
  while (Date.now() < end) {
    s = await probe();
    if (s.running && test(s)) return s;
    await page.waitForTimeout(100);
  }
  check(false, `${what} (within ${seconds} s; last state: ${JSON.stringify(s).slice(0, 400)})`);
  console.log(logs.slice(-20).join('\n'));
  await context.close();
  server.close();
  finish();
}

// Where a button drawn on the 1280x720 canvas is on the page: the canvas is letterboxed into
// the window, as the game's input maps it back.
async function pagePoint(button) {
  const box = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  const scale = Math.min(box.width / 1280, box.height / 720);
  const ox = box.x + (box.width - 1280 * scale) / 2;
  const oy = box.y + (box.height - 720 * scale) / 2;
  return { x: ox + (button.x + button.width / 2) * scale, y: oy + (button.y + button.height / 2) * scale };
}
async function tap(name, seconds = 20) {
  const s = await until(`the ${name} button shows`, (s) => s.buttons.some((b) => b.name === name), seconds);
  const p = await pagePoint(s.buttons.find((b) => b.name === name));
  await page.touchscreen.tap(p.x, p.y);
  return s;
}
async function drag(from, to, steps) {
  const cdp = await context.newCDPSession(page);
  const point = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from.x, from.y) });
  for (let i = 1; i <= steps; i++) {
    const x = from.x + ((to.x - from.x) * i) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(x, from.y) });
    await page.waitForTimeout(30);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const started = Date.now();
await page.goto(url);
const first = await until('the game draws its first frame', (s) => s.frame >= 1, 60);
const firstFrameMs = Date.now() - started;
check(true, `the page loads and draws (first frame after ${firstFrameMs} ms)`);

const size = await page.evaluate(() => ({ css: Module.canvas.getBoundingClientRect().width,
  pixels: Module.canvas.width, window: window.innerWidth, ratio: window.devicePixelRatio }));
check(Math.abs(size.css - size.window) < 1 && Math.abs(size.pixels - size.css * size.ratio) < 2,
      `the canvas fills the window at its pixel ratio (${size.css} CSS px, ${size.pixels} px, ratio ${size.ratio})`);
await page.setViewportSize({ width: 800, height: 600 });
await page.waitForTimeout(500);
const resized = await page.evaluate(() => ({ css: Module.canvas.getBoundingClientRect().width, pixels: Module.canvas.width }));
check(Math.abs(resized.css - 800) < 1 && Math.abs(resized.pixels - 800 * size.ratio) < 2,
      `the canvas follows the window's size (${resized.css} CSS px, ${resized.pixels} px)`);
await page.setViewportSize({ width: 960, height: 540 });

// Sound waits for the first tap where the browser asks for one (SDL resumes its audio then).
const audio = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
const audioBefore = await audio();
await tap('YesButton', 30);
await page.waitForTimeout(300);
const audioAfter = await audio();
// (Headless Chromium lets a page play before any gesture, so only the after is certain here.)
check(audioAfter === 'running', `audio plays after the first tap (${audioBefore} before it, ${audioAfter} after)`);
await tap('ConsentAgree', 30);
check(true, 'the consent and the ad service\'s consent form show; both taken by taps');
const menu = await until('the menu shows with PLAY', (s) => s.buttons.some((b) => b.name === 'PlayButton'), 30);
check(true, `the menu shows (${menu.scene})`);
await page.waitForTimeout(500);
if (shots) await page.screenshot({ path: path.join(shots, 'web-menu.png') });

// Frames a second, on the menu: the game's own frame count over five seconds of real time.
const f0 = await probe();
const t0 = Date.now();
await page.waitForTimeout(5000);
const f1 = await probe();
const fps = ((f1.frame - f0.frame) * 1000) / (Date.now() - t0);

await tap('PlayButton');
await until('the run is loaded', (s) => s.run, 30);
await tap('StartButton', 30);
const flying = await until('the run starts', (s) => s.started && s.plane, 30);
check(true, 'PLAY and START taken by taps; the run is under way');
await until('the plane leaves the runway', (s) => s.steering, 60);

// A drag to the right, then one to the left: the plane follows each way.
const box = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return { w: r.width, h: r.height }; });
const mid = { x: box.w / 2, y: box.h * 0.6 };
const before = (await probe()).planeX;
await drag(mid, { x: box.w * 0.85, y: mid.y }, 20);
await page.waitForTimeout(300);
const right = (await probe()).planeX;
if (shots) await page.screenshot({ path: path.join(shots, 'web-flight.png') });
await drag(mid, { x: box.w * 0.15, y: mid.y }, 20);
await page.waitForTimeout(300);
const left = (await probe()).planeX;
const steered = Math.abs(right - before) > 0.5 && Math.sign(left - right) === -Math.sign(right - before);
// Frames a second in flight, the same way.
const g0 = await probe();
const u0 = Date.now();
await page.waitForTimeout(3000);
const g1 = await probe();
const flightFps = ((g1.frame - g0.frame) * 1000) / (Date.now() - u0);
check(steered, `a touch drag steers the plane (x ${before.toFixed(2)} -> ${right.toFixed(2)} -> ${left.toFixed(2)})`);
void flying;

// Coins: shots that hit and pickups pay them, and the store keeps them at once. A run that
// ends first is started again.
const coinsBy = Date.now() + 150000;
for (;;) {
  const s = await probe();
  if (s.coins > 0) break;
  if (Date.now() > coinsBy) {
    check(false, `a run earns coins within 150 s (${JSON.stringify(s).slice(0, 300)})`);
    break;
  }
  const restart = s.buttons.find((b) => b.name === 'RestartButton' || b.name === 'StartButton');
  if (restart && !s.started) {
    const p = await pagePoint(restart);
    await page.touchscreen.tap(p.x, p.y);
  } else if (s.buttons.some((b) => b.name === 'RestartButton')) {
    await tap('RestartButton');
  }
  await page.waitForTimeout(500);
}
await page.waitForTimeout(1500);  // a commit, and the copy to IndexedDB after it
const kept = (await probe()).coins;
// The page going to the background copies the data folder out as well: paused, the game
// commits nothing, so the copy that follows is the page's own.
const pause = (await probe()).buttons.find((b) => b.name === 'PauseButton');
if (pause) {
  const p = await pagePoint(pause);
  await page.touchscreen.tap(p.x, p.y);
}
await page.waitForTimeout(1500);
const syncs = await page.evaluate(async () => {
  const settled = Module.contrailSyncs || 0;
  await new Promise((resolve) => setTimeout(resolve, 700));
  const before = Module.contrailSyncs || 0;
  if (before !== settled) return { before, after: before, busy: true };  // still copying: no proof
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return { before, after: Module.contrailSyncs || 0 };
});
check(syncs.after > syncs.before, `hiding the page copies the data folder to IndexedDB (${syncs.before} copies, then ${syncs.after}${syncs.busy ? '; the game was still writing' : ''})`);
await page.reload();
const again = await until('the page loads again', (s) => s.frame >= 1, 60);
check(kept > 0 && again.coins === kept, `a reload keeps the coins (${kept} before, ${again.coins} after)`);

const errors = logs.filter((l) => /error|exception|abort/i.test(l) && !/^\[?warning/i.test(l));
check(errors.length === 0, `no errors on the console${errors.length ? ': ' + errors.slice(0, 5).join(' | ') : ''}`);

console.log(`download: ${(compressed / 1048576).toFixed(2)} MB compressed (gzip -9), ${(plain / 1048576).toFixed(2)} MB as served`);
console.log(`time to first frame: ${firstFrameMs} ms`);
console.log(`frames per second (headless Chromium, software WebGL): ${fps.toFixed(1)} on the menu, ${flightFps.toFixed(1)} in flight`);
await context.close();
server.close();
fs.rmSync(userData, { recursive: true, force: true });
finish();
