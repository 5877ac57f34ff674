// Figures of the web build, in the system's headless Chromium, each beside
// its floor from the same run: what a first visit to a page fetches, as
// Lighthouse counts it, how soon its window is painted on a first visit
// and on a repeat visit served by the service worker against an empty page
// with one canvas, how long real key releases in radixconv take at the
// median and at the worst, and how a million-character paste is taken
// against a plain page that writes texts of the same lengths into plain
// inputs, and the board's processor use running 例2 in real time at 12 MHz
// against a page with nothing but a requestAnimationFrame loop and against
// the same board keeping no history, the frames from a held key to the
// lamps' change, and one step back at any point of the last minute against
// one step forward there. Prints one table.
//
// Usage: node bench/web_bench.mjs SITE_DIR [SECTION...]
// where a section is transfer, paint, keys, paste or board; all five by
// default.
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, serveSite } from '../tests/browser/harness.mjs';
import { PHONE } from '../tests/browser/lighthouse-run.mjs';
import { serveReal } from '../tests/browser/real-server.mjs';

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const programs = ['seg7demo', 'baudfind', 'radixconv', 'board51'];
const SECTIONS = ['transfer', 'paint', 'keys', 'paste', 'board'];
const sections = process.argv.length > 3 ? process.argv.slice(3) : SECTIONS;
for (const section of sections) {
  if (!SECTIONS.includes(section)) throw new Error(`no section ${section}: one of ${SECTIONS.join(', ')}`);
}
const PAIRS = 15;
const PASTE_TRIALS = 3;
const BOARD_PAIRS = 5;
const KEY_PRESSES = 24;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// A first visit's transfer as Lighthouse counts it (its "total byte
// weight"): every request the page makes while it loads, at the bytes that
// came over the network (headers and the body as sent: brotli from the
// site's own server, nginx, which a browser takes on the loopback address),
// on Lighthouse's phone, until the network has been quiet for a while
// (Lighthouse waits for a second of quiet after the load). A browser of
// its own each time, whose profile has never seen the site, and the page
// in its own profile, not a private one: as in Lighthouse's, the browser
// then fetches the page's manifest and icon to see whether the site can be
// installed, which it does not in a private profile. What the service
// worker then fetches of the site is its own, not the page's: Lighthouse
// does not count it, and it is counted apart below.
const QUIET_MS = 2000;

async function firstVisitTransfer(url) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.emulate(PHONE);
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    const requests = new Map();
    let lastActivity = Date.now();
    const seen = (requestId) => {
      lastActivity = Date.now();
      return requests.get(requestId);
    };
    session.on('Network.requestWillBeSent', ({ requestId, request }) => {
      seen(requestId);
      // A data: address is part of what holds it, as Lighthouse has it.
      if (!request.url.startsWith('data:')) requests.set(requestId, { sent: 0, unpacked: 0 });
    });
    session.on('Network.dataReceived', ({ requestId, dataLength }) => {
      const request = seen(requestId);
      if (request) request.unpacked += dataLength;
    });
    session.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
      const request = seen(requestId);
      if (request) request.sent = encodedDataLength;
    });
    session.on('Network.loadingFailed', ({ requestId }) => seen(requestId));
    await page.goto(url, { waitUntil: 'load' });
    while (Date.now() - lastActivity < QUIET_MS) await new Promise((resolve) => setTimeout(resolve, 100));
    const counted = [...requests.values()].filter((request) => request.sent > 0);
    return {
      sent: counted.reduce((sum, request) => sum + request.sent, 0),
      unpacked: counted.reduce((sum, request) => sum + request.unpacked, 0),
      requests: counted.length,
    };
  } finally {
    await browser.close();
  }
}

