// Usage: node scripts/screenshot-phone.mjs SITE_DIR OUTPUT.png [PROGRAM]
// The README's picture of a program on a phone: the site served on the
// loopback address, headless Chromium as a phone held upright (360 x 740,
// two device pixels a pixel, touch), P0 = 28 and P2 = BF typed after a tap
// for seg7demo, and the screen's top cut out to below the window.
import { control, launchBrowser, openProgram, serveSite } from '../tests/browser/harness.mjs';

const [siteDir, output, program = 'seg7demo'] = process.argv.slice(2);
const PHONE = { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const site = await serveSite(siteDir);
const browser = await launchBrowser();
try {
  const page = await openProgram(browser, site.origin, program, PHONE);
  const tapAndType = async (name, text) => {
    const box = await (await page.$(control(name))).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await page.$eval(control(name), (field) => field.select());
    await page.keyboard.type(text, { delay: 10 });
  };
  if (program === 'seg7demo') {
    await tapAndType('段码', '28');
    await tapAndType('位码', 'BF');
  }
  await page.evaluate(() => document.fonts.ready);
  const frame = await (await page.$('.tk-window')).boundingBox();
  await page.screenshot({ path: output, clip: { x: 0, y: 0, width: PHONE.width, height: Math.ceil(frame.y + frame.height + 16) } });
} finally {
  await browser.close();
  site.server.close();
}
