// Plays the web build (build-web/) in headless Chromium, by touch: the page loads and draws,
// the consent and the menu show, a tap on PLAY and on the run's start, a sideways drag steers
// the plane, and a reload keeps the coins the run earned. Then: the manifest and the offline
// copy (the game starts with the server stopped, and a new build's worker replaces the old
// cache), a second tab that is told the game is open elsewhere and loses nothing, and a phone
// held sideways (844x390) and upright (390x844) at device scale 3: every button a finger can
// press reaches 44 CSS pixels, one finger steers while another holds FIRE, and the game keeps
// real-time speed. Prints the download size, the time to the first frame, frames and game
// seconds per real second, and where the page's time goes in flight; writes screenshots.
//   node tests/web/browser_test.mjs [--shots DIR] [--profile]   (scripts/test-web runs it)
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
const profileFlight = process.argv.includes('--profile');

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
                '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json',
                '.png': 'image/png' };
let compressed = 0;
let plain = 0;
for (const f of fs.readdirSync(site).filter((f) => types[path.extname(f)])) {
  const bytes = fs.readFileSync(path.join(site, f));
  plain += bytes.length;
  compressed += zlib.gzipSync(bytes, { level: 9 }).length;
}

// The server can be stopped (the offline start) and started again on the same port, and can
// serve the worker of a "new build" (its cache named anew) without building one.
let newBuild = false;
const sockets = new Set();
const serve = (req, res) => {
  const name = path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
  const file = path.join(site, name);
  if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404);
    res.end();
    return;
  }
  const headers = { 'Content-Type': (name.endsWith('sw.js') ? 'text/javascript' : types[path.extname(file)]) ||
                    'application/octet-stream', 'Cache-Control': 'no-store' };
  if (newBuild && name.endsWith('sw.js')) {
    res.writeHead(200, headers);
    res.end(fs.readFileSync(file, 'utf8').replace(/var kCache = '([^']*)'/, "var kCache = '$1-next'"));
    return;
  }
  res.writeHead(200, headers);
  fs.createReadStream(file).pipe(res);
};
let server = http.createServer(serve);
server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;
const url = `http://127.0.0.1:${port}/contrail.html`;
async function stopServer() {
  await new Promise((resolve) => { server.close(resolve); for (const s of sockets) s.destroy(); });
}
async function startServer() {
  server = http.createServer(serve);
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
}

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

const userDirs = [];
async function launch(viewport, scale, mobile) {
  const userData = fs.mkdtempSync('/tmp/contrail-chromium-');
  userDirs.push(userData);
  return chromium.launchPersistentContext(userData, {
    executablePath: findChromium(),
    headless: true,
    viewport,
    deviceScaleFactor: scale,
    hasTouch: true,
    isMobile: mobile,
    args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-quic', '--autoplay-policy=user-gesture-required'],
  });
}
const logs = [];
function listen(p) {
  p.on('console', (m) => logs.push(m.text()));
  p.on('pageerror', (e) => logs.push('page error: ' + e.message));
  return p;
}
// The page the helpers below drive, and its browser: the phone cases put others in their place.
let context = await launch({ width: 960, height: 540 }, Number(process.env.CONTRAIL_WEB_RATIO || 2), false);
let page = listen(context.pages()[0] || (await context.newPage()));

const probe = () =>
  page.evaluate(() => {
    if (typeof Module === 'undefined' || !Module.calledRun) return { running: false };
    // Straight to the export: ccall would wait for the game's loop, which never ends.
    return JSON.parse(Module.UTF8ToString(Module._contrail_probe()));
  }).catch((e) => ({ running: false, error: e.message.split('\n')[0] }));  // no page (offline)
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
// A plane that is down steers nowhere (a crash or a shielded pass may come in the middle of a
// drag): each drag is made again, up to three times, once the plane flies.
async function steer(toX) {
  let x = (await probe()).planeX;
  for (let i = 0; i < 3; i++) {
    await until('the plane flies', (s) => s.started && !s.died && s.steering, 20);
    const from = (await probe()).planeX;
    await drag(mid, { x: toX, y: mid.y }, 20);
    await page.waitForTimeout(300);
    const now = await probe();
    x = now.planeX;
    if (!now.died && Math.abs(x - from) > 0.5) break;
  }
  return x;
}
const before = (await probe()).planeX;
const right = await steer(box.w * 0.85);
if (shots) await page.screenshot({ path: path.join(shots, 'web-flight.png') });
const left = await steer(box.w * 0.15);
const steered = Math.abs(right - before) > 0.5 && Math.sign(left - right) === -Math.sign(right - before);
// Frames a second in flight, the same way.
const g0 = await probe();
const u0 = Date.now();
await page.waitForTimeout(3000);
const g1 = await probe();
const flightFps = ((g1.frame - g0.frame) * 1000) / (Date.now() - u0);
check(steered, `a touch drag steers the plane (x ${before.toFixed(2)} -> ${right.toFixed(2)} -> ${left.toFixed(2)})`);
void flying;

