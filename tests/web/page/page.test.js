// The game's page in Debian's headless Chromium on a phone's screen, played by touches as a child
// would: from a fresh profile through the splash, home and the level list into level 1, sound
// started by the first touch; a switch a closed tab keeps; level 12 to the completion screen; back
// from a level; the background; and play offline from the service worker.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const s = require('./support.js');

let server, browser;
const figures = {};

before(async () => {
  server = await s.startServer();
  browser = await s.launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  for (const [what, f] of Object.entries(figures)) console.log(`# page figures: ${what}: ${JSON.stringify(f)}`);
});

test('a fresh profile: splash, home, the level list and level 1; sound from the first touch', async () => {
  const context = await browser.createBrowserContext();
  const opened = Date.now();
  const page = await s.openPage(context, server.url);
  await page.waitForFunction(() => !document.getElementById('splash'), {timeout: 30000, polling: 50});
  figures.firstFrameMs = Date.now() - opened;
  let d = await s.dump(page);
  assert.equal(d.scene, 'SplashScreen');
  assert.equal(d.audio.web.unlocked, false, 'no sound before the first touch');
  assert.equal(d.audio.web.musicHeard, false);
  await s.waitFor(page, s.scene('Main_Scrren'), 20, 'home');
  figures.homeMs = Date.now() - opened;
  // The advertising configuration went out through fetch; no name resolves here, so it failed.
  assert.ok(page.wgLog.some((l) => /configuration request failed \((?!this build has no network)/.test(l)),
            page.wgLog.join('\n'));
  await s.toLevelList(page);
  await s.waitFor(page, (d) => d.audio.web.unlocked && d.audio.web.musicHeard, 5, 'sound after the first touch');
  await s.waitUntil(page, (await s.gameTime(page)) + 2.5);
  await s.tapPicture(page, 'Level_Main_1.png');
  await s.waitFor(page, s.scene('Ball_Maker'), 20, 'level 1');
  await context.close();
});

test('a switch turned off by touch stays off when the tab is closed at once', async () => {
  const context = await browser.createBrowserContext();
  const page = await s.openPage(context, server.url);
  await s.waitFor(page, s.scene('Main_Scrren'), 20, 'home');
  await s.waitUntil(page, (await s.gameTime(page)) + 2.5);
  assert.equal((await s.dump(page)).store.isMusicOn, true);
  await s.tapPicture(page, 'mainscreen_music_on.png');
  await s.waitFor(page, (d) => d.store.isMusicOn === false, 5, 'music switched off');
  await page.close();
  const again = await s.openPage(context, server.url);
  const d = await s.dump(again);
  assert.equal(d.store.isMusicOn, false, 'the switch survives the closed tab');
  assert.equal(d.audio.musicVolume, 0);
  await context.close();
});

test('full storage: the game says so and play goes on', async () => {
  const context = await browser.createBrowserContext();
  const full = await context.newPage();
  await full.evaluateOnNewDocument(() => {
    Storage.prototype.setItem = function () {
      throw new DOMException('the quota is used up', 'QuotaExceededError');
    };
  });
  const log = [];
  full.on('console', (m) => log.push(m.text()));
  await full.emulate({viewport: {width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true}});
  await full.goto(`${server.url}?test&seed=1`);
  await full.waitForFunction(() => window.whirligo && window.whirligo.time() > 0, {timeout: 60000, polling: 100});
  await s.toLevelList(full);
  assert.equal(log.filter((l) => /storage is full or refused \(QuotaExceededError\)/.test(l)).length, 1, log.join('\n'));
  await context.close();
});

test('level 12 played by touch from launch to the completion screen', async () => {
  const context = await browser.createBrowserContext();
  const page = await s.openPage(context, server.url, 'test&seed=1');
  await s.launchWith(page, s.storeLines('level_12.wgs'));
  const expects = await s.playScript(page, 'level_12.wgs');
  await s.checkExpects(page, expects);
  assert.equal((await s.dump(page)).scene, 'Game_Over_Scean');
  figures.memoryAfterLevel12 = await s.memory(page);
  await context.close();
});

test('back leaves a level; hidden and shown again, the game pauses and comes back', async () => {
  const context = await browser.createBrowserContext();
  const page = await s.openPage(context, server.url);
  const level = await s.openLevel(page, 'Level_Main_1.png', (d) => !['LevelScreen', 'Loading_Screen'].includes(d.scene),
                                  'level 1');
  await s.sleep(1000);
  await page.evaluate(() => history.back());
  await s.waitFor(page, (d) => d.scene === 'LevelScreen', 20, `back from ${level.scene}`);

  const setHidden = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: hidden ? 'hidden' : 'visible', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const t0 = await s.gameTime(page);
  await s.sleep(500);
  let d = await s.dump(page);
  assert.equal(d.time, t0, 'no frames in the background');
  assert.equal(d.audio.musicVolume, 0);
  await setHidden(false);
  await s.sleep(500);
  d = await s.dump(page);
  assert.ok(d.time > t0, 'frames again in the foreground');
  assert.ok(d.audio.musicVolume > 0);
  await context.close();
});

test('offline: with the server stopped the page loads from the service worker and plays', async () => {
  const context = await browser.createBrowserContext();
  const port = server.port;
  let page = await s.openPage(context, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller ||
                             navigator.serviceWorker.ready.then(() => true), {timeout: 30000});
  await page.evaluate(async () => {
    const keys = await caches.keys();
    const cache = await caches.open(keys.find((k) => k.startsWith('whirligo-')));
    for (;;) { if ((await cache.keys()).length >= 8) return; await new Promise((r) => setTimeout(r, 100)); }
  });
  await page.close();
  await server.stop();
  try {
    page = await s.openPage(context, server.url);
    await s.toLevelList(page, 'the level list offline');
  } finally {
    server = await s.startServer(port);
    await context.close();
  }
});

