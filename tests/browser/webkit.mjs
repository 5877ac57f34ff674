// WebKitGTK for the browser tests: Debian's WebKitWebDriver drives its
// MiniBrowser on a private virtual X server, through selenium-webdriver's
// classic WebDriver client, behind the part of puppeteer's Browser and Page
// that the tests use, so that one scenario runs unchanged on every engine.
//
// What classic WebDriver cannot give, the adapter says so instead of faking:
// - No console or error events. Right after each navigation a probe is put
//   into the page: it hears uncaught errors, unhandled rejections, resources
//   that failed to load, breaches of the content security policy and the
//   console's calls from then on. What happened while the document loaded,
//   before the probe, goes unheard; a program that failed to start shows it
//   anyway (no window, or the page's own failure notice).
//   The engine's own messages (a directive of the page's policy it does not
//   know, a resource it refused) never reach a script at all, and a driven
//   MiniBrowser keeps no console: its sessions are private, and WebKit
//   writes no private page's messages anywhere. browser.engineMessages(url)
//   loads the page in a MiniBrowser of its own, not driven, that writes its
//   console to its output, and answers with the errors and warnings there.
// - No script before the page's own: evaluateOnNewDocument runs its script
//   after the load, with the probe.
// - No touch (WebKitGTK's driver makes touch actions into mouse input), no
//   device pixel ratio but 1, no DevTools protocol. The clipboard is there:
//   MiniBrowser lets the page's scripts write it (as a permission granted
//   to the page does in Chromium), and Ctrl+V pastes from it.
// - No answer to the browser's file dialog: a file is given to the page's
//   file input by WebDriver's own upload (Element Send Keys with the file's
//   path), as WebDriver users choose files (ElementHandle.uploadFile).
// - MiniBrowser's toolbar keeps its window at least 447 px wide, so a
//   viewport narrower than that cannot be had.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Builder, By, Key, Origin } from 'selenium-webdriver';
import { PNG } from 'pngjs';

export const WEBKIT_CAN = {
  touch: false, touchPan: false, clipboard: true, cdp: false, serviceWorker: true, deviceScale: false, fileChooser: false,
};

// Why each thing WebKitGTK cannot do here is missing, for the tests to print.
export const WEBKIT_CANNOT = {
  touch: "WebKitGTK's driver makes touch input into mouse input",
  touchPan: "WebKitGTK's driver makes touch input into mouse input",
  cdp: 'WebKitGTK has no DevTools protocol',
  deviceScale: "WebKitGTK's driver has no pixel ratio but 1",
  fileChooser: "classic WebDriver cannot answer the browser's file dialog: the file goes to the page's file input by " +
    "WebDriver's own upload",
};

// MiniBrowser sits in the WebKitGTK library's own folder, under the
// multiarch triplet of the machine.
function miniBrowser() {
  if (process.env.WEBKIT_BROWSER) return process.env.WEBKIT_BROWSER;
  for (const entry of fs.readdirSync('/usr/lib')) {
    const candidate = path.join('/usr/lib', entry, 'webkit2gtk-4.1', 'MiniBrowser');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('MiniBrowser is missing: install webkit2gtk-driver (it pulls in libwebkit2gtk-4.1-0)');
}

async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

// A virtual X server of its own, on the first free display, large enough
// for a tall tablet held upright.
async function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2048x2048x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  xvfb.stderr.on('data', (chunk) => { errors += chunk; });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb exited ${code}: ${errors}`)));
  });
  return { xvfb, display: `:${number}` };
}

async function waitUntilServing(url, child) {
  for (let tries = 0; tries < 100; ++tries) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited ${child.exitCode}`);
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('WebKitWebDriver did not start');
}