// What the service worker then fetches of the site at once (all but what
// it keeps only once a page asks for it), as the site's server sends it to
// a browser that takes brotli: NAME.br where the build wrote one.
function workerFetches() {
  const worker = fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8');
  const files = JSON.parse(/const FILES = (\{.*?\});/s.exec(worker)[1]);
  const lazy = JSON.parse(/const LAZY = (\[.*?\]);/s.exec(worker)[1].replace(/'/g, '"'));
  const isLazy = (name) => lazy.some((entry) => (entry.endsWith('/') ? name.startsWith(entry) : name === entry));
  let sent = 0;
  let unpacked = 0;
  const kept = Object.keys(files).filter((name) => !isLazy(name));
  for (const name of kept) {
    const file = path.join(siteDir, name);
    unpacked += fs.statSync(file).size;
    sent += fs.statSync(fs.existsSync(`${file}.br`) ? `${file}.br` : file).size;
  }
  return { sent, unpacked, files: kept.length };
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
  await page.focus('[data-name="输入10"]');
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
    const field = document.querySelector('[data-name="输入10"]');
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
    const box = document.querySelector(`[data-name="${name}"]`);
    box.value = text;
    box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
    // The key up of Ctrl+V, as the page hands it over.
    const start = performance.now();
    Module.tkDeliver(1, id, 1, 86, 1, 0, 0, false, false, performance.now());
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

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// The processor time every thread of every process of the browser has run
// (the browser's own, the GPU's, the pages'), in nanoseconds by thread, from
// the kernel's per-thread run times: finer than the processes' 10 ms ticks.
function browserThreadTimes(browserPid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone since the listing
    }
  }
  const family = new Set([browserPid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!family.has(pid) && family.has(parent)) {
        family.add(pid);
        grown = true;
      }
    }
  }
  const times = new Map();
  for (const pid of family) {
    let threads = [];
    try {
      threads = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of threads) {
      try {
        times.set(`${pid}/${tid}`, Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]));
      } catch {
        // the thread ended since the listing
      }
    }
  }
  return times;
}

// Seconds of processor time between two readings; a thread that began in
// between counts whole, one that ended in between is lost (rare once a page
// runs steadily).
function cpuSecondsBetween(before, after) {
  let total = 0;
  for (const [thread, ran] of after) total += ran - (before.get(thread) || 0);
  return total / 1e9;
}

// A page's counter of the frames it is shown: a requestAnimationFrame loop,
// the floor's whole work, and the same loop added to the board's page.
const FRAME_COUNTER = 'window.benchFrames = 0; (function frame() { window.benchFrames++; requestAnimationFrame(frame); })();';

// The processor use of a page over `seconds` of its running, after `warm`
// seconds: the whole browser's, as a share of one core, the page's main
// thread's tasks (DevTools' TaskDuration), and the frames it was shown.
async function pageProcessorUse(browser, page, warm, seconds) {
  const devtools = await page.createCDPSession();
  await devtools.send('Performance.enable');
  const taskSeconds = async () => (await devtools.send('Performance.getMetrics')).metrics
    .find((metric) => metric.name === 'TaskDuration').value;
  await sleep(warm * 1000);
  const pid = browser.process().pid;
  const threadsBefore = browserThreadTimes(pid);
  const tasksBefore = await taskSeconds();
  const framesBefore = await page.evaluate(() => window.benchFrames);
  const started = performance.now();
  await sleep(seconds * 1000);
  const threadsAfter = browserThreadTimes(pid);
  const wall = (performance.now() - started) / 1000;
  const tasks = (await taskSeconds()) - tasksBefore;
  const frames = (await page.evaluate(() => window.benchFrames)) - framesBefore;
  await devtools.detach();
  return {
    percent: (100 * cpuSecondsBetween(threadsBefore, threadsAfter)) / wall,
    pageThreadPercent: (100 * tasks) / wall,
    framesPerSecond: frames / wall,
  };
}

