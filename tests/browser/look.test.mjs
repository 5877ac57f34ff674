// Each program's window looks the same in every engine: the style sheet and
// the page script draw every edge, mark and knob, so a window's screenshot
// in Firefox or WebKit matches Chromium's pixel for pixel, its controls sit
// at the same places and its listing shows as many lines.
//
// What no style sheet reaches is left out of the pixel count, each part
// named in the output:
// - an engine's own scroll bar, classic or overlay, in the strip a scroll
//   bar takes at the right of a box that scrolls;
// - text in an outline face (sizes the face has no bitmaps for), whose
//   glyphs each engine's font rasterizer smooths its own way, and WebKit
//   lays out on whole-pixel advances: there the ink has to be centred on
//   the same place to a pixel and a half;
// - the round lamps' outlines, curves each engine smooths its own way
//   (WebKitGTK not even the same way twice): there the colour at a lamp's
//   middle has to be the same.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { PNG } from 'pngjs';
import {
  ENGINES, clickCentre, launchBrowser, openProgram, serveSite, stopServing, typeInto,
} from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const REFERENCE = 'chromium';
const SCREEN = { width: 1024, height: 768, deviceScaleFactor: 1 };
// Of the pixels compared, the share that must be identical.
const IDENTICAL = 0.97;
// The desktop's scroll bar is 17 px wide; an overlay bar takes no room in
// the layout but is drawn in that strip all the same.
const SCROLL_BAR = 17;

// Where an engine still draws a scene otherwise than Chromium: the test
// runs and shows its outcome, as a TODO with the reason.
const KNOWN = {
  firefox: {
    'board51 例2 shown, paused and reset': 'Firefox\'s scroll bar takes 12 px of the source box\'s width, where ' +
      'headless Chromium\'s and WebKitGTK\'s take none, so the example\'s long lines wrap at other places',
  },
  webkit: {
    'board51 fresh': 'WebKitGTK does not count the focus the program puts on its first button at the start as ' +
      ':focus-visible, so 载入程序… shows no focus mark, where Chromium and Firefox show one',
  },
};

const SCENES = [
  { program: 'seg7demo', state: 'fresh', act: async () => {} },
  {
    program: 'seg7demo', state: '28/BF typed', act: async (page) => {
      await typeInto(page, '段码', '28');
      await page.keyboard.press('Tab');
      await typeInto(page, '位码', 'BF');
    },
  },
  { program: 'baudfind', state: 'fresh', act: async () => {} },
  {
    program: 'baudfind', state: '11059200 listed', act: async (page) => {
      await typeInto(page, '编辑框1', '11059200');
      await clickCentre(page, '按钮1');
      await page.waitForFunction(() => document.title.includes('100%'));
    },
  },
  { program: 'radixconv', state: 'fresh', act: async () => {} },
  {
    program: 'radixconv', state: '255 typed then Tab', act: async (page) => {
      await page.keyboard.type('255', { delay: 10 });
      await page.keyboard.press('Tab');
    },
  },
  { program: 'board51', state: 'fresh', act: async () => {} },
  {
    // The example's source in its box; the board stopped at its start, so
    // that nothing on it moves.
    program: 'board51', state: '例2 shown, paused and reset', act: async (page) => {
      await clickCentre(page, '例2');
      await clickCentre(page, '暂停');
      await clickCentre(page, '复位');
    },
  },
];