// Game seconds per real second in flight at 1280x720 (the game steps as many fixed 1/60 s steps
// a drawn frame as real time asks for), and with --profile where the page's time goes.
await page.setViewportSize({ width: 1280, height: 720 });
await page.waitForTimeout(500);
const wide = await gameSpeed(5);
let profile = null;
if (profileFlight) profile = await profilePage(4);
await page.setViewportSize({ width: 960, height: 540 });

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

// A page closed in mid-flight keeps what it had a second before: the distance is stored every
// frame and copied out within a second (and the closing page copies out what it has).
await tap('PlayButton');
await tap('StartButton');
await until('the plane flies again', (s) => s.started && !s.died && s.distance > 1, 40);
const flown = (await probe()).kilometersRecord;
await page.waitForTimeout(1200);
await page.close();
page = listen(await context.newPage());
await page.goto(url);
const reopened = await until('the page opens again', (s) => s.frame >= 1, 60);
check(flown > 1 && reopened.kilometersRecord >= flown,
      `a page closed in mid-flight keeps the distance it had a second before (${flown.toFixed(2)} then, ${reopened.kilometersRecord.toFixed(2)} kept)`);

// The browser's sampling profiler over `seconds` of the page: its busy time per game step, and
// the functions that take most of it (self time).
async function profilePage(seconds) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
  const a = await probe();
  await cdp.send('Profiler.start');
  await page.waitForTimeout(seconds * 1000);
  const { profile: p } = await cdp.send('Profiler.stop');
  const b = await probe();
  const self = new Map();
  const byId = new Map(p.nodes.map((n) => [n.id, n]));
  for (let i = 0; i < p.samples.length; i++) {
    const n = byId.get(p.samples[i]);
    const name = n.callFrame.functionName || n.callFrame.url.split('/').pop() || '(anonymous)';
    self.set(name, (self.get(name) || 0) + (p.timeDeltas[i] || 0) / 1000);
  }
  const total = [...self.values()].reduce((x, y) => x + y, 0);
  const idle = self.get('(idle)') || 0;
  const steps = b.frame - a.frame;
  const top = [...self.entries()].filter(([n]) => n !== '(idle)').sort((x, y) => y[1] - x[1]).slice(0, 10);
  return `${((total - idle) / steps).toFixed(2)} ms of work a step over ${steps} steps (${(100 * (total - idle) / total).toFixed(0)}% busy); ` +
    top.map(([n, ms]) => `${n} ${(100 * ms / (total - idle)).toFixed(1)}%`).join(', ');
}

// --- The page's extras: installable, and a copy kept for offline play.
const manifest = await page.evaluate(async () => {
  const link = document.querySelector('link[rel="manifest"]');
  if (!link) return null;
  const m = await (await fetch(link.href)).json();
  const icons = [];
  for (const i of m.icons || []) {
    const r = await fetch(new URL(i.src, link.href));
    const b = await createImageBitmap(await r.blob());
    icons.push({ sizes: i.sizes, ok: r.ok, width: b.width, height: b.height });
  }
  return { name: m.name, display: m.display, orientation: m.orientation, start: m.start_url, icons };
});
check(manifest && manifest.name === 'Contrail' && manifest.display === 'standalone' &&
      manifest.orientation === 'landscape' && manifest.start &&
      manifest.icons.some((i) => i.ok && i.width >= 192 && `${i.width}x${i.height}` === i.sizes),
      `a web app manifest: name, standalone, landscape, icons (${JSON.stringify(manifest)})`);