// The board's page with its own window in place of the page's copy.
async function boardPage(browser, origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/board51.html`);
  await page.waitForSelector('.tk-window', { visible: true });
  await page.waitForFunction(() => document.querySelector('.tk-early') === null);
  return page;
}

// The board's status line: its machine cycles and seconds since the reset.
async function boardClock(page) {
  const status = await page.$eval('[data-name="状态"]', (box) => box.value);
  const cycles = /周期 (\d+)/.exec(status);
  const seconds = /时间 ([\d.]+)/.exec(status);
  if (!cycles || !seconds) throw new Error(`the board's status line has no clock: ${status}`);
  return { cycles: Number(cycles[1]), seconds: Number(seconds[1]) };
}

const BOARD_WARM_SECONDS = 5;  // past the load, the crystal's change and the engine's first compilations
const FLOOR_WARM_SECONDS = 1;
const SPAN_SECONDS = 5;

// The board's tab page of the caption given, chosen by a click on its tab,
// found by its caption.
async function showPage(page, caption) {
  const at = await page.$$eval('[data-name="视图"] [role="tab"]',
    (tabs, wanted) => tabs.findIndex((tab) => tab.textContent.trim() === wanted), caption);
  if (at < 0) throw new Error(`no tab page ${caption}`);
  await page.click(`[data-name="视图"] [role="tab"]:nth-child(${at + 1})`);
}

// 例2 clicked, then 12000000 typed into 晶振频率(Hz) over the 11059200 the
// example sets, and applied with Enter. With `history` false, 记录历史 is
// unticked on the 设置 page first, and the 例程 page shown again (the page
// the board shows while it runs is the same either way). Measured as
// pageProcessorUse, with the board's own clock read from its status line.
async function boardExample2(browser, origin, history = true) {
  const page = await boardPage(browser, origin);
  if (!history) {
    await showPage(page, '设置');
    await page.click('[data-name="记录历史"]');
    if (await page.$eval('[data-name="记录历史"]', (box) => box.checked)) throw new Error('the history is still kept');
    await showPage(page, '例程');
  }
  await page.click('[data-name="例2"]');
  const crystal = '[data-name="晶振频率(Hz)"]';
  await page.focus(crystal);
  await page.$eval(crystal, (box) => box.select());
  await page.keyboard.type('12000000');
  await page.keyboard.press('Enter');
  if ((await page.$eval(crystal, (box) => box.value)) !== '12000000') throw new Error('the crystal was not typed');
  await page.waitForFunction(() => document.querySelector('[data-name="消息"]').value.includes('晶振改为 12000000 Hz'));
  await page.evaluate(FRAME_COUNTER);
  await sleep(BOARD_WARM_SECONDS * 1000);
  const clockBefore = await boardClock(page);
  const wallBefore = performance.now();
  const use = await pageProcessorUse(browser, page, 0, SPAN_SECONDS);
  const clockAfter = await boardClock(page);
  const wall = (performance.now() - wallBefore) / 1000;
  await page.close();
  return {
    ...use,
    speed: (clockAfter.seconds - clockBefore.seconds) / wall,
    cyclesPerSecond: (clockAfter.cycles - clockBefore.cycles) / wall,
  };
}

