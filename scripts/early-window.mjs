// Builds a program's window as it stands at the start, for the program's
// page to show before the program itself has loaded: the program's own
// module and the browser backend run here in a DOM of jsdom's, and the
// window they build is written out as markup and a style sheet (the pages
// allow no style attributes), inert, without the names a screen reader or
// a test finds the real window by. The program's window replaces it the
// moment it shows (dom_window.js). A window with a narrow arrangement for
// narrow screens carries it too, as rules under .tk-narrow, for the page's
// script to choose as the backend would (tkPlace.arrange).
//
// Usage: NODE_PATH=/usr/share/nodejs node early-window.mjs SITE PROGRAM OUTPUT.json
//
// The build is left as it was by a program that does not show a window
// within a few seconds: this script then fails, and the build with it.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import util from 'node:util';

const require = createRequire(import.meta.url);
const { JSDOM, VirtualConsole } = require('jsdom');

const [siteDir, program, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: early-window.mjs SITE PROGRAM OUTPUT.json');
  process.exit(2);
}

// The page a program starts in: as large as a desktop's, at one device
// pixel per pixel, so that the window is built at 1:1 with its bitmap faces.
const ROOM = { width: 1024, height: 768 };

const errors = [];
const virtualConsole = new VirtualConsole();
virtualConsole.on('error', (message) => errors.push(String(message)));
virtualConsole.on('jsdomError', (error) => errors.push(String(error.message || error)));
const dom = new JSDOM('<!DOCTYPE html><html><body><div id="desktop"></div></body></html>',
  { runScripts: 'outside-only', pretendToBeVisual: true, virtualConsole, url: 'http://localhost/' });
const page = dom.window;

// What jsdom leaves out and the backend asks for at the start. A picture
// is drawn once the program runs in the page: here its canvas stays empty.
page.TextEncoder = util.TextEncoder;
page.TextDecoder = util.TextDecoder;
Object.defineProperty(page.document.documentElement, 'clientWidth', { get: () => ROOM.width });
Object.defineProperty(page, 'innerHeight', { get: () => ROOM.height });
page.matchMedia = () => ({ matches: false, addEventListener() {} });
page.document.fonts = { load: () => Promise.resolve([]) };
const drawing = new Proxy({}, { get: (target, key) => (key in target ? target[key] : () => {}),
  set: (target, key, value) => { target[key] = value; return true; } });
page.HTMLCanvasElement.prototype.getContext = () => drawing;

// jsdom's style object keeps a font shorthand with a line height and a
// list of quoted families only as "serif": the backend's own text is kept
// beside it, as the browser would keep it.
const fonts = new WeakMap();
Object.defineProperty(page.CSSStyleDeclaration.prototype, 'font', {
  get() { return fonts.get(this) || ''; },
  set(value) { fonts.set(this, value); },
  configurable: true,
});

let outer = null;
let narrowClient = null;
page.Module = {
  instantiateWasm(imports, receive) {
    WebAssembly.instantiate(fs.readFileSync(`${siteDir}/${program}.wasm`), imports)
      .then((result) => receive(result.instance), (error) => errors.push(String(error)));
    return {};
  },
  onAbort: (what) => errors.push(`abort: ${what}`),
};
// The page's own place.js first, as the page loads it.
page.eval(fs.readFileSync(`${siteDir}/place.js`, 'utf8'));
page.eval(fs.readFileSync(`${siteDir}/${program}.js`, 'utf8'));
const createWindow = page.tkDom.createWindow;
page.tkDom.createWindow = function (caption, clientWidth, clientHeight, narrowWidth, narrowHeight) {
  narrowClient = narrowWidth > 0 && narrowHeight > 0 ? { width: narrowWidth, height: narrowHeight } : null;
  return createWindow.apply(this, arguments);
};
const showCentred = page.tkDom.showCentred;
page.tkDom.showCentred = function (outerWidth, outerHeight) {
  outer = { width: outerWidth, height: outerHeight };
  return showCentred.apply(this, arguments);
};