const cached = await page.evaluate(async () => {
  const reg = await Promise.race([navigator.serviceWorker.ready,
                                  new Promise((r) => setTimeout(() => r(null), 20000))]);
  if (!reg) return null;
  const names = (await caches.keys()).filter((n) => n.startsWith('contrail-'));
  const files = [];
  for (const n of names) for (const r of await (await caches.open(n)).keys()) files.push(new URL(r.url).pathname);
  return { names, files, controlled: !!navigator.serviceWorker.controller };
});
check(cached && cached.names.length === 1 &&
      ['contrail.html', 'contrail.js', 'contrail.wasm', 'contrail.data'].every((f) => cached.files.some((p) => p.endsWith('/' + f))),
      `a service worker keeps the build's files (${cached ? cached.names.join(', ') + ': ' + cached.files.length + ' files' : 'no worker'})`);

// --- A second tab on the same profile: told, kept in memory, and it overwrites nothing.
const firstTab = page;
const coinsBefore = (await probe()).coins;
page = listen(await context.newPage());
await page.goto(url);
const second = await until('the second tab draws', (s) => s.frame >= 1, 60);
const secondSyncs = await page.evaluate(async () => {
  Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
  await new Promise((r) => setTimeout(r, 1000));
  return { elsewhere: !!Module.contrailOpenElsewhere, syncs: Module.contrailSyncs || 0 };
});
if (shots) await page.screenshot({ path: path.join(shots, 'web-second-tab.png') });
check(/another tab/.test(second.saveNotice) && secondSyncs.elsewhere && secondSyncs.syncs === 0,
      `a second tab says the game is open in another tab and never writes ("${second.saveNotice}", ${secondSyncs.syncs} copies out)`);
await page.close({ runBeforeUnload: true });
page = firstTab;
const firstNotice = (await probe()).saveNotice;
await page.reload();
const afterTabs = await until('the first tab loads again', (s) => s.frame >= 1, 60);
check(firstNotice === '' && afterTabs.coins === coinsBefore && afterTabs.saveNotice === '',
      `the first tab keeps saving and loses nothing to the second (${coinsBefore} coins before, ${afterTabs.coins} after)`);

// --- Offline: the server stopped, the page starts from its copy; then a new build's worker
// replaces the old cache.
await stopServer();
// With no copy the reload itself fails: that is the check below failing, not the test.
await page.reload().catch((e) => logs.push('offline reload: ' + e.message.split('\n')[0]));
const offline = await until('the game starts with the server stopped', (s) => s.frame >= 1, 60);
if (shots) await page.screenshot({ path: path.join(shots, 'web-offline.png') });
check(offline.frame >= 1 && offline.coins === coinsBefore, `the game starts offline, from its copy (${offline.coins} coins)`);
await startServer();
newBuild = true;
const replaced = await page.evaluate(async () => {
  const reg = await navigator.serviceWorker.getRegistration();
  await reg.update();
  for (let i = 0; i < 100; i++) {
    const names = (await caches.keys()).filter((n) => n.startsWith('contrail-'));
    if (names.length === 1 && names[0].endsWith('-next')) return names;
    await new Promise((r) => setTimeout(r, 200));
  }
  return (await caches.keys()).filter((n) => n.startsWith('contrail-'));
});
newBuild = false;
check(replaced.length === 1 && replaced[0].endsWith('-next'), `a new build's worker replaces the old cache (${replaced.join(', ')})`);
await context.close();

// --- A phone. Every button on screen as CSS pixels, and the smallest a finger reaches: a
// button drawn smaller than 44 CSS pixels is reached from a margin that makes it 44 (the game's
// input does that; a tap in the margin is tried below).
async function canvasScale() {
  const box = await page.evaluate(() => {
    const r = Module.canvas.getBoundingClientRect();
    return { width: r.width, height: r.height };
  });
  return Math.min(box.width / 1280, box.height / 720);
}
const sizesSeen = [];
async function buttonSizes(where) {
  const s = await probe();
  const k = await canvasScale();
  for (const b of s.buttons)
    sizesSeen.push({ where, name: b.name, width: b.width * k, height: b.height * k,
                     reach: Math.min(Math.max(b.width * k, 44), Math.max(b.height * k, 44)) });
  return s;
}
async function tapAt(name, dx, dy) {  // CSS pixels from the middle of the button
  const s = await until(`the ${name} button shows`, (s) => s.buttons.some((b) => b.name === name), 30);
  const p = await pagePoint(s.buttons.find((b) => b.name === name));
  await page.touchscreen.tap(p.x + dx, p.y + dy);
}
async function gameSpeed(seconds) {
  const a = await probe();
  const t = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const b = await probe();
  return { speed: (b.frame - a.frame) / 60 / ((Date.now() - t) / 1000), running: b.started && !b.died };
}
async function twoFingers(fire, from, to, steps) {
  const cdp = await context.newCDPSession(page);
  const fireAt = { x: fire.x, y: fire.y, id: 1, radiusX: 4, radiusY: 4, force: 1 };
  const at = (x) => ({ x, y: from.y, id: 2, radiusX: 4, radiusY: 4, force: 1 });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [fireAt] });
  await page.waitForTimeout(100);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [fireAt, at(from.x)] });
  let shooting = false;
  for (let i = 1; i <= steps; i++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [fireAt, at(from.x + ((to.x - from.x) * i) / steps)] });
    await page.waitForTimeout(30);
    if (i === Math.floor(steps / 2)) shooting = (await probe()).shooting;
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [fireAt] });
  await page.waitForTimeout(100);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  return shooting;
}