// One step back at points spread over the last minute of a long history: 例2
// at its 11.0592 MHz at full speed (全速运行) until the board has run at
// least `runSeconds` simulated seconds (its status line, which says so a
// few times a second, is watched), paused, the 调试 page shown (its code and
// registers follow each stop). At each of `points` places over the last
// `spanSeconds` the slider is clicked there (the board goes back to it);
// then 单步 is clicked, and 后退一步, each from the click to the end of the
// page's handler (the board's work and the views it writes) and to the
// next paint. The step forward is the floor: the same stop and views
// without going back.
async function boardStepBack(browser, origin, { runSeconds = 70, spanSeconds = 60, points = 40 } = {}) {
  const page = await boardPage(browser, origin);
  await page.click('[data-name="全速运行"]');
  await page.click('[data-name="例2"]');
  await page.waitForFunction((seconds) => {
    const time = /时间 ([\d.]+)/.exec(document.querySelector('[data-name="状态"]').value);
    return time && Number(time[1]) >= seconds;
  }, { timeout: 300000, polling: 100 }, runSeconds);
  await page.click('[data-name="暂停"]');
  await showPage(page, '调试');
  const newest = (await boardClock(page)).seconds;
  const slider = '[data-name="回看时间"]';
  // The slider's channel, the knob's half width in from each end.
  const channel = await page.$eval(slider, (input) => {
    const box = input.getBoundingClientRect();
    return { left: box.left + 8, width: box.width - 16, y: box.top + box.height / 2, steps: Number(input.max) };
  });
  const settle = () => page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
  }));
  const clickSlider = async (share) => {
    await page.mouse.click(channel.left + channel.width * share, channel.y);
    await settle();
    return (await boardClock(page)).seconds;
  };
  const oldest = await clickSlider(0);
  if (newest - oldest < spanSeconds) throw new Error(`the history holds ${newest - oldest} s, not ${spanSeconds}`);
  // Each timed click: from the click event (its time stamp, which counts
  // the time it waited for the page) to the end of the handlers on the
  // button (the page's own listener, added last, runs after the backend's),
  // and to the end of the next frame's paint.
  await page.evaluate(() => {
    window.benchClicks = [];
    for (const name of ['单步', '后退一步']) {
      const button = document.querySelector(`[data-name="${name}"]`);
      let clicked = 0;
      window.addEventListener('click', (event) => {
        if (button.contains(event.target)) clicked = event.timeStamp;
      }, true);
      button.addEventListener('click', () => {
        const handled = performance.now();
        requestAnimationFrame(() => setTimeout(() => {
          window.benchClicks.push({ name, handler: handled - clicked, painted: performance.now() - clicked });
        }, 0));
      });
    }
  });
  const centre = async (name) => page.$eval(`[data-name="${name}"]`, (button) => {
    const box = button.getBoundingClientRect();
    return [box.left + box.width / 2, box.top + box.height / 2];
  });
  const [stepX, stepY] = await centre('单步');
  const [backX, backY] = await centre('后退一步');
  const at = [];
  for (let point = 0; point < points; ++point) {
    // Spread over the span, in an order that jumps about it.
    const place = ((point * 17) % points + 0.5) / points;
    const wanted = newest - spanSeconds + spanSeconds * place;
    at.push(await clickSlider((wanted - oldest) / (newest - oldest)));
    for (const [x, y] of [[stepX, stepY], [backX, backY]]) {
      const count = await page.evaluate(() => window.benchClicks.length);
      await page.mouse.click(x, y);
      await page.waitForFunction((before) => window.benchClicks.length > before, { polling: 'raf' }, count);
    }
    if (!(await page.$eval('[data-name="消息"]', (box) => box.value)).startsWith('回到了')) {
      throw new Error('后退一步 did not go back');
    }
  }
  const clicks = await page.evaluate(() => window.benchClicks);
  await page.close();
  const of = (name, key) => clicks.filter((click) => click.name === name).map((click) => click[key]);
  return {
    back: { handler: of('后退一步', 'handler'), painted: of('后退一步', 'painted') },
    forward: { handler: of('单步', 'handler'), painted: of('单步', 'painted') },
    from: Math.min(...at) - (newest - spanSeconds), to: newest - Math.max(...at), newest, oldest,
  };
}

