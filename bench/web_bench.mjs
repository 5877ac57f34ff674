// Figures of the web build, in the system's headless Chromium: what a page
// costs to fetch, how soon its window is painted against an empty page with
// one canvas, how long a key release takes in radixconv, and how a
// million-character paste is taken. Prints one table.
//
// Usage: node bench/web_bench.mjs SITE_DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, serveSite } from '../tests/browser/harness.mjs';

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const programs = ['seg7demo', 'baudfind', 'radixconv'];
const PAIRS = 15;
const PASTE_TRIALS = 3;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Everything one program page fetches on a first visit, compressed as a web
// server would send it; and the whole site, which the service worker then
// keeps for use offline.
function compressedSize(files) {
  let raw = 0;
  let compressed = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(siteDir, file));
    raw += bytes.length;
    // Fonts and pictures are compressed already; servers send them as they are.
    compressed += /\.(woff2|png)$/.test(file) ? bytes.length : zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, compressed };
}

function transferSize(program) {
  // Every font counts, though a page fetches only those of the sizes it shows.
  const fonts = fs.readdirSync(siteDir).filter((file) => file.endsWith('.woff2'));
  return compressedSize([`${program}.html`, 'site.js', `${program}.js`, `${program}.wasm`, 'style.css',
    `${program}-icon.png`, 'manifest.webmanifest', 'sw.js', ...fonts]);
}

function siteSize() {
  return compressedSize(fs.readdirSync(siteDir, { recursive: true })
    .filter((file) => fs.statSync(path.join(siteDir, file)).isFile()));
}

// Navigation to the first paint with content, in milliseconds: a first
// visit in a browser profile of its own, or a repeat visit in one where the
// page's service worker already keeps the site.
async function firstPaint(context, url) {
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
  const paint = await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0].startTime);
  await page.close();
  return paint;
}

async function firstVisitPaint(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    return await firstPaint(context, url);
  } finally {
    await context.close();
  }
}

// A profile that has visited the page once, its worker active and the
// site in its cache.
async function visitedOnce(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await page.close();
  return context;
}

