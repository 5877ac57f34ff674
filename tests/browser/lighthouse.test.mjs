// Lighthouse's audits of every page as the site's own server sends it
// (scripts/serve-site.sh, nginx: compressed, with its caching and security
// headers), in the mobile profile: accessibility, best practices and SEO
// each at 100, every audit that costs points named in the failure. In
// Chromium alone, the one engine Lighthouse drives; performance is
// bench/web_run.sh's, as its score moves with this machine's load. And
// every text file a page loads reaches Chromium as its brotli copy, the
// smallest the build wrote: a gzip copy among them is a first visit a
// third heavier in that file.
// SITE_DIR names the built site; the server's configuration is beside it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { ENGINES, launchBrowser } from './harness.mjs';
import { audit, failing, launchChrome, PHONE, score } from './lighthouse-run.mjs';
import { serveReal } from './real-server.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const pages = ['index', 'seg7demo', 'baudfind', 'radixconv', 'board51'];
const CATEGORIES = ['accessibility', 'best-practices', 'seo'];

describe('Lighthouse, mobile', { skip: !ENGINES.includes('chromium') && 'Lighthouse drives Chromium alone' }, () => {
  let server;
  let chrome;
  before(async () => {
    server = await serveReal(siteDir);
    chrome = await launchChrome();
  });
  after(async () => {
    chrome?.kill();
    await server?.stop();
  });

  for (const page of pages) {
    test(`${page}.html: accessibility, best practices and SEO at 100`, async () => {
      const report = await audit(chrome, `${server.origin}/${page}.html`, CATEGORIES);
      const short = CATEGORIES.filter((category) => score(report, category) < 100)
        .map((category) => `${category} ${score(report, category)}: ${failing(report, category).join('; ')}`);
      assert.deepEqual(short, [], `${page}.html`);
    });
  }

  test('every text file of every page comes brotli, load after load', async () => {
    const browser = await launchBrowser('chromium');
    try {
      const others = [];
      for (let load = 0; load < 5; load++) {
        for (const page of pages) {
          // A context of its own: nothing from the cache or the worker.
          const context = await browser.createBrowserContext();
          const tab = await context.newPage();
          // As Lighthouse loads it: the fault showed only in the phone's timing.
          await tab.emulate(PHONE);
          tab.on('response', (response) => {
            const file = new URL(response.url()).pathname;
            const encoding = response.headers()['content-encoding'];
            if (/\.(html|js|css|wasm|webmanifest)$/.test(file) && encoding !== 'br') others.push(`${file} ${encoding}`);
          });
          await tab.goto(`${server.origin}/${page}.html`, { waitUntil: 'load' });
          await context.close();
        }
      }
      assert.deepEqual(others, []);
    } finally {
      await browser.close();
    }
  });
});
