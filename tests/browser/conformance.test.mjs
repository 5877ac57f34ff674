// The toolkit's contract cases on the browser backend, in a page of the
// system's headless Chromium: the same table of cases the desktop backend
// and the in-memory one pass. CONFORMANCE_DIR names the built page's folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launchBrowser, serveSite } from './harness.mjs';

test('the browser backend keeps the toolkit contract', async () => {
  const site = await serveSite(path.resolve(process.env.CONFORMANCE_DIR || 'conformance'));
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    const output = [];
    page.on('console', (message) => output.push(message.text()));
    page.on('pageerror', (error) => output.push(`page error: ${error}`));
    await page.goto(`${site.origin}/index.html`);
    await page.waitForFunction(() => globalThis.conformanceResult !== undefined, { timeout: 120000 });
    const failed = await page.evaluate(() => globalThis.conformanceResult);
    const report = output.join('\n');
    assert.match(report, /\[  PASSED  \] \d+ tests?\./, report);
    assert.equal(failed, 0, report);
  } finally {
    await browser.close();
    site.server.close();
  }
});