// Where the window's parts are, in the window's own pixels: every control,
// the strips scroll bars take, the text boxes in an outline face, and the
// listing's line pitch and the lines it shows.
function layoutOfWindow(scrollBar) {
  const frame = document.querySelector('.tk-window');
  const origin = frame.getBoundingClientRect();
  const inner = (element) => {
    const box = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    const side = (name) => parseFloat(style[name]) || 0;
    return {
      left: box.left - origin.left + side('borderLeftWidth'), top: box.top - origin.top + side('borderTopWidth'),
      right: box.right - origin.left - side('borderRightWidth'), bottom: box.bottom - origin.top - side('borderBottomWidth'),
    };
  };
  const controls = {};
  for (const element of frame.querySelectorAll('[data-control]')) {
    const box = element.getBoundingClientRect();
    controls[element.dataset.control] = [box.left - origin.left, box.top - origin.top, box.width, box.height];
  }
  const scrollBars = [];
  const listings = [];
  for (const element of frame.querySelectorAll('textarea, [data-control]')) {
    const style = getComputedStyle(element);
    if (style.overflowY !== 'scroll' && style.overflowY !== 'auto') continue;
    const box = inner(element);
    const width = Math.max(box.right - box.left - element.clientWidth, scrollBar);
    scrollBars.push({ name: element.dataset.control, rect: [box.right - width, box.top, width, box.bottom - box.top] });
    if (element.tagName !== 'TEXTAREA' || element.value === '') continue;
    // The height of the text's lines unwrapped, where a line too long for
    // the box would take two or more.
    const wrapping = element.style.whiteSpace;
    element.style.whiteSpace = 'pre';
    const textHeight = element.scrollHeight;
    element.style.whiteSpace = wrapping;
    // A text that runs past its box tells the box's line pitch; a shorter
    // one leaves the box's height alone.
    if (textHeight > element.clientHeight) {
      const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
      const pitch = (textHeight - padding) / element.value.split('\n').length;
      listings.push({
        name: element.dataset.control, pitch, fontSize: parseFloat(style.fontSize),
        lines: (element.clientHeight - padding) / pitch,
      });
    }
  }
  const outlineTexts = [];
  for (const element of frame.querySelectorAll('.tk-label, .tk-field, .tk-notes, .tk-button, .tk-check span')) {
    const text = element.value ?? element.textContent;
    if (text === '' || /^["']?TkSongPx/.test(getComputedStyle(element).fontFamily)) continue;
    const box = inner(element);
    outlineTexts.push({
      name: element.closest('[data-control]')?.dataset.control ?? element.getAttribute('aria-label'),
      rect: [box.left, box.top, box.right - box.left, box.bottom - box.top],
    });
  }
  const lamps = [];
  for (const element of frame.querySelectorAll('.tk-lamp')) {
    if (!element.querySelector('ellipse')) continue;
    const box = element.getBoundingClientRect();
    lamps.push({ name: element.dataset.control, rect: [box.left - origin.left, box.top - origin.top, box.width, box.height] });
  }
  const bar = frame.querySelector('.tk-title').getBoundingClientRect();
  const titleBar = [bar.left - origin.left, bar.top - origin.top, bar.width, bar.height];
  return { controls, titleBar, scrollBars, listings, outlineTexts, lamps };
}

async function look(browser, origin, scene) {
  const page = await openProgram(browser, origin, scene.program, SCREEN);
  try {
    await scene.act(page);
    // The caret blinks on a clock of its own in each engine.
    await page.evaluate(() => {
      for (const box of document.querySelectorAll('input, textarea')) box.style.caretColor = 'transparent';
    });
    await page.evaluate(() => document.fonts.ready.then(() => new Promise((done) => {
      requestAnimationFrame(() => requestAnimationFrame(() => done()));
    })));
    const layout = await page.evaluate(layoutOfWindow, SCROLL_BAR);
    const frame = await page.$eval('.tk-window', (element) => {
      const box = element.getBoundingClientRect();
      return { x: box.left, y: box.top, width: box.width, height: box.height };
    });
    const shot = await page.screenshot({ clip: frame, encoding: 'base64' });
    return { ...layout, image: PNG.sync.read(Buffer.from(shot, 'base64')) };
  } finally {
    await page.close();
  }
}

function pixelAt(image, x, y) {
  const at = (y * image.width + x) * 4;
  return [image.data[at], image.data[at + 1], image.data[at + 2]];
}

// The rectangle's pixels, clipped to the image and in whole pixels.
function* pixelsOf(image, [left, top, width, height]) {
  const x0 = Math.max(0, Math.floor(left)), y0 = Math.max(0, Math.floor(top));
  const x1 = Math.min(image.width, Math.ceil(left + width)), y1 = Math.min(image.height, Math.ceil(top + height));
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) yield [x, y];
  }
}

// How much of a rectangle is identical, over its pixels not left out (null
// when none is left), and over all of them.
function compare(reference, other, skipped, rect) {
  let same = 0, compared = 0, sameOverall = 0, all = 0;
  for (const [x, y] of pixelsOf(reference, rect)) {
    const a = pixelAt(reference, x, y), b = pixelAt(other, x, y);
    const identical = a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
    ++all;
    if (identical) ++sameOverall;
    if (skipped[y * reference.width + x]) continue;
    ++compared;
    if (identical) ++same;
  }
  return { share: compared === 0 ? null : same / compared, shareOverall: sameOverall / all };
}

