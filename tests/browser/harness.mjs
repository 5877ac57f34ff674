// What the browser tests share: the built site served on the loopback
// address, the system's browsers driven headless (Chromium through the
// DevTools protocol, Firefox ESR through WebDriver BiDi, both by puppeteer;
// WebKitGTK through classic WebDriver behind the same Page calls, see
// webkit.mjs), and a look at a program's window as a user sees it.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { WEBKIT_CAN, WEBKIT_CANNOT, launchWebKit } from './webkit.mjs';

// The engines a run covers: BROWSER_ENGINES, a comma-separated list.
export const ENGINES = (process.env.BROWSER_ENGINES || 'chromium,firefox,webkit')
  .split(',').map((engine) => engine.trim()).filter(Boolean);

// What each engine can do under its driver here, for a test to skip what
// one cannot, with the reason it prints.
// touchPan: a finger's drag pans what it lies on (a scrolled box), as
// against only telling the page of the touches.
const CAN = {
  chromium: {
    touch: true, touchPan: true, clipboard: true, cdp: true, serviceWorker: true, deviceScale: true, fileChooser: true,
  },
  firefox: {
    touch: true, touchPan: false, clipboard: true, cdp: false, serviceWorker: true, deviceScale: true, fileChooser: true,
  },
  webkit: WEBKIT_CAN,
};
const CANNOT = {
  firefox: {
    cdp: 'puppeteer drives Firefox through WebDriver BiDi, which has no DevTools protocol',
    touchPan: "headless Firefox hands WebDriver's touches to the page but pans nothing with them, not even a " +
      'plain scrolled box',
  },
  webkit: WEBKIT_CANNOT,
};

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.woff2': 'font/woff2', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// A static file server for the site folder on 127.0.0.1, on a free port or
// on the one given (a site served again where it was, for its worker).
// The files named in `hold` are answered only once release() is called: a
// page as it stands while one of its files is still on its way.
export async function serveSite(siteDir, port = 0, { hold = [] } = {}) {
  const waiting = [];
  let holding = hold.length > 0;
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (holding && hold.includes(name.replace(/^\//, ''))) {
      waiting.push(() => answer(name, response));
      return;
    }
    answer(name, response);
  });
  function answer(name, response) {
    const file = path.join(siteDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(siteDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  }
  server.listen(port, '127.0.0.1');
  await once(server, 'listening');
  const release = () => {
    holding = false;
    for (const answerNow of waiting.splice(0)) answerNow();
  };
  return { server, origin: `http://127.0.0.1:${server.address().port}`, release };
}

// A browser of the engine named, headless, its pages 1024 x 768. Every page
// it opens tells its engine (page.engine) and what it can do (page.can).
export async function launchBrowser(engine = 'chromium') {
  let browser;
  if (engine === 'chromium') {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none', '--window-size=1024,768'],
      defaultViewport: { width: 1024, height: 768 },
    });
  } else if (engine === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      defaultViewport: { width: 1024, height: 768 },
    });
  } else if (engine === 'webkit') {
    return launchWebKit();
  } else {
    throw new Error(`no such engine: ${engine} (chromium, firefox or webkit)`);
  }
  browser.engine = engine;
  browser.can = { ...CAN[engine] };
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (...args) => {
    const page = await newPage(...args);
    page.engine = engine;
    page.can = { ...CAN[engine] };
    return page;
  };
  return browser;
}

// Why a browser or page cannot do all of what a test needs (page.can's
// names), or null when it can: for the test to skip with that reason.
export function lacking(target, ...capabilities) {
  const missing = capabilities.filter((capability) => !target.can[capability]);
  if (missing.length === 0) return null;
  return `${target.engine}: ${missing.map((capability) => CANNOT[target.engine]?.[capability] ?? `no ${capability}`).join('; ')}`;
}