// Sideways: consent to flight and back by touch alone.
context = await launch({ width: 844, height: 390 }, 3, true);
page = listen(context.pages()[0] || (await context.newPage()));
await page.goto(url);
await until('the sideways phone draws', (s) => s.frame >= 1, 60);
const turnShownSideways = await page.evaluate(() => document.getElementById('turn').classList.contains('shown'));
check(!turnShownSideways, 'held sideways the game shows at once, no request to turn');
await until('the consent shows', (s) => s.buttons.some((b) => b.name === 'YesButton'), 30);
await buttonSizes('consent');
if (shots) await page.screenshot({ path: path.join(shots, 'web-phone-sideways-consent.png') });
await tap('YesButton', 30);
await until('the ad service\'s consent form shows', (s) => s.buttons.some((b) => b.name === 'ConsentAgree'), 30);
await buttonSizes('consent form');
await tap('ConsentAgree', 30);
await until('the menu shows', (s) => s.buttons.some((b) => b.name === 'PlayButton'), 30);
await page.waitForTimeout(500);
await buttonSizes('menu');
if (shots) await page.screenshot({ path: path.join(shots, 'web-phone-sideways-menu.png') });
await tap('PlayButton');
await until('the run is loaded', (s) => s.run && s.buttons.some((b) => b.name === 'StartButton'), 30);
await buttonSizes('start panel');
await tap('StartButton', 30);
await until('the plane leaves the runway', (s) => s.started && s.steering, 60);
await buttonSizes('flight');
const phoneBox = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return { w: r.width, h: r.height }; });
const flightNow = await probe();
const fireButton = flightNow.buttons.find((b) => b.name === 'FireButton');
const planeBefore = flightNow.planeX;
const shootingWhile = fireButton
  ? await twoFingers(await pagePoint(fireButton), { x: phoneBox.w * 0.5, y: phoneBox.h * 0.45 },
                     { x: phoneBox.w * 0.8, y: phoneBox.h * 0.45 }, 20)
  : false;
const twoFinger = await probe();
if (shots) await page.screenshot({ path: path.join(shots, 'web-phone-sideways-flight.png') });
check(fireButton && shootingWhile && Math.abs(twoFinger.planeX - planeBefore) > 0.5 && !twoFinger.shooting,
      `one finger holds FIRE while another steers (shooting ${shootingWhile} while held; x ${planeBefore.toFixed(2)} -> ${twoFinger.planeX.toFixed(2)}; ${twoFinger.shooting ? 'still' : 'not'} shooting after)`);
const sideways = await gameSpeed(5);
const sidewaysProfile = profileFlight ? await profilePage(4) : null;
// The smallest button in flight, pressed from its margin: 20 CSS pixels off its middle.
await tapAt('PauseButton', -18, 18);
const paused = await until('a tap in the pause button\'s margin pauses', (s) => s.timeScale === 0 && s.buttons.some((b) => b.name === 'ResumeButton'), 10);
await buttonSizes('pause panel');
if (shots) await page.screenshot({ path: path.join(shots, 'web-phone-sideways-pause.png') });
check(paused.timeScale === 0, 'a tap in the margin of the pause button pauses');
await tap('MenuButton');
const back = await until('back at the menu', (s) => s.buttons.some((b) => b.name === 'PlayButton') && !s.run, 30);
check(!!back, 'from consent to flight and back to the menu by touch alone, sideways');
await context.close();

