// What the page's tests share: the server of our own (web/page/serve.py) on a free port, Debian's
// Chromium with a phone's screen and touches, and the game played by touches from the runner's
// scripts (tests/play/*.wgs) or at the pictures the dump's tree places.
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '../../..');
const pageDir = path.resolve(process.env.WG_PAGE_DIR || path.join(root, 'build-web/page'));
// A phone of the game's design size, 640 x 1136 pixels, where the scripts' points are the screen's;
// and a long one of 1080 x 2400 for the figures.
const phone = {width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const longPhone = {width: 360, height: 800, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

// Starts the page's server; resolves to {url, stop()} once it listens.
function startServer(port = 0) {
  const server = spawn('python3', [path.join(root, 'web/page/serve.py'), pageDir, String(port), '--quiet'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let text = '';
    server.once('exit', (code) => reject(new Error(`the page's server ended (${code})`)));
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /(http:\/\/\S+)/.exec(text);
      if (!m) return;
      server.removeAllListeners('exit');
      resolve({
        url: m[1],
        port: Number(new URL(m[1]).port),
        stop: () => new Promise((done) => { server.once('exit', done); server.kill('SIGTERM'); }),
      });
    });
  });
}

async function launchBrowser() {
  return puppeteer.launch({
    executablePath: process.env.WG_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // No name resolves but this machine's: the page's requests reach no other host.
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=user-gesture-required',
           '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'],
  });
}