// Lets the site's pages write the clipboard, for a paste by Ctrl+V: Chromium
// asks for these permissions; Firefox and WebKitGTK's MiniBrowser let a page
// write it anyway (Firefox after a click of the user's).
export async function grantClipboard(browser, origin) {
  if (browser.engine === 'chromium') {
    await browser.defaultBrowserContext().overridePermissions(origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  }
}

// A program's bytes as Intel HEX text from `address` on: data records of
// up to 16 bytes, each with its checksum, then the end record; lines end
// in CR LF, as the tools that make such files write them.
export function intelHex(bytes, address = 0) {
  const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');
  let text = '';
  for (let at = 0; at < bytes.length; at += 16) {
    const chunk = bytes.slice(at, at + 16);
    const place = (address + at) & 0xFFFF;
    const record = [chunk.length, place >> 8, place & 0xFF, 0, ...chunk];
    const sum = record.reduce((total, byte) => total + byte, 0);
    text += `:${record.map((byte) => hex(byte, 2)).join('')}${hex((0x100 - (sum & 0xFF)) & 0xFF, 2)}\r\n`;
  }
  return `${text}:00000001FF\r\n`;
}

// Stops a server at once, with the connections a browser keeps open.
export async function stopServing(server) {
  const closed = once(server, 'close');
  server.close();
  server.closeAllConnections();
  await closed;
}

// A new page, on a screen of the given size where one is given
// (puppeteer's viewport: width, height, deviceScaleFactor, isMobile,
// hasTouch), that gathers in page.problems every error and every warning
// its console shows, and every breach of its content security policy: a
// warning today is a page that stops working in some browser's next
// version. In WebKit, what the page's scripts say from the end of its load
// on (see webkit.mjs; the engine's own messages are had by
// browser.engineMessages there).
export async function watchedPage(browser, screen) {
  const page = await browser.newPage();
  if (screen) await page.setViewport(screen);
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => {
    const type = message.type();
    if (type === 'error') problems.push(message.text());
    else if (type === 'warn' || type === 'warning') problems.push(`warning: ${message.text()}`);
  });
  // WebKit's page hears breaches through the adapter's own probe.
  if (page.engine !== 'webkit') {
    await page.evaluateOnNewDocument(() => {
      document.addEventListener('securitypolicyviolation', (event) => {
        console.error(`policy breached: ${event.violatedDirective} by ${event.blockedURI || 'inline code'}`);
      });
    });
  }
  page.problems = problems;
  return page;
}

// Opens a program's page and waits until its window is shown with the
// focus in its first control; page.problems gathers what its console shows
// (see watchedPage).
export async function openProgram(browser, origin, program, screen = null) {
  const page = await watchedPage(browser, screen);
  await page.goto(`${origin}/${program}.html`);
  await page.waitForSelector('.tk-window', { visible: true });
  await page.waitForFunction(() => document.activeElement?.closest('[data-control]'));
  return page;
}

// Opens the start page once its pictures have loaded, its console watched
// as a program's is.
export async function openStartPage(browser, origin, screen = null) {
  const page = await watchedPage(browser, screen);
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.readyState === 'complete' &&
    [...document.images].every((image) => image.complete));
  return page;
}

// The element that holds a control's value or text, by its layout name.
export function control(name) {
  return `[data-name="${name}"]`;
}

export async function valueOf(page, name) {
  return page.$eval(control(name), (element) => element.value);
}

// A lamp's fill as the page paints it, and what a screen reader hears of it.
export async function lamp(page, name) {
  return page.$eval(control(name), (element) => ({
    fill: element.firstElementChild.getAttribute('fill'),
    description: element.getAttribute('aria-description'),
  }));
}

export async function windowBox(page) {
  return page.$eval('.tk-window', (element) => {
    const box = element.getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height,
             shown: getComputedStyle(element).display !== 'none' };
  });
}

// Types into a control as a user does: a click into it, Ctrl+A, the keys.
export async function typeInto(page, name, text) {
  await page.focus(control(name));
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.type(text, { delay: 10 });
}

// Puppeteer's click counts by `count`: over WebDriver BiDi the old
// `clickCount` is not read, and a double click would come out single.
export async function clickCentre(page, name, count = 1) {
  const box = await (await page.$(control(name))).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { count });
}

export async function ended(page) {
  return page.evaluate(() => !document.querySelector('.tk-window') && !document.getElementById('ended').hidden);
}

// A native tool of the desktop build, for the texts the browser must equal.
export function runNative(tool, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(tool, args);
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve(out) : reject(new Error(`${tool} exited ${code}`))));
  });
}

// How close the ink of a control's text comes to a colour (0xRRGGBB): the
// smallest, over the control's pixels on screen, of the largest difference
// in any channel; and how many shades it shows.
export async function inkOf(page, name, colour) {
  // The control's own face first: a browser may begin to fetch it only as
  // the control is laid out, after the page's fonts were said to be ready,
  // and hides the text until it comes.
  await page.$eval(control(name), async (element) => {
    await document.fonts.load(getComputedStyle(element).font, element.value || element.textContent || 'A');
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
  const box = await (await page.$(control(name))).boundingBox();
  const shot = await page.screenshot({
    encoding: 'base64',
    clip: { x: Math.floor(box.x), y: Math.floor(box.y), width: Math.ceil(box.width), height: Math.ceil(box.height) },
  });
  return page.evaluate(async (png, wanted) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const target = [(wanted >> 16) & 0xFF, (wanted >> 8) & 0xFF, wanted & 0xFF];
    let nearest = 255;
    const shades = new Set();
    for (let at = 0; at < pixels.length; at += 4) {
      const distance = Math.max(...[0, 1, 2].map((channel) => Math.abs(pixels[at + channel] - target[channel])));
      nearest = Math.min(nearest, distance);
      shades.add((pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2]);
    }
    return { nearest, shades: shades.size };
  }, shot, colour);
}