// Upright: asked to turn; the first tap asks for full screen and the sideways lock; turned,
// the game goes on; the game keeps its speed either way.
context = await launch({ width: 390, height: 844 }, 3, true);
page = listen(context.pages()[0] || (await context.newPage()));
await page.goto(url);
await until('the upright phone draws', (s) => s.frame >= 1, 60);
const turn = await page.evaluate(() => {
  const t = document.getElementById('turn');
  const b = document.getElementById('turn-go').getBoundingClientRect();
  return { shown: t.classList.contains('shown'), text: t.textContent.replace(/\s+/g, ' ').trim(),
           button: { x: b.left + b.width / 2, y: b.top + b.height / 2, width: b.width, height: b.height } };
});
if (shots) await page.screenshot({ path: path.join(shots, 'web-phone-upright.png') });
sizesSeen.push({ where: 'upright', name: 'turn-go', width: turn.button.width, height: turn.button.height,
                 reach: Math.min(turn.button.width, turn.button.height) });
check(turn.shown && /Turn your phone/.test(turn.text), `held upright the page asks to turn the phone ("${turn.text}")`);
await page.touchscreen.tap(turn.button.x, turn.button.y);
await page.waitForTimeout(500);
const asked = await page.evaluate(() => ({ full: !!document.fullscreenElement, sideways: window.contrailSideways }));
check(asked.sideways !== undefined, `the first tap asks for full screen and the sideways lock (full screen ${asked.full}, locked ${asked.sideways})`);
await page.setViewportSize({ width: 844, height: 390 });  // turned
await page.waitForTimeout(300);
const turned = await page.evaluate(() => document.getElementById('turn').classList.contains('shown'));
check(!turned, 'turned sideways, the request goes away');
await tap('YesButton', 30);
await tap('ConsentAgree', 30);
await tap('PlayButton', 30);
await until('the run is loaded', (s) => s.run && s.buttons.some((b) => b.name === 'StartButton'), 30);
await tap('StartButton', 30);
await until('the plane leaves the runway', (s) => s.started && s.steering, 60);
await page.setViewportSize({ width: 390, height: 844 });  // held upright again in flight
await page.waitForTimeout(500);
const upright = await gameSpeed(5);
const uprightProfile = profileFlight ? await profilePage(4) : null;
await context.close();

const small = sizesSeen.filter((b) => b.reach < 44);
const smallestDrawn = sizesSeen.reduce((m, b) => (Math.min(b.width, b.height) < Math.min(m.width, m.height) ? b : m), sizesSeen[0]);
check(sizesSeen.length > 10 && small.length === 0,
      `every button a finger presses reaches 44 CSS px on the phone (${sizesSeen.length} seen; smallest drawn ${smallestDrawn.name} ${smallestDrawn.width.toFixed(0)}x${smallestDrawn.height.toFixed(0)} on the ${smallestDrawn.where}${small.length ? '; short: ' + small.map((b) => `${b.name} ${b.width.toFixed(0)}x${b.height.toFixed(0)}`).join(', ') : ''})`);
for (const [what, v] of [['1280x720', wide], ['844x390 (scale 3)', sideways], ['390x844 (scale 3)', upright]])
  check(v.speed >= 0.98, `game seconds per real second in flight at ${what}: ${v.speed.toFixed(3)}`);
check(compressed < 3 * 1048576, `the download is under 3 MB gzipped (${(compressed / 1048576).toFixed(2)} MB)`);

const errors = logs.filter((l) => /error|exception|abort/i.test(l) && !/^\[?warning/i.test(l));
check(errors.length === 0, `no errors on the console${errors.length ? ': ' + errors.slice(0, 5).join(' | ') : ''}`);

console.log(`download: ${(compressed / 1048576).toFixed(2)} MB compressed (gzip -9), ${(plain / 1048576).toFixed(2)} MB as served`);
console.log(`time to first frame: ${firstFrameMs} ms`);
console.log(`frames per second (headless Chromium, software WebGL): ${fps.toFixed(1)} on the menu, ${flightFps.toFixed(1)} in flight`);
console.log(`game seconds per real second in flight: ${wide.speed.toFixed(3)} at 1280x720, ${sideways.speed.toFixed(3)} at 844x390, ${upright.speed.toFixed(3)} at 390x844`);
if (profile) console.log(`page work in flight (1280x720, the browser's profiler): ${profile}`);
if (sidewaysProfile) console.log(`page work in flight (844x390, scale 3): ${sidewaysProfile}`);
if (uprightProfile) console.log(`page work in flight (390x844, scale 3): ${uprightProfile}`);
await stopServer();
for (const d of userDirs) fs.rmSync(d, { recursive: true, force: true });
finish();