// Puppeteer's key names, as WebDriver's keys.
const KEYS = {
  Tab: Key.TAB, Escape: Key.ESCAPE, Enter: Key.ENTER, NumpadEnter: Key.ENTER, Backspace: Key.BACK_SPACE,
  Delete: Key.DELETE, Insert: Key.INSERT, Home: Key.HOME, End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN,
  ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
  Shift: Key.SHIFT, ShiftLeft: Key.SHIFT, ShiftRight: Key.SHIFT, Control: Key.CONTROL, ControlLeft: Key.CONTROL,
  ControlRight: Key.CONTROL, Alt: Key.ALT, AltLeft: Key.ALT, AltRight: Key.ALT, Meta: Key.META, MetaLeft: Key.META,
  MetaRight: Key.META, Space: ' ', '\n': Key.ENTER, '\r': Key.ENTER,
  ...Object.fromEntries(Array.from({ length: 12 }, (_, at) => [`F${at + 1}`, Key[`F${at + 1}`]])),
};

function keyOf(name) {
  if (name in KEYS) return KEYS[name];
  const code = /^(?:Key([A-Z])|Digit([0-9])|Numpad([0-9]))$/.exec(name);
  if (code) return (code[1] || code[2] || code[3]).toLowerCase();
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for ${name}`);
}

// The probe the adapter puts into each page after it loads: what
// puppeteer hears through its events, kept for the adapter to collect.
const PROBE = `
if (!window.__harnessProbe) {
  const probe = window.__harnessProbe = [];
  const text = (value) => (value instanceof Error ? String(value) : typeof value === 'string' ? value : JSON.stringify(value) ?? String(value));
  window.addEventListener('error', (event) => {
    if (event instanceof ErrorEvent) {
      const error = event.error instanceof Error ? event.error : null;
      probe.push({ kind: 'pageerror', name: error ? error.name : 'Error', text: error ? error.message : text(event.error ?? event.message) });
    }
    else if (event.target && event.target !== window) probe.push({ kind: 'console', type: 'error', text: 'Failed to load resource: ' + (event.target.src || event.target.href || event.target.tagName) });
  }, true);
  window.addEventListener('unhandledrejection', (event) => {
    const error = event.reason instanceof Error ? event.reason : null;
    probe.push({ kind: 'pageerror', name: error ? error.name : 'Error', text: error ? error.message : text(event.reason) });
  });
  document.addEventListener('securitypolicyviolation', (event) => probe.push({ kind: 'console', type: 'error',
    text: 'policy breached: ' + event.violatedDirective + ' by ' + (event.blockedURI || 'inline code') }));
  for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[type];
    console[type] = function (...values) {
      probe.push({ kind: 'console', type, text: values.map(text).join(' ') });
      return original.apply(this, values);
    };
  }
}`;

// A script that runs a function of the test's in the page, awaits it, and
// answers with its value and whatever the probe heard meanwhile.
function pageCall(functionSource) {
  return `
