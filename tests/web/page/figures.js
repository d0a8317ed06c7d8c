// The page's figures, measured, not tested: on a 1080 x 2400 phone, the frame times over level 1
// and level 9 played by touch, the time to the first frame and to home from the local server, and
// the tab's memory at the end. Usage: node figures.js (the page in build-web/page, or WG_PAGE_DIR).
'use strict';
const s = require('./support.js');

async function level(browser, url, stores, picture, sceneName, script) {
  const context = await browser.createBrowserContext();
  const page = await s.openPage(context, url, 'test&seed=1', s.longPhone);
  await s.launchWith(page, stores);
  await s.openLevel(page, picture, s.scene(sceneName), sceneName);
  await page.evaluate(() => window.whirligo.frames());
  // The play from the level's first touch: after its start line, or after the level list's button.
  const from = sceneName === 'Ball_Maker' ? 'up @Level_Main_1.png' : 'start ';
  await s.playScript(page, script, from);
  const figures = s.frameFigures(await page.evaluate(() => window.whirligo.frames()));
  Object.assign(figures, await s.memory(page));
  await context.close();
  return figures;
}

(async () => {
  const server = await s.startServer();
  const browser = await s.launchBrowser();
  try {
    const context = await browser.createBrowserContext();
    const opened = Date.now();
    const page = await s.openPage(context, server.url, 'test&seed=1', s.longPhone);
    await page.waitForFunction(() => !document.getElementById('splash'), {timeout: 30000, polling: 20});
    console.log(`first frame: ${Date.now() - opened} ms after opening`);
    await s.waitFor(page, s.scene('Main_Scrren'), 20, 'home');
    console.log(`home: ${Date.now() - opened} ms after opening (the splash screen lasts its own seconds)`);
    await context.close();
    const open = (upTo) => s.storeLines('level_09.wgs').map(([k, t, v]) => {
      const m = /^Which_Phase_Done_(\d+)$/.exec(k);
      return [k, t, m && Number(m[1]) <= upTo ? '1' : v];
    });
    console.log('level 1:', JSON.stringify(await level(browser, server.url, open(1), 'Level_Main_1.png', 'Ball_Maker', 'level_01.wgs')));
    console.log('level 9:', JSON.stringify(await level(browser, server.url, open(9), 'Level_Main_9.png', 'Shaving_Selection', 'level_09.wgs')));
  } finally {
    await browser.close();
    await server.stop();
  }
})();