// Where a text's ink sits: the centre of its pixels, each weighed by how
// far it is from the box's commonest colour, so that smoothing spread over
// one row or two weighs the same.
function inkCentre(image, rect) {
  const counts = new Map();
  for (const [x, y] of pixelsOf(image, rect)) {
    const key = pixelAt(image, x, y).join();
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const ground = [...counts].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
  let weight = 0, x = 0, y = 0;
  for (const [column, row] of pixelsOf(image, rect)) {
    const colour = pixelAt(image, column, row);
    const ink = Math.max(...colour.map((value, channel) => Math.abs(value - ground[channel])));
    weight += ink;
    x += ink * column;
    y += ink * row;
  }
  return weight === 0 ? null : { x: x / weight, y: y / weight };
}

const show = (rect) => rect.map((value) => Math.round(value)).join(',');

let site;
const references = new Map();

before(async () => {
  site = await serveSite(siteDir);
  const chromium = await launchBrowser(REFERENCE);
  try {
    for (const scene of SCENES) references.set(scene, await look(chromium, site.origin, scene));
  } finally {
    await chromium.close();
  }
});

after(async () => {
  if (site) await stopServing(site.server);
});

for (const engine of ENGINES) {
  describe(`look in ${engine}`, () => {
    let browser;
    before(async () => {
      if (engine !== REFERENCE) browser = await launchBrowser(engine);
    });
    after(async () => {
      await browser?.close();
    });

    for (const scene of SCENES) {
      const known = KNOWN[engine]?.[`${scene.program} ${scene.state}`];
      test(`${scene.program} ${scene.state}`, { todo: known }, async (t) => {
        const reference = references.get(scene);
        // The desktop draws a listing's lines as high as its text.
        for (const listing of reference.listings) {
          assert.equal(listing.pitch, listing.fontSize, `${REFERENCE}: ${listing.name}'s line pitch`);
        }
        if (engine === REFERENCE) {
          t.diagnostic(`look ${engine} ${scene.program} ${scene.state}: the reference`);
          return;
        }
        const seen = await look(browser, site.origin, scene);

        for (const [name, rect] of Object.entries(reference.controls)) {
          const other = seen.controls[name];
          assert.ok(other, `${name} is in the window`);
          assert.ok(rect.every((value, at) => Math.abs(value - other[at]) <= 1),
            `${name} at ${show(other)}, in ${REFERENCE} at ${show(rect)}`);
        }

        assert.equal(seen.listings.length, reference.listings.length);
        for (const [at, listing] of seen.listings.entries()) {
          assert.equal(listing.pitch, listing.fontSize, `${listing.name}'s line pitch`);
          assert.equal(listing.lines.toFixed(2), reference.listings[at].lines.toFixed(2), `lines ${listing.name} shows`);
          t.diagnostic(`${listing.name} shows ${listing.lines.toFixed(1)} lines ${listing.pitch} px apart`);
        }

        assert.equal(seen.image.width, reference.image.width, 'window width');
        assert.equal(seen.image.height, reference.image.height, 'window height');
        const leftOut = [];
        const bars = new Map([...reference.scrollBars, ...seen.scrollBars].map((bar) => [`${bar.name} ${show(bar.rect)}`, bar]));
        for (const bar of bars.values()) {
          leftOut.push(bar.rect);
          t.diagnostic(`left out: ${bar.name}'s scroll bar strip at ${show(bar.rect)}, the engine's own`);
        }
        for (const text of reference.outlineTexts) {
          leftOut.push(text.rect);
          t.diagnostic(`left out: ${text.name}'s outline-face text at ${show(text.rect)}, smoothed by the engine's rasterizer`);
          const ink = inkCentre(reference.image, text.rect), otherInk = inkCentre(seen.image, text.rect);
          const where = `${text.name}'s ink centred at ${otherInk?.x.toFixed(1)},${otherInk?.y.toFixed(1)}, ` +
            `in ${REFERENCE} at ${ink?.x.toFixed(1)},${ink?.y.toFixed(1)}`;
          assert.ok(ink && otherInk && Math.abs(ink.x - otherInk.x) <= 1.5 && Math.abs(ink.y - otherInk.y) <= 1.5, where);
        }
        if (reference.lamps.length > 0) {
          t.diagnostic(`left out: the outlines of ${reference.lamps.length} round lamps, smoothed by the engine's rasterizer`);
        }
        for (const lamp of reference.lamps) {
          leftOut.push(lamp.rect);
          const [left, top, width, height] = lamp.rect;
          const middle = [Math.floor(left + width / 2), Math.floor(top + height / 2)];
          assert.deepEqual(pixelAt(seen.image, ...middle), pixelAt(reference.image, ...middle), `${lamp.name}'s colour`);
        }
        const { image } = reference;
        const skipped = new Uint8Array(image.width * image.height);
        for (const rect of leftOut) {
          for (const [x, y] of pixelsOf(image, rect)) skipped[y * image.width + x] = 1;
        }
        const { share, shareOverall } = compare(image, seen.image, skipped, [0, 0, image.width, image.height]);
        t.diagnostic(`look ${engine} ${scene.program} ${scene.state}: ${(100 * share).toFixed(1)} % identical ` +
          `(${(100 * shareOverall).toFixed(1)} % of the whole window, nothing left out)`);
        assert.ok(share >= IDENTICAL, `${(100 * share).toFixed(2)} % identical`);
        // A small control drawn by the engine is a small part of a window:
        // each control and the title bar has to match on its own as well.
        const parts = Object.entries({ ...reference.controls, 'title bar': reference.titleBar });
        for (const [name, rect] of parts) {
          const part = compare(image, seen.image, skipped, rect);
          if (part.share === null) continue;
          assert.ok(part.share >= IDENTICAL, `${name}: ${(100 * part.share).toFixed(2)} % identical`);
        }
      });
    }
  });
}