// A tab of a phone in `context`, opened at the page (?test, seed 1 unless `query` says otherwise).
async function openPage(context, url, query = 'test&seed=1', screen = phone) {
  const page = await context.newPage();
  page.wgLog = [];
  page.on('console', (m) => page.wgLog.push(m.text()));
  page.on('pageerror', (e) => page.wgLog.push('error: ' + e.message));
  await page.emulate({viewport: screen, userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel) Mobile Safari/537.36'});
  await page.goto(`${url}?${query}`);
  await page.waitForFunction(() => window.whirligo && window.whirligo.time() > 0, {timeout: 60000, polling: 100});
  return page;
}

const dump = (page) => page.evaluate(() => window.whirligo.dump());
const gameTime = (page) => page.evaluate(() => window.whirligo.time());
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until the game's clock reaches `t` seconds.
async function waitUntil(page, t) {
  for (;;) {
    const now = await gameTime(page);
    if (now >= t) return now;
    await sleep(Math.min(50, Math.max(2, (t - now) * 1000 - 4)));
  }
}

// Polls `check(dump)` until it holds, for at most `seconds` of the game's clock; the last dump.
async function waitFor(page, check, seconds = 20, what = 'the game') {
  const until = (await gameTime(page)) + seconds;
  for (;;) {
    const d = await dump(page);
    if (check(d)) return d;
    if (d.time > until) throw new Error(`${what}: not reached in ${seconds} s (scene ${d.scene})`);
    await sleep(100);
  }
}

const scene = (name) => (d) => d.scene === name;

async function touchAt(page, kind, point) {
  const ts = page.touchscreen;
  if (kind === 'down') await ts.touchStart(point.x, point.y);
  else if (kind === 'move') await ts.touchMove(point.x, point.y);
  else await ts.touchEnd();
}

// Every node of the dump's tree that shows `picture`.
function findPictures(tree, picture, out = []) {
  if (!tree) return out;
  if (tree.picture === picture && tree.visible !== false) out.push(tree);
  for (const child of tree.children || []) findPictures(child, picture, out);
  return out;
}

// From home, once its buttons listen, to the level list.
async function toLevelList(page, what = 'the level list') {
  await waitFor(page, scene('Main_Scrren'), 20, 'home');
  await waitUntil(page, (await gameTime(page)) + 2.5);
  await tapPicture(page, 'MS_Play.png');
  await waitFor(page, scene('LevelScreen'), 20, what);
}

// From home through the level list into the level behind `picture`: the dump once `reached` holds.
async function openLevel(page, picture, reached, what) {
  await toLevelList(page);
  await waitUntil(page, (await gameTime(page)) + 2.5);
  await tapPicture(page, picture);
  return waitFor(page, reached, 20, what);
}

// The tab's memory: the JavaScript heap and the game's own.
async function memory(page) {
  const m = await page.metrics();
  const wasm = await page.evaluate(() => (typeof HEAPU8 !== 'undefined' ? HEAPU8.length : 0));
  return {jsHeapMB: +(m.JSHeapTotalSize / 1048576).toFixed(1), wasmMB: +(wasm / 1048576).toFixed(1)};
}

// Taps the middle of the node showing `picture` (the last drawn when several do).
async function tapPicture(page, picture) {
  const d = await dump(page);
  const nodes = findPictures(d.tree, picture);
  if (!nodes.length) throw new Error(`no ${picture} in scene ${d.scene}`);
  const [x, y, w, h] = nodes[nodes.length - 1].box;
  const p = await page.evaluate((x, y) => window.whirligo.toPage(x, y, true), x + w / 2, y + h / 2);
  await page.touchscreen.touchStart(p.x, p.y);
  await waitUntil(page, (await gameTime(page)) + 0.05);
  await page.touchscreen.touchEnd();
}

// Where a script's touch goes, in CSS pixels: "x y" in design points, or "@picture[#n]" at the
// middle of the n-th such picture on screen, counted from the front, as the runner aims it.
async function scriptPoint(page, args) {
  let x = Number(args[0]), y = Number(args[1]);
  if (args[0].startsWith('@')) {
    const [, picture, n] = args[0].match(/^@(.*?)(?:#(\d+))?$/);
    const at = await page.evaluate((p, n) => window.whirligo.pictureAt(p, n), picture, Number(n || 1));
    if (!at) throw new Error(`no ${picture} on screen for a touch`);
    ({x, y} = at);
  }
  return page.evaluate((x, y) => window.whirligo.toPage(x, y), x, y);
}

// The touches and waits of a runner script, from the line after `from` (a line's start; from the
// first touch when null), played on the page against the game's clock. Returns its `expect` lines.
async function playScript(page, file, from = null) {
  let lines = fs.readFileSync(path.join(root, 'tests/play', file), 'utf8').split('\n').map((l) => l.trim());
  if (from !== null) lines = lines.slice(lines.findIndex((l) => l.startsWith(from)) + 1);
  const expects = [];
  let due = await gameTime(page);
  for (const line of lines) {
    const [word, ...args] = line.split(/\s+/);
    if (word === 'wait') {
      due += Number(args[0]);
      await waitUntil(page, due);
    } else if (word === 'down' || word === 'move' || word === 'up') {
      await touchAt(page, word, await scriptPoint(page, args));
    } else if (word === 'back') {
      await page.evaluate(() => history.back());
    } else if (word === 'expect') {
      expects.push(args);
    }
  }
  return expects;
}

// Checks a script's `expect key K V` and `expect scene S` lines on the page, within a few seconds.
async function checkExpects(page, expects) {
  for (const [what, ...rest] of expects) {
    if (what === 'key') {
      await waitFor(page, (d) => String(d.store[rest[0]]) === rest[1] || (rest[1] === '1' && d.store[rest[0]] === true), 10,
                    `store ${rest[0]} = ${rest[1]}`);
    } else if (what === 'scene') {
      await waitFor(page, scene(rest[0]), 10, `scene ${rest[0]}`);
    }
  }
}

// Sets saved values as the runner's `store` lines do, then opens the page again to launch on them.
async function launchWith(page, values) {
  for (const [key, type, value] of values) {
    const ok = await page.evaluate((k, t, v) => window.whirligo.setStore(k, t, v), key, type, value);
    if (!ok) throw new Error(`the store did not take ${key}`);
  }
  await page.reload();
  await page.waitForFunction(() => window.whirligo && window.whirligo.time() > 0, {timeout: 60000, polling: 100});
}

function storeLines(file) {
  return fs.readFileSync(path.join(root, 'tests/play', file), 'utf8').split('\n')
    .filter((l) => l.startsWith('store ')).map((l) => l.trim().split(/\s+/).slice(1));
}

// Worst and 95th percentile of frame times in milliseconds.
function frameFigures(times) {
  if (!times.length) return {frames: 0, worst: 0, p95: 0};
  const sorted = [...times].sort((a, b) => a - b);
  return {frames: sorted.length, worst: sorted[sorted.length - 1], p95: sorted[Math.floor(0.95 * (sorted.length - 1))]};
}

module.exports = {
  startServer, launchBrowser, openPage, dump, gameTime, waitFor, waitUntil, scene, tapPicture, toLevelList,
  openLevel, memory, playScript,
  checkExpects, launchWith, storeLines, frameFigures, sleep, pageDir, longPhone,
};
