// Each program's page shows the window as it stands at the start before the
// program has loaded (built with the site): it looks as the program's own
// window will, in the same place, so that nothing jumps when that one takes
// its place; it takes no input and names no control, so that neither a user
// nor a screen reader can act on a window that cannot answer.
//
// The program's module is held back by the server while the page shows the
// early window, then let through.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { PNG } from 'pngjs';
import { ENGINES, launchBrowser, serveSite, stopServing } from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const programs = ['seg7demo', 'baudfind', 'radixconv', 'board51'];
// Of the window's pixels compared, the share that must be the same: no
// channel off by more than a shade, which is as far as an engine's
// smoothing of an edge that falls between device pixels may differ from
// one drawing of a box to the next.
const IDENTICAL = 0.995;
const SHADE = 0x20;
const SCREENS = [
  { name: 'desktop', viewport: { width: 1024, height: 768, deviceScaleFactor: 1 } },
  // A window narrower than seg7demo's and baudfind's: both shrink to fit.
  { name: 'narrow', viewport: { width: 460, height: 740, deviceScaleFactor: 1 } },
];

// The window's frame and every element in it that shows (the early window
// leaves out the tab pages not chosen), in document order, in the page's
// pixels, and what the comparison leaves out: the pictures (drawn only by
// the program), the focused control (its caret and selection) and the
// round lamps, whose smoothed outlines WebKitGTK does not draw the same
// way twice (their fills are compared instead).
function shapeOf(selector) {
  const frame = document.querySelector(selector);
  const rect = (element) => {
    const box = element.getBoundingClientRect();
    return [box.left, box.top, box.width, box.height];
  };
  const parts = [...frame.querySelectorAll('*')].filter((element) => element.getClientRects().length > 0);
  const focused = document.activeElement && frame.contains(document.activeElement)
    ? (document.activeElement.closest('.tk-check, .tk-slider') || document.activeElement) : null;
  return {
    frame: rect(frame),
    parts: parts.map((element) => [element.localName, ...rect(element)]),
    skipped: [...frame.querySelectorAll('.tk-picture'), ...(focused ? [focused] : []),
      ...[...frame.querySelectorAll('.tk-lamp ellipse')].map((shape) => shape.parentElement)].map(rect),
    fills: [...frame.querySelectorAll('.tk-lamp > *')].map((shape) => shape.getAttribute('fill')),
    transform: frame.style.transform,
    outline: frame.classList.contains('tk-outline-text'),
    values: [...frame.querySelectorAll('input, textarea')].filter((box) => box.getClientRects().length > 0)
      .map((box) => (box.type === 'checkbox' ? box.checked : box.value)),
    named: [...frame.querySelectorAll('[aria-label], [data-control], [data-name], [role]')].length,
  };
}

async function settled(page) {
  await page.evaluate(() => {
    for (const box of document.querySelectorAll('input, textarea')) box.style.caretColor = 'transparent';
  });
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((done) => {
    requestAnimationFrame(() => requestAnimationFrame(() => done()));
  })));
}

async function shot(page, frame) {
  const [x, y, width, height] = frame;
  const image = await page.screenshot({ clip: { x, y, width, height }, encoding: 'base64' });
  return PNG.sync.read(Buffer.from(image, 'base64'));
}

// The share of identical pixels outside the rectangles left out, each
// rectangle in the page's pixels and the images taken at `origin`.
function sameShare(one, other, origin, skipped) {
  let same = 0, compared = 0;
  const left = (x, y) => skipped.some(([sx, sy, sw, sh]) =>
    x + origin[0] >= Math.floor(sx) && x + origin[0] < Math.ceil(sx + sw) &&
    y + origin[1] >= Math.floor(sy) && y + origin[1] < Math.ceil(sy + sh));
  const width = Math.min(one.width, other.width), height = Math.min(one.height, other.height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      if (left(x, y)) continue;
      const at = (y * one.width + x) * 4, there = (y * other.width + x) * 4;
      ++compared;
      if ([0, 1, 2].every((channel) => Math.abs(one.data[at + channel] - other.data[there + channel]) <= SHADE)) ++same;
    }
  }
  return same / compared;
}

for (const engine of ENGINES) {
  describe(engine, () => {
    let browser;
    before(async () => { browser = await launchBrowser(engine); });
    after(async () => { await browser?.close(); });

    for (const screen of SCREENS) {
      for (const program of programs) {
        test(`${program}, ${screen.name}: the window shows before the program, as the program will show it`, async () => {
          const site = await serveSite(siteDir, 0, { hold: [`${program}.wasm`] });
          const page = await browser.newPage();
          try {
            await page.setViewport(screen.viewport);
            await page.goto(`${site.origin}/${program}.html`);
            await page.waitForSelector('.tk-early.tk-placed', { visible: true });
            await settled(page);
            const early = await page.evaluate(shapeOf, '.tk-early');
            assert.equal(early.named, 0, 'the early window names no control');
            assert.equal(await page.$('.tk-window'), null);
            const earlyImage = await shot(page, early.frame);

            // A click and keys on the early window reach nothing.
            const field = early.parts.findIndex(([tag]) => tag === 'input');
            if (field >= 0) {
              const [, x, y, width, height] = early.parts[field];
              await page.mouse.click(x + width / 2, y + height / 2);
              await page.keyboard.type('19', { delay: 10 });
              assert.deepEqual((await page.evaluate(shapeOf, '.tk-early')).values, early.values);
            }

            site.release();
            await page.waitForSelector('.tk-window', { visible: true });
            await page.waitForFunction(() => !document.querySelector('.tk-early'));
            await settled(page);
            const live = await page.evaluate(shapeOf, '.tk-window');
            assert.deepEqual(live.frame, early.frame, 'the frame stays where it was');
            assert.equal(live.transform, early.transform);
            assert.equal(live.outline, early.outline);
            assert.deepEqual(live.values, early.values, 'the boxes hold what they held, and nothing typed before');
            assert.deepEqual(live.fills, early.fills, 'the lamps are lit as they were');
            assert.equal(live.parts.length, early.parts.length);
            live.parts.forEach((part, at) => assert.deepEqual(part, early.parts[at], `element ${at} (${part[0]})`));
            const liveImage = await shot(page, live.frame);
            if (engine === 'webkit' && live.transform !== '') {
              console.log(`${engine} ${program} ${screen.name}: pixels not compared: WebKitGTK smooths the text of a ` +
                'shrunk window one way in the early window and another in the program\'s (95.9 % the same for ' +
                'seg7demo); places, sizes, scale and faces are compared above');
              return;
            }
            const share = sameShare(earlyImage, liveImage, live.frame, live.skipped);
            console.log(`${engine} ${program} ${screen.name}: ${(share * 100).toFixed(2)} % of the window the same, ` +
              'the focused control, the pictures and the round lamps left out');
            assert.ok(share >= IDENTICAL, `${(share * 100).toFixed(2)} % identical`);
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