const deadline = Date.now() + 10000;
while (!outer && errors.length === 0 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
// What the program posts to itself on its way in is done by now.
await new Promise((resolve) => setTimeout(resolve, 200));
const frame = page.document.querySelector('.tk-window');
if (errors.length > 0 || !outer || !frame) {
  console.error(`${program}: no window to put into the page${errors.length ? ': ' + errors.join('; ') : ''}`);
  process.exit(1);
}

// The window's face colours are the page's, as the backend sets them: the
// style sheet's edges, tabs and troughs are drawn from them at the page's
// root.
const rootStyle = page.document.documentElement.style;
const faces = ['--tk-face', '--tk-face-shade'].filter((name) => rootStyle.getPropertyValue(name) !== '')
  .map((name) => `${name}: ${rootStyle.getPropertyValue(name)}`);
const rules = faces.length > 0 ? [`:root { ${faces.join('; ')}; }`] : [];
// Every style the backend set on an element becomes a rule for its id;
// where the page's script finds the bitmap faces would not be crisp (as the
// backend does), a second rule draws the text in the outline face instead.
// The frame's place and scale are the page script's.
function declarationsOf(element, isFrame) {
  const style = element.style;
  const declarations = new Map();
  for (let index = 0; index < style.length; ++index) {
    const property = style[index];
    if (isFrame && ['display', 'transform', 'left', 'top'].includes(property)) continue;
    declarations.set(property, style.getPropertyValue(property));
  }
  const font = fonts.get(style);
  if (font) declarations.set('font', font);
  return declarations;
}
const originals = [frame, ...frame.querySelectorAll('*')];
const normal = originals.map((element) => declarationsOf(element, element === frame));
// The narrow arrangement: what differs from the layout's own, element by
// element (the same elements, in the same order).
let narrow = null;
let narrowOuter = null;
if (narrowClient) {
  page.tkDom.arrange(true);
  const arranged = [frame, ...frame.querySelectorAll('*')];
  if (arranged.length !== originals.length) {
    console.error(`${program}: the narrow arrangement has other elements than the window's own`);
    process.exit(1);
  }
  narrow = arranged.map((element, at) => {
    const differing = new Map();
    const own = declarationsOf(element, element === frame);
    for (const [property, value] of own) if (normal[at].get(property) !== value) differing.set(property, value);
    for (const property of normal[at].keys()) if (!own.has(property)) differing.set(property, 'initial');
    return differing;
  });
  narrowOuter = { width: parseInt(frame.style.width, 10), height: parseInt(frame.style.height, 10) };
  page.tkDom.arrange(false);
}
const written = (declarations) => [...declarations].map(([property, value]) => `${property}: ${value}`).join('; ');
let next = 0;
const copy = frame.cloneNode(true);
const copies = [copy, ...copy.querySelectorAll('*')];
// What the start does not show (the controls of the tab pages not chosen)
// is left out, with all it holds: the program builds it when it runs.
const unseen = new Set();
copies.forEach((element, at) => {
  const original = originals[at];
  if (element !== copy && (unseen.has(original.parentElement) ||
      (normal[at].get('display') === 'none' && !(narrow && narrow[at].has('display'))))) {
    unseen.add(original);
    return;
  }
  // What a box holds is its value, which the markup must carry itself.
  if (element.localName === 'input') {
    if (original.type === 'checkbox') {
      if (original.checked) element.setAttribute('checked', '');
    } else {
      element.setAttribute('value', original.value);
    }
  } else if (element.localName === 'textarea') {
    element.textContent = original.value;
  }
  for (const name of ['role', 'aria-label', 'aria-description', 'data-control', 'data-name', 'data-scale']) element.removeAttribute(name);
  element.removeAttribute('style');
  const own = normal[at];
  const narrowed = narrow ? narrow[at] : new Map();
  if (own.size === 0 && narrowed.size === 0) return;
  const id = `tk-early-${next++}`;
  element.setAttribute('id', id);
  if (own.size > 0) rules.push(`#${id} { ${written(own)}; }`);
  if (narrowed.size > 0) rules.push(`${element === copy ? `#${id}.tk-narrow` : `.tk-narrow #${id}`} { ${written(narrowed)}; }`);
  const font = own.get('font');
  if (font && /"TkSongPx\d+", /.test(font)) {
    rules.push(`.tk-outline-text #${id} { font: ${font.replace(/"TkSongPx\d+", /, '')}; }`);
  }
});
for (const [at, element] of copies.entries()) if (unseen.has(originals[at])) element.remove();
copy.setAttribute('class', 'tk-early');
copy.setAttribute('inert', '');
copy.setAttribute('aria-hidden', 'true');
copy.dataset.outerWidth = String(outer.width);
copy.dataset.outerHeight = String(outer.height);
if (narrowOuter) {
  copy.dataset.narrowWidth = String(narrowOuter.width);
  copy.dataset.narrowHeight = String(narrowOuter.height);
}

fs.writeFileSync(output, JSON.stringify({ markup: copy.outerHTML, style: rules.join('\n') + '\n' }));
// The program's timers and the runtime would keep Node alive.
process.exit(0);