async function frameFloor(browser, origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/frame.html`);
  const use = await pageProcessorUse(browser, page, FLOOR_WARM_SECONDS, SPAN_SECONDS);
  await page.close();
  return use;
}

// K1 held down by the keyboard's 1 (the focus on a button) KEY_PRESSES
// times, each press some way into a frame, and for each the frames the page
// shows from the key down until `lamps` read otherwise than at the key down,
// 亮 or not (a scanned digit's shade varies a little from frame to frame;
// its reading does not). The counting loop is asked for after the board's
// frame timer, so it sees each frame as the board's tick left it.
async function keyToLamp(page, lamps) {
  await page.evaluate((names) => {
    const elements = names.map((name) => document.querySelector(`[data-name="${name}"]`));
    const reading = () => elements.map((lamp) => (lamp.getAttribute('aria-description') === '亮' ? '1' : '0')).join('');
    const watch = { last: '', steady: 0, pressed: false, frames: 0, before: '', at: 0, results: [] };
    window.benchKey = watch;
    window.addEventListener('keydown', (event) => {
      if (event.key !== '1' || event.repeat) return;
      Object.assign(watch, { pressed: true, frames: 0, before: reading(), at: performance.now() });
    }, true);
    (function frame() {
      requestAnimationFrame(frame);
      const now = reading();
      if (watch.pressed) {
        watch.frames++;
        if (now !== watch.before) {
          watch.results.push({ frames: watch.frames, ms: performance.now() - watch.at });
          watch.pressed = false;
        }
      }
      watch.steady = now === watch.last ? watch.steady + 1 : 0;
      watch.last = now;
    })();
  }, lamps);
  for (let press = 0; press < KEY_PRESSES; ++press) {
    await page.waitForFunction(() => window.benchKey.steady >= 3, { polling: 'raf', timeout: 2000 });
    await sleep((press % 8) * 2);
    await page.keyboard.down('1');
    await page.waitForFunction((count) => window.benchKey.results.length > count, { polling: 'raf', timeout: 1000 },
      press);
    await page.keyboard.up('1');
    await sleep(150);  // 例4 takes the next press once the key has been up for 20 ms
  }
  return page.evaluate(() => window.benchKey.results);
}

// loop: MOV P1,P3 ; SJMP loop. K1 on P3.2 lights the LED on P1.2.
const COPY_P3_TO_P1 = ':0500000085B09080FBBB\n:00000001FF\n';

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
fs.writeFileSync(path.join(floorDir, 'frame.html'),
  '<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head><body><script>' +
  FRAME_COUNTER + '</script></body></html>');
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
const paintRatios = new Map();  // program: median ratios of its first and repeat visits
try {
  if (sections.includes('transfer')) {
    const server = await serveReal(siteDir);
    try {
      for (const page of ['index', ...programs]) {
        const { sent, unpacked, requests } = await firstVisitTransfer(`${server.origin}/${page}.html`);
        rows.push([`${page}: first visit transfer, as Lighthouse counts it`, `${(sent / 1024).toFixed(1)} KB`,
          `${(unpacked / 1024).toFixed(0)} KB unpacked, ${requests} requests`, '-',
          sent <= 200 * 1024 ? 'met' : 'MISSED', '<= 200 KB']);
      }
    } finally {
      await server.stop();
    }
    const worker = workerFetches();
    rows.push(['site: fetched by the worker after a first visit', `${(worker.sent / 1024).toFixed(0)} KB`,
      `${(worker.unpacked / 1024).toFixed(0)} KB unpacked, ${worker.files} files`, '-', '-',
      'after the program has come']);
  }
  if (sections.includes('paint')) {
    // Each round takes every program in turn, each beside a floor of its
    // own just before it, so that load that comes and goes on the machine
    // falls on every program alike and their ratios compare.
    const figures = new Map(programs.map((program) => [program, {
      first: { paints: [], ratios: [], live: [] },
      repeat: { paints: [], ratios: [], live: [] },
      floors: [],
    }]));
    const repeatContexts = new Map();
    try {
      for (const program of programs) {
        repeatContexts.set(program, await visitedOnce(browser, `${site.origin}/${program}.html`));
      }
      for (let pair = 0; pair < PAIRS; ++pair) {
        for (const program of programs) {
          const url = `${site.origin}/${program}.html`;
          const empty = (await firstVisitPaint(browser, `${floor.origin}/index.html`)).painted;
          const measured = await firstVisitPaint(browser, url);
          const again = await firstPaint(repeatContexts.get(program), url);
          const own = figures.get(program);
          own.floors.push(empty);
          for (const [visitFigures, visit] of [[own.first, measured], [own.repeat, again]]) {
            visitFigures.paints.push(visit.painted);
            visitFigures.ratios.push(visit.painted / empty);
            visitFigures.live.push(visit.live);
          }
        }
      }
    } finally {
      for (const context of repeatContexts.values()) await context.close();
    }
    const verdict = (ratio) => (ratio <= 1.5 ? 'met' : 'MISSED');
    for (const program of programs) {
      const { first, repeat, floors } = figures.get(program);
      paintRatios.set(program, { first: median(first.ratios), repeat: median(repeat.ratios) });
      for (const [visit, visitFigures] of [['first visit', first], ['repeat visit (worker)', repeat]]) {
        rows.push([`${program}: navigation to first paint, ${visit}`, `${median(visitFigures.paints).toFixed(1)} ms`,
          `${median(floors).toFixed(1)} ms one canvas`, `${median(visitFigures.ratios).toFixed(2)}x`,
          verdict(median(visitFigures.ratios)), '<= 1.5x floor']);
        rows.push([`${program}: navigation to the program's own window, ${visit}`,
          `${median(visitFigures.live).toFixed(1)} ms`, `${median(floors).toFixed(1)} ms one canvas`,
          `${(median(visitFigures.live) / median(floors)).toFixed(2)}x`, '-', 'answers input from here']);
      }
    }
  }
  // The board's page against the other programs' pages, each as a ratio to
  // the one-canvas floor of its own pairs, measured in the same rounds: no
  // worse than the worst of them.
  const others = [...paintRatios.keys()].filter((program) => program !== 'board51');
  if (paintRatios.has('board51') && others.length > 0) {
    for (const visit of ['first', 'repeat']) {
      const board = paintRatios.get('board51')[visit];
      const worst = Math.max(...others.map((program) => paintRatios.get(program)[visit]));
      rows.push([`board51: first paint, ${visit} visit, against the other pages`, `${board.toFixed(2)}x floor`,
        others.map((program) => `${program} ${paintRatios.get(program)[visit].toFixed(2)}x`).join(', '),
        `${(board / worst).toFixed(2)}x`, board <= worst ? 'met' : 'MISSED', "<= the others' worst"]);
    }
  }
  if (sections.includes('board')) {
    const boards = [];
    const floors = [];
    const unrecorded = [];
    for (let pair = 0; pair < BOARD_PAIRS; ++pair) {
      // In turns, the board with its history, the same keeping none, and
      // the floor, in an order that changes round, so that a burst of load
      // on the machine falls on each alike.
      const runs = [
        async () => boards.push(await boardExample2(browser, site.origin)),
        async () => unrecorded.push(await boardExample2(browser, site.origin, false)),
        async () => floors.push(await frameFloor(browser, floor.origin)),
      ];
      for (let turn = 0; turn < runs.length; ++turn) await runs[(turn + pair) % runs.length]();
    }
    const ratios = boards.map((board, pair) => board.percent / floors[pair].percent);
    const boardPercent = median(boards.map((board) => board.percent));
    const ratio = median(ratios);
    rows.push(['board51: 例2 at 12 MHz, processor use of the browser', `${boardPercent.toFixed(2)} % core`,
      `${median(floors.map((use) => use.percent)).toFixed(2)} % core rAF loop`, `${ratio.toFixed(2)}x`,
      boardPercent <= 10 && ratio <= 2 ? 'met' : 'MISSED', '<= 10 % core and <= 2x floor']);
    rows.push(["board51: 例2 at 12 MHz, the page's main thread", `${median(boards.map((board) => board.pageThreadPercent)).toFixed(2)} % core`,
      `${median(floors.map((use) => use.pageThreadPercent)).toFixed(2)} % core rAF loop`,
      `${median(boards.map((board, pair) => board.pageThreadPercent / floors[pair].pageThreadPercent)).toFixed(2)}x`,
      '-', 'DevTools TaskDuration']);
    const historyRatio = median(boards.map((board, pair) => board.percent / unrecorded[pair].percent));
    rows.push(['board51: 例2 at 12 MHz, with its history against without', `${boardPercent.toFixed(2)} % core`,
      `${median(unrecorded.map((use) => use.percent)).toFixed(2)} % core 记录历史 off`, `${historyRatio.toFixed(2)}x`,
      historyRatio <= 1.25 ? 'met' : 'MISSED', '<= 1.25x the same without']);
    rows.push(['board51: 例2 at 12 MHz, frames shown and board speed',
      `${median(boards.map((board) => board.framesPerSecond)).toFixed(1)} frames/s`,
      `${median(floors.map((use) => use.framesPerSecond)).toFixed(1)} frames/s rAF loop`, '-', '-',
      `${median(boards.map((board) => board.speed)).toFixed(3)}x real time, ` +
      `${(median(boards.map((board) => board.cyclesPerSecond)) / 1e6).toFixed(3)} M cycles/s`]);

    const keyRows = [
      ['例4 counts K1 on INT0: LED4', async (page) => {
        await page.click('[data-name="例4"]');
        return ['A4', 'B4', 'C4', 'D4', 'E4', 'F4', 'G4', 'DP4'];
      }],
      ['P3 copied to P1: P1.2', async (page) => {
        await page.evaluate((text) => navigator.clipboard.writeText(text), COPY_P3_TO_P1);
        await page.focus('[data-name="运行"]');
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyV');
        await page.keyboard.up('Control');
        await page.waitForFunction(() => document.querySelector('[data-name="消息"]').value.includes('已载入'));
        return ['P1.2'];
      }],
    ];
    for (const [title, load] of keyRows) {
      const page = await boardPage(browser, site.origin);
      const results = await keyToLamp(page, await load(page));
      await page.close();
      const frames = results.map((result) => result.frames);
      rows.push([`board51: key down to the lamps' change, ${title}`, `${median(frames)} frames (max ${Math.max(...frames)})`,
        `${median(results.map((result) => result.ms)).toFixed(1)} ms median, ${results.length} presses`, '-',
        Math.max(...frames) <= 1 ? 'met' : 'MISSED', '<= 1 frame']);
    }

    const steps = await boardStepBack(browser, site.origin);
    const span = `${steps.back.handler.length} points from ${steps.from.toFixed(1)} s after the minute's start `
      + `to ${steps.to.toFixed(1)} s before its end, of ${(steps.newest - steps.oldest).toFixed(0)} s kept`;
    for (const [what, key] of [['to the end of its handler', 'handler'], ['to the next paint', 'painted']]) {
      const back = steps.back[key];
      const forward = steps.forward[key];
      rows.push([`board51: 后退一步 in the last minute, ${what}, median`, `${median(back).toFixed(1)} ms`,
        `${median(forward).toFixed(1)} ms 单步`, `${(median(back) / median(forward)).toFixed(2)}x`,
        median(back) <= 16 ? 'met' : 'MISSED', '<= 16 ms (a frame)']);
      rows.push([`board51: 后退一步 in the last minute, ${what}, worst`, `${Math.max(...back).toFixed(1)} ms`,
        `${Math.max(...forward).toFixed(1)} ms 单步`, `${(Math.max(...back) / Math.max(...forward)).toFixed(2)}x`,
        Math.max(...back) <= 16 ? 'met' : 'MISSED', `<= 16 ms (a frame); ${span}`]);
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
        const pasted = await millionPaste(browser, `${site.origin}/${program}.html`, `[data-name="${field}"]`, character);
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
