// A first visit fetches the fonts its first paint draws with, and no more:
// the start page's text and each program's window as it stands at the
// start come from the parts the site's build made for what the pages show
// at once (scripts/fonts.py), never from the part of the rest, which holds
// most of the glyphs, and no part comes twice (parts whose ranges overlap
// are both fetched). On a phone the window is drawn in the outline face:
// laying it out fetches no bitmap font. The program's module is held back,
// so that what is counted is the page's own first paint; the page's
// requests are the browser's resource timing, on a server of the test's
// own, so that no file comes from another test's cache.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { ENGINES, lacking, launchBrowser, serveSite, stopServing, watchedPage } from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const pages = ['index', 'seg7demo', 'baudfind', 'radixconv', 'board51'];
const SCREENS = [
  { name: 'desktop', viewport: { width: 1024, height: 768, deviceScaleFactor: 1 } },
  // Lighthouse's phone: the window shrunk, 1.75 device pixels a pixel.
  { name: 'phone', viewport: { width: 412, height: 823, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true } },
];

for (const engine of ENGINES) {
  describe(engine, () => {
    let browser;
    before(async () => { browser = await launchBrowser(engine); });
    after(async () => { await browser?.close(); });

    for (const screen of SCREENS) {
      for (const name of pages) {
        test(`${name}, ${screen.name}: the first paint fetches the font parts it draws with, each once`, async (t) => {
          if (screen.viewport.isMobile) {
            const why = lacking(browser, 'touch', 'deviceScale');
            if (why) {
              t.skip(why);
              return;
            }
          }
          const site = await serveSite(siteDir, 0, { hold: name === 'index' ? [] : [`${name}.wasm`] });
          const page = await watchedPage(browser, screen.viewport);
          try {
            await page.goto(`${site.origin}/${name}.html`);
            if (name !== 'index') await page.waitForSelector('.tk-early.tk-placed', { visible: true });
            const fonts = await page.evaluate(() => document.fonts.ready.then(() => performance
              .getEntriesByType('resource').map((entry) => new URL(entry.name).pathname.slice(1))
              .filter((file) => file.endsWith('.woff2'))));
            assert.deepEqual(fonts.filter((file) => file.endsWith('-cjk.woff2')), [], 'no part of the rest');
            assert.deepEqual(fonts.filter((file, at) => fonts.indexOf(file) !== at), [], 'no part twice');
            assert.ok(fonts.some((file) => /-start(-[a-z0-9]+)*\.woff2$/.test(file)), `a start part among ${fonts}`);
            if (screen.name === 'phone' && name !== 'index') {
              assert.deepEqual(fonts.filter((file) => file.startsWith('song-px-')), [], 'no bitmap font');
            }
            assert.deepEqual(page.problems, []);
          } finally {
            site.release();
            await page.close();
            await stopServing(site.server);
          }
        });
      }
    }
  });
}
