// Figures of the web build, in the system's headless Chromium, each beside
// its floor from the same run: what a first visit to a page fetches, how
// soon its window is painted on a first visit and on a repeat visit served
// by the service worker against an empty page with one canvas, how long
// real key releases in radixconv take at the median and at the worst, and
// how a million-character paste is taken against a plain page that writes
// texts of the same lengths into plain inputs. Prints one table.
//
// Usage: node bench/web_bench.mjs SITE_DIR [SECTION...]
// where a section is transfer, paint, keys or paste; all four by default.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, serveSite } from '../tests/browser/harness.mjs';

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const programs = ['seg7demo', 'baudfind', 'radixconv'];
const SECTIONS = ['transfer', 'paint', 'keys', 'paste'];
const sections = process.argv.length > 3 ? process.argv.slice(3) : SECTIONS;
for (const section of sections) {
  if (!SECTIONS.includes(section)) throw new Error(`no section ${section}: one of ${SECTIONS.join(', ')}`);
}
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

// The files a first visit to a page fetches, from the page's own requests
// in a fresh profile until its fonts are in (the service worker's
// precaching of the rest of the site comes after, and counts apart).
async function transferSize(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const files = new Set();
  page.on('requestfinished', (request) => {
    const name = new URL(request.url()).pathname.slice(1);
    if (request.url().startsWith(new URL(url).origin) && name !== '') files.add(name);
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('.tk-window', { visible: true });
  await page.evaluate(() => document.fonts.ready);
  await new Promise((resolve) => setTimeout(resolve, 500));
  await context.close();
  return { ...compressedSize([...files].filter((file) => file !== 'sw.js')), files: files.size };
}

function siteSize() {
  return compressedSize(fs.readdirSync(siteDir, { recursive: true })
    .filter((file) => fs.statSync(path.join(siteDir, file)).isFile()));
}

// Navigation to the first paint with content, in milliseconds: a first
// visit in a browser profile of its own, or a repeat visit in one where the
// page's service worker already keeps the site.
// With it, for a program's page, when the program's own window took the
// place of the one the page carries (the window answers input from then
// on).
async function firstPaint(context, url) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((changes, observer) => {
      if (!document.querySelector('.tk-window') || document.querySelector('.tk-early')) return;
      window.benchLive = performance.now();
      observer.disconnect();
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0);
  const program = await page.evaluate(() => Boolean(document.querySelector('script[data-program]')));
  if (program) await page.waitForFunction(() => window.benchLive !== undefined);
  const paint = await page.evaluate(() => ({
    painted: performance.getEntriesByName('first-contentful-paint')[0].startTime,
    live: window.benchLive,
  }));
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

// radixconv's page with its window shown and the focus in 输入10.
async function radixconvTypingIn10(browser, origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/radixconv.html`);
  await page.waitForSelector('.tk-window', { visible: true });
  await page.focus('[aria-label="输入10"]');
  return page;
}

// The same key releases under the browser's trace, each keyup's dispatch
// on the page's thread: how long it took on the clock and how much of that
// the thread itself ran (its CPU time); the rest it was waiting for one of
// this machine's two cores. The trace's own cost makes both a little
// longer than untraced.
async function keyReleasesTraced(browser, origin, count) {
  const page = await radixconvTypingIn10(browser, origin);
  await page.tracing.start({ categories: ['devtools.timeline'] });
  for (let key = 0; key < count; ++key) await page.keyboard.press(String((key * 7) % 10));
  const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString('utf8'));
  await page.close();
  return trace.traceEvents
    .filter((event) => event.name === 'EventDispatch' && event.ph === 'X' && event.args?.data?.type === 'keyup')
    .map((event) => ({ wall: event.dur / 1000, thread: event.tdur / 1000 }));
}

// Real key releases typed into 输入10, each timed from the moment the page
// hands it to the window's listener to the end of the handler (two
// ConvertRadix calls, the fields and lamps written), without the layout
// that follows. The field selects its text at three digits, so the typing
// runs on through fresh numbers.
async function keyReleases(browser, origin, count) {
  const page = await radixconvTypingIn10(browser, origin);
  await page.evaluate(() => {
    const field = document.querySelector('[aria-label="输入10"]');
    window.releaseTimes = [];
    let start = 0;
    window.addEventListener('keyup', () => { start = performance.now(); }, true);
    // Added after the backend's own listener, so it runs once that is done.
    field.addEventListener('keyup', () => { window.releaseTimes.push(performance.now() - start); });
  });
  for (let key = 0; key < count; ++key) await page.keyboard.press(String((key * 7) % 10));
  const times = await page.evaluate(() => window.releaseTimes);
  await page.close();
  return times;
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
// paints again: the browser's own insertion, the key releases of V and of
// Ctrl (each converts in radixconv), and the layout of what they wrote. The
// paste comes a second after the page shows, as a person's would. Returns
// the time and the lengths of every field's text afterwards.
async function millionPaste(browser, url, selector, character) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector(selector, { visible: true });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.click(selector);
  await page.$eval(selector, (box) => box.select());
  await page.evaluate((text) => navigator.clipboard.writeText(text), character.repeat(1000000));
  const start = Date.now();
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV');
  await page.keyboard.up('Control');
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  const answered = Date.now() - start;
  const lengths = await page.$$eval('input, textarea', (boxes) => boxes.map((box) => box.value.length));
  const pasted = await page.$eval(selector, (box) => box.value.length);
  await page.close();
  if (pasted !== 1000000) throw new Error(`${url} ${selector}: ${pasted} characters arrived, not a million`);
  return { answered, lengths };
}

// The browser's own floor for a paste: a plain page of plain inputs of the
// same size and text size, which on each key release after a paste writes
// texts of the given lengths into the other inputs, as the program writes
// its conversions.
const PASTE_FLOOR_PAGE = `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<style>input { display: block; width: 128px; height: 33px; font-size: 29px; text-align: center; margin: 8px; }</style>
</head><body><script>
const wanted = new URLSearchParams(location.search).get('lengths').split(',').map(Number);
const boxes = wanted.map(() => document.body.appendChild(document.createElement('input')));
let seen = -1;
document.addEventListener('keyup', (event) => {
  const source = boxes.indexOf(event.target);
  if (source < 0 || event.target.value.length === seen) return;
  seen = event.target.value.length;
  boxes.forEach((box, at) => {
    if (at === source) return;
    box.value = '1'.repeat(wanted[at]);
    box.setSelectionRange(0, 0);
  });
});
</script></body></html>`;

const site = await serveSite(siteDir);
const floorDir = fs.mkdtempSync('/tmp/web-floor-');
fs.writeFileSync(path.join(floorDir, 'paste.html'), PASTE_FLOOR_PAGE);
fs.writeFileSync(path.join(floorDir, 'index.html'),
  '<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head><body>' +
  '<canvas id="c" width="500" height="350"></canvas><script>' +
  'const c = document.getElementById("c").getContext("2d"); c.fillStyle = "#e4ecf7"; c.fillRect(0, 0, 500, 350);' +
  '</script></body></html>');
const floor = await serveSite(floorDir);
const browser = await launchBrowser();
for (const origin of [site.origin, floor.origin]) {
  await browser.defaultBrowserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
}
const rows = [];
try {
  if (sections.includes('transfer')) {
    for (const program of programs) {
      const { raw, compressed, files } = await transferSize(browser, `${site.origin}/${program}.html`);
      rows.push([`${program}: first visit transfer, compressed`, `${(compressed / 1024).toFixed(0)} KB`,
        `${(raw / 1024).toFixed(0)} KB raw, ${files} files`, '-', compressed <= 200 * 1024 ? 'met' : 'MISSED', '<= 200 KB']);
    }
    const whole = siteSize();
    rows.push(['site: kept for offline use after a visit', `${(whole.compressed / 1024).toFixed(0)} KB`,
      `${(whole.raw / 1024).toFixed(0)} KB raw`, '-', '-', 'fetched by the worker after the paint']);
  }
  for (const program of sections.includes('paint') ? programs : []) {
    const url = `${site.origin}/${program}.html`;
    const repeatContext = await visitedOnce(browser, url);
    const first = { paints: [], ratios: [], live: [] };
    const repeat = { paints: [], ratios: [], live: [] };
    const floors = [];
    try {
      for (let pair = 0; pair < PAIRS; ++pair) {
        const empty = (await firstVisitPaint(browser, `${floor.origin}/index.html`)).painted;
        const measured = await firstVisitPaint(browser, url);
        const again = await firstPaint(repeatContext, url);
        floors.push(empty);
        for (const [figures, visit] of [[first, measured], [repeat, again]]) {
          figures.paints.push(visit.painted);
          figures.ratios.push(visit.painted / empty);
          figures.live.push(visit.live);
        }
      }
    } finally {
      await repeatContext.close();
    }
    const verdict = (ratio) => (ratio <= 1.5 ? 'met' : 'MISSED');
    for (const [visit, figures] of [['first visit', first], ['repeat visit (worker)', repeat]]) {
      rows.push([`${program}: navigation to first paint, ${visit}`, `${median(figures.paints).toFixed(1)} ms`,
        `${median(floors).toFixed(1)} ms one canvas`, `${median(figures.ratios).toFixed(2)}x`,
        verdict(median(figures.ratios)), '<= 1.5x floor']);
      rows.push([`${program}: navigation to the program's own window, ${visit}`, `${median(figures.live).toFixed(1)} ms`,
        `${median(floors).toFixed(1)} ms one canvas`, `${(median(figures.live) / median(floors)).toFixed(2)}x`,
        '-', 'answers input from here']);
    }
  }
  if (sections.includes('keys')) {
    const releases = await keyReleases(browser, site.origin, 100);
    rows.push([`radixconv: ${releases.length} key releases in 输入10, median`, `${(median(releases) * 1000).toFixed(0)} us`,
      '-', '-', '-', '']);
    rows.push([`radixconv: ${releases.length} key releases in 输入10, maximum`, `${(Math.max(...releases) * 1000).toFixed(0)} us`,
      '-', '-', Math.max(...releases) <= 1 ? 'met' : 'MISSED', '<= 1 ms']);
    const traced = await keyReleasesTraced(browser, site.origin, 100);
    const worst = traced.reduce((most, release) => (release.wall > most.wall ? release : most));
    rows.push([`radixconv: ${traced.length} traced key releases, maximum on the clock`, `${(worst.wall * 1000).toFixed(0)} us`,
      `${(worst.thread * 1000).toFixed(0)} us of it the page's thread ran`, '-', '-', 'trace']);
    const busiest = Math.max(...traced.map((release) => release.thread));
    rows.push([`radixconv: ${traced.length} traced key releases, maximum the page's thread ran`,
      `${(busiest * 1000).toFixed(0)} us`, `median ${(median(traced.map((release) => release.thread)) * 1000).toFixed(0)} us`,
      '-', busiest <= 1 ? 'met' : 'MISSED', '<= 1 ms']);
    // Control ids follow the layout's rows: 输入10 is 0, 输入16 is 1.
    for (const [field, control, character] of [['输入10', 0, '9'], ['输入16', 1, 'F']]) {
      const times = [];
      for (let trial = 0; trial < PASTE_TRIALS; ++trial) {
        times.push(await millionRelease(browser, site.origin, field, control, character));
      }
      rows.push([`radixconv: key release after a million "${character}" in ${field}`,
        `${median(times).toFixed(0)} ms`, `${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)} ms`, '-',
        Math.max(...times) <= 1000 ? 'met' : 'MISSED', 'ConvertRadix twice <= 1 s']);
    }
  }
  if (sections.includes('paste')) {
    const pastes = [
      ['radixconv', '输入10', '9'], ['radixconv', '输入16', 'F'], ['radixconv', '输入2', '1'],
      ['seg7demo', '段码', 'F'], ['baudfind', '编辑框1', '9'],
    ];
    for (const [program, field, character] of pastes) {
      const times = [];
      const floors = [];
      const ratios = [];
      for (let trial = 0; trial < PASTE_TRIALS; ++trial) {
        const pasted = await millionPaste(browser, `${site.origin}/${program}.html`, `[aria-label="${field}"]`, character);
        // The floor page: as many inputs as the window has boxes, the same
        // one pasted into, the others given texts of the program's lengths.
        const source = pasted.lengths.indexOf(1000000);
        const plain = await millionPaste(browser, `${floor.origin}/paste.html?lengths=${pasted.lengths.join(',')}`,
          `input:nth-of-type(${source + 1})`, character);
        times.push(pasted.answered);
        floors.push(plain.answered);
        ratios.push(pasted.answered / plain.answered);
      }
      // Met only when the worst trial's ratio is within the goal.
      rows.push([`${program}: million "${character}" pasted in ${field} by Ctrl+V`, `${median(times)} ms`,
        `${median(floors)} ms plain page`, `${median(ratios).toFixed(2)}x (worst ${Math.max(...ratios).toFixed(2)}x)`,
        Math.max(...ratios) <= 2 ? 'met' : 'MISSED', '<= 2x plain page']);
    }
  }
} finally {
  await browser.close();
  site.server.close();
  floor.server.close();
  fs.rmSync(floorDir, { recursive: true });
}
const widths = [0, 1, 2, 3, 4, 5].map((column) => Math.max(...rows.map((row) => String(row[column]).length)));
for (const row of rows) console.log(`| ${row.map((cell, column) => String(cell).padEnd(widths[column])).join(' | ')} |`);