async function keyRelease(browser, origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/radixconv.html`);
  await page.waitForSelector('.tk-window', { visible: true });
  const perRelease = await page.evaluate(() => {
    const field = document.querySelector('[aria-label="输入10"]');
    field.value = '255';
    // The key up of "5" in 输入10 (control 0), as the page hands it over.
    const rounds = 2000;
    const start = performance.now();
    for (let round = 0; round < rounds; ++round) {
      field.value = '255';
      Module.tkDeliver(1, 0, 1, 53, 0, 0, 0, false, false);
    }
    return (performance.now() - start) / rounds;
  });
  await page.close();
  return perRelease;
}

// The key release after a million digits pasted into one of radixconv's
// fields, timed inside the page: the handler's two ConvertRadix calls and
// the writing of their results, without the layout that follows.
async function millionRelease(browser, origin, field, control, character) {
  const page = await browser.newPage();
  await page.goto(`${origin}/radixconv.html`);
  await page.waitForSelector('.tk-window', { visible: true });
  const handled = await page.evaluate((name, id, text) => {
    const box = document.querySelector(`[aria-label="${name}"]`);
    box.value = text;
    box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
    // The key up of Ctrl+V, as the page hands it over.
    const start = performance.now();
    Module.tkDeliver(1, id, 1, 86, 1, 0, 0, false, false);
    return performance.now() - start;
  }, field, control, character.repeat(1000000));
  await page.close();
  return handled;
}

// A million characters pasted into a field as a person pastes them: the
// clipboard holds them, the field is clicked and its text selected, and
// Ctrl+V is pressed and let go. The time from the first key until the page
// paints again: Chrome's own insertion, the key releases of V and of Ctrl
// (each converts in radixconv), and the layout of what they wrote. The
// paste comes a second after the window shows, as a person's would.
async function millionPaste(browser, origin, program, field, character) {
  const page = await browser.newPage();
  await page.goto(`${origin}/${program}.html`);
  await page.waitForSelector('.tk-window', { visible: true });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const selector = `[aria-label="${field}"]`;
  await page.click(selector);
  await page.$eval(selector, (box) => box.select());
  await page.evaluate((text) => navigator.clipboard.writeText(text), character.repeat(1000000));
  const start = Date.now();
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV');
  await page.keyboard.up('Control');
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  const answered = Date.now() - start;
  const pasted = await page.$eval(selector, (box) => box.value.length);
  await page.close();
  if (pasted !== 1000000) throw new Error(`${program} ${field}: ${pasted} characters arrived, not a million`);
  return answered;
}

const site = await serveSite(siteDir);
const floorDir = fs.mkdtempSync('/tmp/web-floor-');
fs.writeFileSync(path.join(floorDir, 'index.html'),
  '<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head><body>' +
  '<canvas id="c" width="500" height="350"></canvas><script>' +
  'const c = document.getElementById("c").getContext("2d"); c.fillStyle = "#e4ecf7"; c.fillRect(0, 0, 500, 350);' +
  '</script></body></html>');
const floor = await serveSite(floorDir);
const browser = await launchBrowser();
await browser.defaultBrowserContext().overridePermissions(site.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
const rows = [];
try {
  for (const program of programs) {
    const { raw, compressed } = transferSize(program);
    rows.push([`${program}: first visit transfer, compressed`, `${(compressed / 1024).toFixed(0)} KB`,
      `${(raw / 1024).toFixed(0)} KB raw`, compressed <= 600 * 1024 ? 'met' : 'MISSED', '<= 600 KB']);
  }
  const whole = siteSize();
  rows.push(['site: kept for offline use after a visit', `${(whole.compressed / 1024).toFixed(0)} KB`,
    `${(whole.raw / 1024).toFixed(0)} KB raw`, '-', 'fetched by the worker after the page']);
  for (const program of programs) {
    const url = `${site.origin}/${program}.html`;
    const repeatContext = await visitedOnce(browser, url);
    const first = { paints: [], ratios: [] };
    const repeat = { paints: [], ratios: [] };
    const floors = [];
    try {
      for (let pair = 0; pair < PAIRS; ++pair) {
        const empty = await firstVisitPaint(browser, `${floor.origin}/index.html`);
        const measured = await firstVisitPaint(browser, url);
        const again = await firstPaint(repeatContext, url);
        floors.push(empty);
        first.paints.push(measured);
        first.ratios.push(measured / empty);
        repeat.paints.push(again);
        repeat.ratios.push(again / empty);
      }
    } finally {
      await repeatContext.close();
    }
    rows.push([`${program}: navigation to first paint, first visit`, `${median(first.paints).toFixed(1)} ms`,
      `${median(floors).toFixed(1)} ms floor`, `${median(first.ratios).toFixed(2)}x`, 'empty page, one canvas']);
    rows.push([`${program}: navigation to first paint, repeat visit (worker)`, `${median(repeat.paints).toFixed(1)} ms`,
      `${median(floors).toFixed(1)} ms floor`, `${median(repeat.ratios).toFixed(2)}x`, 'empty page, one canvas']);
  }
  const release = await keyRelease(browser, site.origin);
  rows.push(['radixconv: key release in 输入10', `${(release * 1000).toFixed(0)} us`, '-',
    release <= 1 ? 'met' : 'MISSED', '<= 1 ms']);
  // Control ids follow the layout's rows: 输入10 is 0, 输入16 is 1.
  for (const [field, control, character] of [['输入10', 0, '9'], ['输入16', 1, 'F']]) {
    const times = [];
    for (let trial = 0; trial < PASTE_TRIALS; ++trial) {
      times.push(await millionRelease(browser, site.origin, field, control, character));
    }
    rows.push([`radixconv: key release after a million "${character}" in ${field}`,
      `${median(times).toFixed(0)} ms`, `${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)} ms`,
      Math.max(...times) <= 1000 ? 'met' : 'MISSED', 'ConvertRadix twice <= 1 s']);
  }
  const pastes = [
    ['radixconv', '输入10', '9'], ['radixconv', '输入16', 'F'], ['radixconv', '输入2', '1'],
    ['seg7demo', '段码', 'F'], ['baudfind', '编辑框1', '9'],
  ];
  for (const [program, field, character] of pastes) {
    const times = [];
    for (let trial = 0; trial < PASTE_TRIALS; ++trial) {
      times.push(await millionPaste(browser, site.origin, program, field, character));
    }
    // Met only when the slowest trial answered in time.
    rows.push([`${program}: million "${character}" pasted in ${field} by Ctrl+V`, `${median(times)} ms`,
      `${Math.min(...times)}-${Math.max(...times)} ms`, Math.max(...times) <= 2000 ? 'met' : 'MISSED',
      'answering <= 2 s']);
  }
} finally {
  await browser.close();
  site.server.close();
  floor.server.close();
  fs.rmSync(floorDir, { recursive: true });
}
const widths = [0, 1, 2, 3, 4].map((column) => Math.max(...rows.map((row) => String(row[column]).length)));
for (const row of rows) console.log(`| ${row.map((cell, column) => String(cell).padEnd(widths[column])).join(' | ')} |`);