const done = arguments[arguments.length - 1];
const args = Array.prototype.slice.call(arguments, 0, -1);
const drain = () => (window.__harnessProbe ? window.__harnessProbe.splice(0) : []);
Promise.resolve().then(() => (${functionSource}).apply(null, args)).then(
  (value) => done({ value: value === undefined ? null : value, undefined: value === undefined, problems: drain() }),
  (error) => done({ error: String(error && error.message || error), problems: drain() }));`;
}

function source(code) {
  return typeof code === 'function' ? code.toString() : `() => (${code})`;
}

class ElementHandle {
  constructor(page, element) {
    this.page = page;
    this.element = element;
  }

  async boundingBox() {
    return this.page.evaluate((element) => {
      const box = element.getBoundingClientRect();
      return box.width === 0 && box.height === 0 ? null : { x: box.x, y: box.y, width: box.width, height: box.height };
    }, this);
  }

  async click(options = {}) {
    const box = await this.page.evaluate((element) => {
      element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const rect = element.getBoundingClientRect();
      return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
    }, this);
    await this.page.mouse.click(box.x, box.y, options);
  }

  async focus() {
    await this.page.evaluate((element) => element.focus(), this);
  }

  // A file input takes the files' paths as typed keys, one a line: a
  // hidden one too, as WebDriver lets a file input be chosen for.
  async uploadFile(...paths) {
    await this.page.sendFiles(this.element, paths.map((file) => path.resolve(file)));
  }

  async evaluate(code, ...args) {
    return this.page.evaluate(code, this, ...args);
  }
}

class Keyboard {
  constructor(page) {
    this.page = page;
  }

  async down(key) {
    await this.page.perform((actions) => actions.keyDown(keyOf(key)));
  }

  async up(key) {
    await this.page.perform((actions) => actions.keyUp(keyOf(key)));
  }

  async press(key, options = {}) {
    await this.page.perform((actions) => {
      actions.keyDown(keyOf(key));
      if (options.delay) actions.pause(options.delay);
      return actions.keyUp(keyOf(key));
    });
  }

  async type(text, options = {}) {
    await this.page.perform((actions) => {
      for (const character of text) {
        actions.keyDown(keyOf(character)).keyUp(keyOf(character));
        if (options.delay) actions.pause(options.delay);
      }
      return actions;
    });
  }

  async sendCharacter(text) {
    await this.type(text);
  }
}

// WebDriver's pointer keeps its place between actions, as a mouse does.
class Mouse {
  #x = 0;
  #y = 0;

  constructor(page) {
    this.page = page;
  }

  #moveTo(actions, x, y) {
    this.#x = x;
    this.#y = y;
    return actions.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 });
  }

  // In as many steps as asked, from where the pointer is, as puppeteer moves.
  async move(x, y, options = {}) {
    const steps = Math.max(1, options.steps ?? 1);
    const fromX = this.#x;
    const fromY = this.#y;
    await this.page.perform((actions) => {
      for (let step = 1; step <= steps; ++step) {
        this.#moveTo(actions, fromX + (x - fromX) * step / steps, fromY + (y - fromY) * step / steps);
      }
      return actions;
    });
  }

  async down(options = {}) {
    await this.page.perform((actions) => actions.press(buttonOf(options.button)));
  }

  async up(options = {}) {
    await this.page.perform((actions) => actions.release(buttonOf(options.button)));
  }

  async click(x, y, options = {}) {
    const button = buttonOf(options.button);
    await this.page.perform((actions) => {
      this.#moveTo(actions, x, y);
      for (let count = 0; count < (options.count ?? options.clickCount ?? 1); ++count) {
        actions.press(button);
        if (options.delay) actions.pause(options.delay);
        actions.release(button);
      }
      return actions;
    });
  }
}

function buttonOf(name = 'left') {
  return { left: 0, middle: 1, right: 2 }[name];
}

// Touch input WebKitGTK cannot take: a test asks page.can.touch first.
const noTouch = new Proxy({}, {
  get() {
    return () => Promise.reject(new Error(WEBKIT_CANNOT.touch));
  },
});

class Page {
  #browser;
  #handle;
  #listeners = new Map();
  #onLoad = [];
  #viewport = { width: 1024, height: 768 };
  #closed = false;

  constructor(browser, handle) {
    this.#browser = browser;
    this.#handle = handle;
    this.engine = 'webkit';
    this.can = { ...WEBKIT_CAN };
    this.keyboard = new Keyboard(this);
    this.mouse = new Mouse(this);
    this.touchscreen = noTouch;
  }

  get driver() {
    return this.#browser.driver;
  }

  // Every call holds the session, in this page's window, until it is done.
  #exclusive(work) {
    if (this.#closed) return Promise.reject(new Error('the page is closed'));
    return this.#browser.exclusive(this.#handle, work);
  }

  #deliver(problems) {
    for (const entry of problems || []) {
      if (entry.kind === 'pageerror') {
        const error = new Error(entry.text);
        error.name = entry.name;
        for (const listener of this.#listeners.get('pageerror') || []) listener(error);
      } else {
        const message = { type: () => entry.type, text: () => entry.text, args: () => [] };
        for (const listener of this.#listeners.get('console') || []) listener(message);
      }
    }
  }

  async #call(functionSource, args) {
    const wire = args.map((value) => (value instanceof ElementHandle ? value.element : value));
    const answer = await this.driver.executeAsyncScript(pageCall(functionSource), ...wire);
    this.#deliver(answer.problems);
    if ('error' in answer) throw new Error(`in WebKit's page: ${answer.error}`);
    return answer.undefined ? undefined : answer.value;
  }

  async #collect() {
    await this.#call('() => undefined', []);
  }

  on(event, listener) {
    if (!this.#listeners.has(event)) this.#listeners.set(event, []);
    this.#listeners.get(event).push(listener);
    return this;
  }

  off(event, listener) {
    const list = this.#listeners.get(event) || [];
    this.#listeners.set(event, list.filter((each) => each !== listener));
    return this;
  }

  // Runs after the document's own scripts: classic WebDriver has no hook
  // before them.
  async evaluateOnNewDocument(code, ...args) {
    this.#onLoad.push({ code: source(code), args });
  }

  async #afterLoad() {
    await this.driver.executeScript(PROBE);
    for (const { code, args } of this.#onLoad) await this.#call(code, args);
  }

  async goto(url) {
    await this.#exclusive(async () => {
      await this.driver.get(url);
      await this.#afterLoad();
    });
    return null;
  }

  async reload() {
    await this.#exclusive(async () => {
      await this.driver.navigate().refresh();
      await this.#afterLoad();
    });
    return null;
  }

  async url() {
    return this.#exclusive(() => this.driver.getCurrentUrl());
  }

  async title() {
    return this.#exclusive(() => this.driver.getTitle());
  }

  async evaluate(code, ...args) {
    return this.#exclusive(() => this.#call(source(code), args));
  }

  // A whole script run in the page as WebDriver runs one, as the driver's
  // own code: whatever it declares at its top level stays in the page.
  async evaluateScript(script) {
    await this.#exclusive(() => this.driver.executeScript(script));
  }

  async $(selector) {
    const found = await this.#exclusive(() => this.driver.findElements(By.css(selector)));
    return found.length ? new ElementHandle(this, found[0]) : null;
  }

  async $$(selector) {
    const found = await this.#exclusive(() => this.driver.findElements(By.css(selector)));
    return found.map((element) => new ElementHandle(this, element));
  }

  async $eval(selector, code, ...args) {
    return this.#exclusive(() => this.#call(`async (selector, ...args) => {
      const element = document.querySelector(selector);
      if (!element) throw new Error('no element matches ' + selector);
      return (${source(code)})(element, ...args);
    }`, [selector, ...args]));
  }

  async $$eval(selector, code, ...args) {
    return this.#exclusive(() => this.#call(`async (selector, ...args) =>
      (${source(code)})([...document.querySelectorAll(selector)], ...args)`, [selector, ...args]));
  }

  // Polled in the page at each frame, as puppeteer polls by default.
  async waitForFunction(code, options = {}, ...args) {
    const timeout = options.timeout ?? 30000;
    return this.#exclusive(async () => {
      const outcome = await this.#call(`async (timeout, ...args) => {
        const predicate = ${source(code)};
        const end = performance.now() + timeout;
        for (;;) {
          const value = await predicate(...args);
          if (value) return { value };
          if (performance.now() > end) return { timedOut: true };
          await new Promise((resolve) => {
            const next = () => resolve();
            if (document.hidden) setTimeout(next, 16); else requestAnimationFrame(next);
          });
        }
      }`, [timeout, ...args]);
      if (outcome.timedOut) throw new Error(`waiting for ${source(code)} failed: ${timeout} ms exceeded`);
      return outcome.value;
    });
  }

  async waitForSelector(selector, options = {}) {
    await this.waitForFunction((wanted, visible) => {
      const element = document.querySelector(wanted);
      if (!element) return false;
      if (!visible) return true;
      const box = element.getBoundingClientRect();
      return getComputedStyle(element).visibility !== 'hidden' && box.width > 0 && box.height > 0;
    }, { timeout: options.timeout }, selector, Boolean(options.visible));
    return this.$(selector);
  }

  async focus(selector) {
    await this.$eval(selector, (element) => element.focus());
  }

  async click(selector, options = {}) {
    const element = await this.$(selector);
    if (!element) throw new Error(`no element matches ${selector}`);
    await element.click(options);
  }

  // Actions on the session's keyboard and pointer; WebDriver keeps what is
  // held down (a modifier, a button) from one to the next.
  async perform(build) {
    await this.#exclusive(async () => {
      await build(this.driver.actions({ async: true })).perform();
      await this.#collect();
    });
  }

  async sendFiles(element, paths) {
    await this.#exclusive(async () => {
      await element.sendKeys(paths.join('\n'));
      await this.#collect();
    });
  }

  // What the page shows once it has painted what it holds now.
  async screenshot(options = {}) {
    const shot = await this.#exclusive(async () => {
      await this.driver.executeAsyncScript(
        'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
      return this.driver.takeScreenshot();
    });
    let png = Buffer.from(shot, 'base64');
    if (options.clip) {
      const whole = PNG.sync.read(png);
      const left = Math.max(0, Math.round(options.clip.x));
      const top = Math.max(0, Math.round(options.clip.y));
      const width = Math.min(Math.round(options.clip.width), whole.width - left);
      const height = Math.min(Math.round(options.clip.height), whole.height - top);
      const part = new PNG({ width, height });
      PNG.bitblt(whole, part, left, top, width, height, 0, 0);
      png = PNG.sync.write(part);
    }
    if (options.path) fs.writeFileSync(options.path, png);
    return options.encoding === 'base64' ? png.toString('base64') : png;
  }

  // The window is sized so that its page gets the viewport asked for.
  async setViewport(viewport) {
    for (const [wanted, capability] of [[viewport.hasTouch, 'touch'], [(viewport.deviceScaleFactor ?? 1) !== 1, 'deviceScale']]) {
      if (wanted) throw new Error(WEBKIT_CANNOT[capability]);
    }
    await this.#exclusive(async () => {
      const window = this.driver.manage().window();
      // X, GTK and then the page each take the new size in their own time:
      // the page's size is read once it has stopped changing.
      const settled = async () => {
        let last = null;
        for (let reads = 0; reads < 40; ++reads) {
          const inner = await this.driver.executeScript('return [window.innerWidth, window.innerHeight]');
          if (last && inner[0] === last[0] && inner[1] === last[1] && reads >= 3) return inner;
          last = inner;
          await new Promise((resolve) => setTimeout(resolve, 25));
        }
        return last;
      };
      let inner = await settled();
      for (let tries = 0; tries < 4 && (inner[0] !== viewport.width || inner[1] !== viewport.height); ++tries) {
        const outer = await window.getRect();
        await window.setRect({ width: outer.width + viewport.width - inner[0], height: outer.height + viewport.height - inner[1] });
        inner = await settled();
      }
      if (inner[0] !== viewport.width || inner[1] !== viewport.height) {
        throw new Error(`WebKitGTK's window gives a viewport of ${inner[0]} x ${inner[1]}, not ${viewport.width} x ` +
          `${viewport.height} (MiniBrowser's toolbar keeps the window at least 447 px wide)`);
      }
    });
    this.#viewport = { ...viewport };
  }

  viewport() {
    return { ...this.#viewport };
  }

  createCDPSession() {
    return Promise.reject(new Error(WEBKIT_CANNOT.cdp));
  }

  waitForFileChooser() {
    return Promise.reject(new Error(WEBKIT_CANNOT.fileChooser));
  }

  isClosed() {
    return this.#closed;
  }

  async close() {
    if (this.#closed) return;
    await this.#browser.closeWindow(this.#handle);
    this.#closed = true;
  }
}

// One WebDriver session, one MiniBrowser: each page a window of its own,
// sharing the session's storage, its service workers and caches, as a
// browser's tabs do. The session's first window stays open and empty, for
// a session ends with its last window.
class Browser {
  #home;
  #current;
  #queue = Promise.resolve();
  #stop;

  #display;

  constructor(driver, home, stop, display) {
    this.#stop = stop;
    this.#display = display;
    this.driver = driver;
    this.#home = home;
    this.#current = home;
    this.engine = 'webkit';
    this.can = { ...WEBKIT_CAN };
  }

  exclusive(handle, work) {
    const turn = this.#queue.then(async () => {
      if (this.#current !== handle) {
        await this.driver.switchTo().window(handle);
        this.#current = handle;
      }
      return work();
    });
    this.#queue = turn.catch(() => {});
    return turn;
  }

  async newPage() {
    const handle = await this.exclusive(this.#current, async () => {
      await this.driver.switchTo().newWindow('window');
      this.#current = await this.driver.getWindowHandle();
      return this.#current;
    });
    const page = new Page(this, handle);
    await page.setViewport({ width: 1024, height: 768 });
    return page;
  }

  async closeWindow(handle) {
    await this.exclusive(handle, async () => {
      await this.driver.close();
      await this.driver.switchTo().window(this.#home);
      this.#current = this.#home;
    });
  }

  // The errors and warnings WebKit's console shows while a MiniBrowser of
  // its own, not driven, loads the page and runs it for `least` ms, and on
  // until `settle` ms have passed with no message: its profile a fresh
  // folder, on this browser's X server. Each as WebKit writes it:
  // "CONSOLE SECURITY ERROR ...". No event says when a page no script can
  // reach has loaded: the times are generous.
  async engineMessages(url, { least = 5000, settle = 2000, atMost = 20000 } = {}) {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'webkit-console-'));
    const child = spawn(miniBrowser(), ['--enable-write-console-messages-to-stdout=true', url], {
      env: { ...process.env, DISPLAY: this.#display, HOME: home, XDG_DATA_HOME: path.join(home, 'data'),
        XDG_CACHE_HOME: path.join(home, 'cache'), XDG_CONFIG_HOME: path.join(home, 'config') },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    let last = Date.now();
    const started = last;
    const hear = (chunk) => {
      output += chunk;
      last = Date.now();
    };
    child.stdout.on('data', hear);
    child.stderr.on('data', hear);
    try {
      const waiting = () => Date.now() - started < least || Date.now() - last < settle;
      while (child.exitCode === null && waiting() && Date.now() - started < atMost) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    } finally {
      if (child.exitCode === null) {
        const exited = once(child, 'exit');
        child.kill();
        await exited;
      }
      fs.rmSync(home, { recursive: true, force: true });
    }
    // Each line reads "URL:line:column: CONSOLE SOURCE LEVEL message", or
    // without the place where WebKit has none: the place is dropped, so
    // that a message reads alike wherever it came from.
    return output.split('\n').map((line) => /CONSOLE \S+ (?:ERROR|WARN|WARNING) .*/.exec(line)?.[0])
      .filter(Boolean);
  }

  async version() {
    const capabilities = await this.driver.getCapabilities();
    return `WebKitGTK/${capabilities.get('browserVersion')}`;
  }

  async close() {
    try {
      await this.#queue;
      await this.driver.quit();
    } finally {
      this.#stop();
    }
  }
}

export async function launchWebKit() {
  const { xvfb, display } = await startDisplay();
  let server;
  // The driver and the X server go with the test process, however it ends.
  const stop = () => {
    process.off('exit', stop);
    server?.kill();
    xvfb.kill();
  };
  process.on('exit', stop);
  try {
    const port = await freePort();
    server = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, DISPLAY: display },
      stdio: ['ignore', 'ignore', process.env.WEBKIT_DEBUG ? 'inherit' : 'ignore'],
    });
    const url = `http://127.0.0.1:${port}`;
    await waitUntilServing(url, server);
    const driver = await new Builder().usingServer(url).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation', '--javascript-can-access-clipboard=true'] },
    }).build();
    await driver.manage().setTimeouts({ script: 10 * 60 * 1000, pageLoad: 60 * 1000 });
    return new Browser(driver, await driver.getWindowHandle(), stop, display);
  } catch (error) {
    stop();
    throw error;
  }
}
