// The toolkit's contract cases on the browser backend, in a page of each
// headless engine: the same table of cases the desktop backend and the
// in-memory one pass. CONFORMANCE_DIR names the built page's folder. The
// cases' output is read from the page, where it keeps every line it prints
// (classic WebDriver hears no console).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { ENGINES, launchBrowser, serveSite } from './harness.mjs';

let site;

before(async () => {
  site = await serveSite(path.resolve(process.env.CONFORMANCE_DIR || 'conformance'));
});

after(() => {
  site?.server.close();
});

for (const engine of ENGINES) {
  test(`${engine}: the browser backend keeps the toolkit contract`, async () => {
    const browser = await launchBrowser(engine);
    try {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(`page error: ${error}`));
      await page.goto(`${site.origin}/index.html`);
      await page.waitForFunction(() => globalThis.conformanceResult !== undefined, { timeout: 120000 });
      const { failed, output } = await page.evaluate(() => ({
        failed: globalThis.conformanceResult, output: globalThis.conformanceOutput.join('\n'),
      }));
      const report = [output, ...errors].join('\n');
      assert.match(report, /\[  PASSED  \] \d+ tests?\./, report);
      assert.equal(failed, 0, report);
    } finally {
      await browser.close();
    }
  });
}
