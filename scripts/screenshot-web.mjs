// Usage: node scripts/screenshot-web.mjs SITE_DIR OUTPUT.png
// The README's picture of seg7demo in the browser: the site served on the
// loopback address, headless Chromium, P0 = 28 and P2 = BF typed as a user
// would, and the window cut out of the page.
import { clickCentre, launchBrowser, openProgram, serveSite, typeInto } from '../tests/browser/harness.mjs';

const [siteDir, output] = process.argv.slice(2);
const site = await serveSite(siteDir);
const browser = await launchBrowser();
try {
  const page = await openProgram(browser, site.origin, 'seg7demo');
  await typeInto(page, '段码', '28');
  await page.keyboard.press('Tab');
  await typeInto(page, '位码', 'BF');
  await clickCentre(page, '滑块条1');
  const frame = await (await page.$('.tk-window')).boundingBox();
  await page.screenshot({ path: output, clip: { x: frame.x - 8, y: frame.y - 8, width: frame.width + 16, height: frame.height + 16 } });
} finally {
  await browser.close();
  site.server.close();
}
