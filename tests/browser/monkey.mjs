// Seeded random users for the four programs' web build, as the desktop's
// monkey tests are (tests/monkey/): clicks and double clicks anywhere in the
// window, keys, pastes of hostile text (and, on the board, of programs in
// Intel HEX), slider drags and check box clicks, and on the board the
// debugger's buttons and keys, its tab pages and the cells of its views,
// all through the browser's real input. After each event the program's own rules are checked against
// an oracle written here from the rules the programs teach, independently
// of their code; after each burst the page must answer within a second,
// with no error reported and no abort.
//
// A failure names the engine, the program, the seed and the event, so that
//   node monkey.mjs --engine ENGINE --program PROGRAM --seed SEED --events N
// (or scripts/browser-monkey.sh) replays it: the events of a seed depend on
// nothing but the seed and the program (what they meet may not, where a
// scan's timer ticks in between).
import path from 'node:path';
import { spawn } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import {
  ENGINES, control, grantClipboard, intelHex, launchBrowser, openProgram, serveSite, stopServing,
} from './harness.mjs';

export const PROGRAMS = ['seg7demo', 'radixconv', 'baudfind', 'board51'];

// ------------------------------------------------------------ random source

// mulberry32: 32 bits of state, good enough to pick events, and the same
// stream for a seed on every machine.
export function mulberry32(seed) {
  let state = seed >>> 0;
  return function next() {
    state = (state + 0x6D2B79F5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

class Random {
  constructor(seed) { this.next = mulberry32(seed); }
  below(bound) { return Math.floor(this.next() * bound); }
  chance(percent) { return this.below(100) < percent; }
  pick(items) { return items[this.below(items.length)]; }
}

// ------------------------------------------------------------ what GBK holds

// The programs hold texts as GBK bytes: a character GBK cannot hold reads
// back as a one-byte "?". These are the characters the events can bring
// into a field, or the programs write into one, beyond ASCII; the oracle
// refuses any other, so that it never guesses.
const FULL_WIDTH = '０１２３４５６７８９ＡＢＣＤＥＦａｂｃｄｅｆ－＋！';
const IDEOGRAPHIC_SPACE = '　';
const CHINESE = '十六进制段码晶振频率波特率';
const PROGRAM_TEXTS = '参数错误不是一个有效的一十六进制数！二晶振频率定时器值波特率';
const OUTSIDE_GBK = ['😀', '한', 'ก', String.fromCodePoint(0xFFFD)];
const IN_GBK = new Set([...FULL_WIDTH, IDEOGRAPHIC_SPACE, ...CHINESE, ...PROGRAM_TEXTS]);

function isLoneSurrogate(character) {
  const code = character.charCodeAt(0);
  return character.length === 1 && code >= 0xD800 && code <= 0xDFFF;
}

// A field's text as the program reads it: each character with its byte
// count in GBK, "?" for one that GBK cannot hold (a lone surrogate reaches
// the program as U+FFFD, which GBK cannot hold either).
function readBack(text) {
  const characters = [];
  for (const character of text) {
    if (character.codePointAt(0) < 0x80) {
      characters.push({ character, bytes: 1 });
    } else if (OUTSIDE_GBK.includes(character) || isLoneSurrogate(character)) {
      characters.push({ character: '?', bytes: 1 });
    } else if (IN_GBK.has(character)) {
      characters.push({ character, bytes: 2 });
    } else {
      throw new Error(`the oracle does not know whether GBK holds ${JSON.stringify(character)}`);
    }
  }
  return characters;
}

function gbkLength(text) {
  return readBack(text).reduce((sum, { bytes }) => sum + bytes, 0);
}

// The text as read back, then folded as the number readers fold it:
// full-width forms and the ideographic space to ASCII, a-z to A-Z.
function normalised(text) {
  let result = '';
  for (const { character } of readBack(text)) {
    const code = character.codePointAt(0);
    let folded = character;
    if (character === IDEOGRAPHIC_SPACE) folded = ' ';
    else if (code >= 0xFF01 && code <= 0xFF5E) folded = String.fromCharCode(code - 0xFEE0);
    result += folded >= 'a' && folded <= 'z' ? folded.toUpperCase() : folded;
  }
  return result;
}

const DIGITS = { 2: /^[01]*$/, 10: /^[0-9]*$/, 16: /^[0-9A-F]*$/ };
const PREFIX = { 2: '0b', 10: '', 16: '0x' };

// The value a text writes in a base, exactly; an empty text is 0; null when
// a character is no digit of the base once folded.
function valueOf(text, base) {
  const digits = normalised(text);
  if (!DIGITS[base].test(digits)) return null;
  return digits === '' ? 0n : BigInt(PREFIX[base] + digits);
}

// ------------------------------------------------------------ the programs' rules

const RED = 'rgb(255,0,0)';
const BLACK = 'rgb(0,0,0)';
const NO_FILL = 'none';

// seg7demo: a common-anode display, so a 0 bit lights. P0.7 … P0.0 drive
// E, D, DP, C, G, A, F, B; P2.6 powers LED1, P2.5 LED2, P2.4 LED3, P2.7 LED4.
const SEGMENTS = ['A', 'B', 'C', 'D', 'E', 'F', 'G', 'DP'];
const SEGMENT_BIT = { E: 7, D: 6, DP: 5, C: 4, G: 3, A: 2, F: 1, B: 0 };
const DIGIT_BIT = [6, 5, 4, 7];
const SEG7_LAMPS = [1, 2, 3, 4].flatMap((digit) => SEGMENTS.map((segment) => `${segment}${digit}`));

// A port's eight pins, P0.7 first, as '0' and '1'; null when the text is
// no hexadecimal number, which leaves every pin high (nothing lit). A value
// past eight bits drives the pins from its eight leading binary digits, as
// the desktop reads it; an empty text is 0.
function portPins(text) {
  const value = valueOf(text, 16);
  if (value === null) return null;
  return value.toString(2).padStart(8, '0').slice(0, 8);
}

function pinLow(pins, bit) {
  return pins !== null && pins[7 - bit] === '0';
}

export function seg7Lamps(p0, p2) {
  const segmentPins = portPins(p0);
  const selectPins = portPins(p2);
  const lamps = {};
  for (let digit = 0; digit < 4; ++digit) {
    for (const segment of SEGMENTS) {
      const lit = pinLow(selectPins, DIGIT_BIT[digit]) && pinLow(segmentPins, SEGMENT_BIT[segment]);
      lamps[`${segment}${digit + 1}`] = lit ? RED : NO_FILL;
    }
  }
  return lamps;
}

// The P0 code that lights exactly the lit LED1 lamps: upper-case hex
// without leading zeros.
export function seg7Code(lamps) {
  let pins = 0xFF;
  for (const segment of SEGMENTS) {
    if (lamps[`${segment}1`] === RED) pins &= ~(1 << SEGMENT_BIT[segment]);
  }
  return pins.toString(16).toUpperCase();
}

// radixconv: three fields kept in step from the one a key was released in.
const RADIX_FIELDS = [
  { name: '输入10', base: 10, byteDigits: 3 },
  { name: '输入16', base: 16, byteDigits: 2 },
  { name: '输入2', base: 2, byteDigits: 8 },
];
const BASE_NAME = { 2: '二', 10: '一十', 16: '一十六' };
const BIT_LAMPS = [1, 2, 3, 4, 5, 6, 7, 8].map((number) => `外形框${number}`);

// What a field of base `to` shows after a key release in a field of base
// `from` holding `text`: the value's digits, the binary ones padded to a
// whole byte; or the message quoting the folded text.
export function radixTarget(text, from, to) {
  const value = valueOf(text, from);
  if (value === null) return `参数错误-${normalised(text)}不是一个有效的${BASE_NAME[from]}进制数！`;
  const digits = value.toString(to).toUpperCase();
  return to === 2 && from !== 2 ? digits.padStart(8, '0') : digits;
}

// Lamps 外形框8 … 外形框1 show the rightmost eight bytes of the binary
// field from the left: red for a "0", black for anything else or nothing.
export function radixLamps(binary) {
  const bytes = readBack(binary).flatMap(({ character, bytes: count }) => (count === 1 ? [character] : ['', '']));
  const low = bytes.slice(-8);
  const lamps = {};
  for (let position = 1; position <= 8; ++position) {
    lamps[`外形框${9 - position}`] = low[position - 1] === '0' ? RED : BLACK;
  }
  return lamps;
}

// baudfind: the crystal's number as the listing reads it: leading white
// space, a sign and decimal digits, full-width forms folded, modulo 2^32.
function crystalNumber(text) {
  const folded = normalised(text);
  let at = 0;
  while (at < folded.length && /[ \t\n\v\f\r]/.test(folded[at])) ++at;
  let negative = false;
  if (folded[at] === '+' || folded[at] === '-') negative = folded[at++] === '-';
  let value = 0n;
  for (; at < folded.length && folded[at] >= '0' && folded[at] <= '9'; ++at) value = value * 10n + BigInt(folded[at]);
  return Number(BigInt.asIntN(32, negative ? -value : value));
}

const LISTING_DONE = '正在定时器值为0上查找，已完成任务的100%。';
const RATE_TEXT = /^-?(\d+(\.\d+)?(e[+-]\d{3})?)$/;

// Whether the listing is the whole table for the crystal text and the
// doubling: 256 lines from reload 255 down to 0, each in the desktop's
// line format with the crystal text as it reads back, and a rate that is
// crystal ÷ ((256 − reload) × 384, or 192 doubled) to six digits. Returns
// the first fault, or null.
export function listingFault(listing, crystalText, doubling) {
  const lines = listing.split('\n');
  if (lines.length !== 257 || lines[256] !== '') return `the listing has ${lines.length - 1} line ends, not 256`;
  const shown = readBack(crystalText).map(({ character }) => character).join('');
  const crystal = crystalNumber(crystalText);
  const factor = doubling ? 192 : 384;
  const head = `晶振频率:${shown}Hz\t定时器值:`;
  for (let reload = 255; reload >= 0; --reload) {
    const line = lines[255 - reload];
    const quoted = JSON.stringify(line.length > 120 ? `${line.slice(0, 120)}…` : line);
    if (!line.startsWith(head)) return `line ${256 - reload} does not start with the crystal as typed: ${quoted}`;
    const tail = `${reload}[${reload.toString(16).toUpperCase()}]\t波特率=`;
    if (!line.startsWith(tail, head.length)) return `line ${256 - reload} is not reload ${reload}: ${quoted}`;
    const rest = line.slice(head.length + tail.length);
    if (!rest.endsWith('bps.')) return `line ${256 - reload} does not end in "bps.": ${quoted}`;
    const rate = rest.slice(0, -4);
    const expected = Math.fround(crystal / ((256 - reload) * factor));
    const fits = expected === 0 ? rate === '0'
      : RATE_TEXT.test(rate.replace(/^-/, '')) && Math.abs(Number(rate) - expected) <= Math.abs(expected) * 1e-5;
    if (!fits) return `line ${256 - reload} shows the rate ${rate}, not about ${expected}: ${quoted}`;
  }
  return null;
}

// The desktop's own listing for a crystal text (without doubling), from
// the native tool BAUD_LISTING names, for an exact comparison.
function desktopListing(tool, crystal) {
  return new Promise((resolve, reject) => {
    const child = spawn(tool, [crystal], { env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
    const chunks = [];
    child.stdout.on('data', (chunk) => chunks.push(chunk));
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve(Buffer.concat(chunks).toString('utf8').replaceAll('\r\n', '\n'))
      : reject(new Error(`${tool} exited ${code}`))));
  });
}

// board51: the learner's program drives the display demo's lamps and eight
// LEDs, each lamp lit for its share of a frame: unlit and 灭 (dark), or a
// shade of red and said to be 亮 (lit) or 暗 (dim). (Which shade a lit or
// dim lamp shows follows its share over a few frames, so a lamp just lit
// may be paler than a dim one that is fading.) The terminal shows what the
// program sends as text, any byte that does not print in hex; the status
// line is one line of text, the message box under it lines of text.
const BOARD_LAMPS = [...SEG7_LAMPS, ...[0, 1, 2, 3, 4, 5, 6, 7].map((bit) => `P1.${bit}`)];
const BOARD_KEYS = ['按键K1', '按键K2', '按键K3', '按键K4'];
const BOARD_EXAMPLES = ['例1', '例2', '例3', '例4', '例5', '例6'];
// The debugger's buttons, and the buttons and check boxes on its pages
// (which take a click only while their page shows).
const BOARD_DEBUGGER = ['单步', '跳过', '跳出', '运行到光标', '断点', '后退一步', '反向运行'];
const BOARD_PAGE_BUTTONS = ['载入文本', '内部RAM写入时停', 'SFR写入时停', '跳到'];
const BOARD_SETTINGS = [
  '记录历史', ...[0, 1, 2, 3].map((port) => `P${port}引脚变化时停`), ...[1, 2, 3, 4, 5, 6].map((kind) => `提示${kind}`),
];
// F4 runs to the line, F5 runs, F6 pauses, F7 steps in, F8 over, Shift+F8
// out, F9 sets a breakpoint: wherever the focus is, fields included.
const DEBUGGER_KEYS = [['F4'], ['F5'], ['F6'], ['F7'], ['F8'], ['Shift', 'F8'], ['F9']];
const STOPPED = /(已暂停|已停止)$/;
// What the message box says of a board that stopped by itself.
const STOP_REASON = /^(提示：|在断点 0x|程序停止：|P[0-3] 的引脚变了|0x[0-9A-F]{4}.* 处的指令写了 )/;
const NO_PROGRAM = '请载入程序';
const RED_SHADE = /^rgb\(255,(\d+),(\d+)\)$/;
// Control characters but the line breaks and the tab, which prints as the
// space it stands for.
const RAW_CONTROL = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F]/;

export function boardLampFault(fills, descriptions) {
  for (const [name, fill] of Object.entries(fills)) {
    const description = descriptions[name];
    if (fill === NO_FILL) {
      if (description !== '灭') return `${name} has no fill but is said to be ${description}`;
      continue;
    }
    const shade = RED_SHADE.exec(fill);
    const green = shade && shade[1] === shade[2] ? Number(shade[1]) : 255;
    if (green > 254) return `${name} has the fill ${fill}, no shade of red`;
    if (description !== '亮' && description !== '暗') return `${name} is filled ${fill} but said to be ${description}`;
  }
  return null;
}

// ------------------------------------------------------------ the pages

// What each program's events aim at by name, and what the page reports
// after each event.
const PAGES = {
  seg7demo: {
    buttons: ['按钮3', '按钮1'], checkBoxes: [], sliders: ['滑块条1'], hugePaste: 100000,
    fields: ['段码', '位码'], lamps: SEG7_LAMPS, clickableLamps: SEG7_LAMPS.slice(0, 8),
  },
  radixconv: {
    buttons: [], checkBoxes: [], sliders: [], hugePaste: 100000,
    fields: RADIX_FIELDS.map((field) => field.name), lamps: BIT_LAMPS, clickableLamps: [],
  },
  baudfind: {
    // Every line repeats the crystal text, so a click lists 256 times what
    // was pasted there: the desktop keeps that paste to 10,000 too.
    buttons: ['按钮1'], checkBoxes: ['选择框1'], sliders: [], hugePaste: 10000,
    fields: ['编辑框1'], lamps: [], clickableLamps: [], listing: '找到的波特率', listButton: '按钮1',
  },
  // The three fields are the board's only boxes a paste goes into; a paste
  // anywhere else is the window's, and loads its text as a program.
  // The board's own slider goes back in its history, and shows where the
  // board stands rather than where it was let go: the board's checks judge
  // a drag of it (dragFollows). The board starts as a learner starts it,
  // with a click on an example (which one the seed says): with no program
  // the debugger has nothing to show.
  board51: {
    startWithOneOf: BOARD_EXAMPLES,
    buttons: ['运行', '暂停', '复位', '发送', '清屏', ...BOARD_DEBUGGER, ...BOARD_EXAMPLES, ...BOARD_KEYS,
      ...BOARD_PAGE_BUTTONS],
    checkBoxes: ['全速运行', '另一种接法', '8052', ...BOARD_SETTINGS], sliders: ['回看时间'], dragFollows: false,
    hugePaste: 100000,
    fields: ['晶振频率(Hz)', '终端波特率', '发送内容', 'HEX 文本', '外部RAM地址'], lamps: BOARD_LAMPS,
    clickableLamps: [], moreStrokes: DEBUGGER_KEYS,
    described: true, status: '状态', message: '消息', terminal: '串口终端', rawControl: RAW_CONTROL.source,
    hexPastes: true, windowPastes: true,
    views: { tabs: '视图', pages: 6, grids: ['代码', '寄存器', '内部RAM', '特殊功能寄存器', '外部RAM'],
      code: '代码', registers: '寄存器', pcRow: 12, frameTimer: '帧时钟' },
  },
};

// Records, in the page, the input that the program's rules depend on, in
// the order the page sees it: key releases, edits, focus losses, clicks and
// mouse button releases, each with the control it reached.
function installRecorder() {
  if (window.monkeyLog) return;
  window.monkeyLog = [];
  const nameOf = (target) => (target && target.closest ? target.closest('[data-control]')?.dataset.control ?? '' : '');
  for (const type of ['keyup', 'input', 'focusout', 'click', 'mouseup']) {
    window.addEventListener(type, (event) => window.monkeyLog.push([type, nameOf(event.target)]), true);
  }
}

// What the page shows, and the input recorded since the last look. Work
// the program posted for later (a closing window's end) runs first.
async function snapshot(targets) {
  await new Promise((resolve) => { setTimeout(resolve, 0); });
  // A running board's frame timer brings the status line up to date at its
  // next tick (a run to a goal starts with the line as the stop left it):
  // the page is looked at once that frame has been.
  const frameTimer = targets.views && tkDomShared.controls.find((control) => control?.row?.name === targets.views.frameTimer);
  if (frameTimer?.frame) await new Promise((resolve) => { requestAnimationFrame(() => setTimeout(resolve, 0)); });
  const log = window.monkeyLog || [];
  window.monkeyLog = [];
  const frame = document.querySelector('.tk-window');
  const ended = document.getElementById('ended');
  const shot = { ended: !frame || frame.style.display === 'none', endedShown: !!ended && !ended.hidden, log,
                 title: document.title };
  if (shot.ended) return shot;
  const at = (name) => document.querySelector(`[data-name="${name}"]`);
  shot.fields = {};
  for (const name of targets.fields) {
    const field = at(name);
    shot.fields[name] = { value: field.value, start: field.selectionStart, end: field.selectionEnd };
  }
  shot.lamps = {};
  for (const name of targets.lamps) shot.lamps[name] = at(name).firstElementChild.getAttribute('fill');
  if (targets.described) {
    shot.descriptions = {};
    for (const name of targets.lamps) shot.descriptions[name] = at(name).getAttribute('aria-description');
  }
  if (targets.status) shot.status = at(targets.status).value;
  if (targets.message) shot.message = at(targets.message).value;
  // The debugger's views as far as its rules need them: the page that
  // shows, the frame timer, the register PC's cell and the code lines
  // marked as the next instruction, of the rows in view.
  if (targets.views) {
    const views = targets.views;
    const shownRows = (grid) => [...at(grid).querySelectorAll('[role="row"]')].filter((row) => row.getClientRects().length);
    shot.page = [...at(views.tabs).querySelectorAll('[role="tab"]')]
      .find((tab) => tab.getAttribute('aria-selected') === 'true')?.textContent;
    shot.frameRunning = Boolean(frameTimer?.frame);
    const pc = shownRows(views.registers).find((row) => row.getAttribute('aria-rowindex') === String(views.pcRow + 2));
    shot.pcCell = pc && { text: pc.children[1].textContent, heard: pc.children[1].getAttribute('aria-label') };
    shot.currentLines = shownRows(views.code).filter((row) => row.querySelector('.tk-current'))
      .map((row) => row.children[1].textContent);
  }
  // The terminal may hold a few hundred lines: only where a raw control
  // character sits in it comes back.
  if (targets.terminal) {
    const text = at(targets.terminal).value;
    const raw = new RegExp(targets.rawControl).exec(text);
    const around = raw && text.slice(Math.max(0, raw.index - 20), raw.index + 20);
    shot.terminal = { length: text.length, raw: raw && { at: raw.index, code: raw[0].charCodeAt(0), around } };
  }
  shot.checked = {};
  for (const name of targets.checkBoxes) shot.checked[name] = at(name).checked;
  shot.sliders = {};
  for (const name of targets.sliders) {
    const slider = at(name);
    shot.sliders[name] = (Number(slider.value) - Number(slider.min)) / (Number(slider.max) - Number(slider.min));
  }
  if (targets.listing) {
    const text = at(targets.listing).value;
    let hash = 0x811C9DC5;
    for (let index = 0; index < text.length; ++index) hash = Math.imul(hash ^ text.charCodeAt(index), 0x01000193);
    shot.listingHash = `${text.length}:${hash >>> 0}`;
    if (log.some(([type, name]) => type === 'click' && name === targets.listButton)) shot.listing = text;
  }
  return shot;
}

// ------------------------------------------------------------ events

// Keys that edit, move, select, leave or end rather than type.
const STROKES = [
  ['Enter'], ['NumpadEnter'], ['Backspace'], ['Backspace'], ['Delete'], ['ArrowLeft'], ['ArrowRight'], ['ArrowUp'],
  ['ArrowDown'], ['Home'], ['End'], ['PageUp'], ['PageDown'], ['Shift', 'ArrowLeft'], ['Shift', 'ArrowRight'],
  ['Shift', 'Home'], ['Shift', 'End'], ['Tab'], ['Tab'], ['Shift', 'Tab'], ['Insert'], ['Shift'],
  ['Control', 'KeyA'], ['Control', 'KeyC'], ['Control', 'KeyX'], ['Control', 'KeyZ'], ['Control', 'Shift', 'KeyZ'],
  ['Control', 'KeyY'], ['Escape'],
];

const STAND_INS = { NumpadEnter: 'Enter' };

const PRINTABLE = Array.from({ length: 95 }, (_, index) => String.fromCharCode(32 + index));
const HEX_LETTERS = [...'abcdefABCDEF'];
const DECIMAL = [...'0123456789'];

function character(random) {
  const roll = random.below(100);
  if (roll < 35) return random.pick(DECIMAL);
  if (roll < 55) return random.pick(HEX_LETTERS);
  if (roll < 77) return random.pick(PRINTABLE);
  if (roll < 87) return random.pick([...FULL_WIDTH, IDEOGRAPHIC_SPACE]);
  if (roll < 95) return random.pick([...CHINESE]);
  return random.pick(OUTSIDE_GBK);
}

function pasteText(random, hugeLength) {
  const size = random.below(100);
  if (size < 2) {
    const kind = random.below(3);
    let text = '';
    for (let at = 0; at < hugeLength; ++at) {
      if (kind === 0) text += random.pick(DECIMAL);
      else if (kind === 1) text += random.pick([...DECIMAL, ...HEX_LETTERS]);
      else text += character(random);
    }
    return text;
  }
  const length = size < 88 ? 1 + random.below(16) : 1 + random.below(2000);
  let text = '';
  for (let at = 0; at < length; ++at) {
    const roll = random.below(40);
    text += roll === 0 ? '\r\n' : roll === 1 ? '\n' : roll === 2 ? '\t' : character(random);
  }
  return text;
}

// Intel HEX of up to 64 random bytes of code at a random place in the
// first 256 bytes, in records of up to 16 with their checksums; one time in
// four with one character of the data records made a "G", which the
// checksum or the syntax catches wherever it lands.
function hexPaste(random) {
  const address = random.below(256);
  const bytes = Array.from({ length: 1 + random.below(64) }, () => random.below(256));
  let text = intelHex(bytes, address);
  const faulty = random.chance(25);
  if (faulty) {
    const at = random.below(text.length - ':00000001FF\r\n'.length);
    text = `${text.slice(0, at)}G${text.slice(at + 1)}`;
  }
  return { kind: 'paste', text, hex: { bytes: bytes.length, faulty } };
}

// The next event, from the seed alone: where it lands on the page is
// worked out when it is delivered.
function nextEvent(random, targets) {
  for (;;) {
    const roll = random.below(100);
    if (roll < 44) {
      if (random.chance(30)) {
        return { kind: 'keys', keys: random.pick(targets.moreStrokes ? [...STROKES, ...targets.moreStrokes] : STROKES) };
      }
      const typed = character(random);
      if (DECIMAL.includes(typed) && random.chance(15)) return { kind: 'keys', keys: [`Numpad${typed}`] };
      return { kind: 'type', text: typed };
    }
    if (roll < 52) {
      if (targets.hexPastes && random.chance(40)) return hexPaste(random);
      return { kind: 'paste', text: pasteText(random, targets.hugePaste) };
    }
    if (roll < 68) return { kind: 'click', count: 1, x: random.next(), y: random.next() };
    if (roll < 73) return { kind: 'click', count: 2, x: random.next(), y: random.next() };
    if (roll < 78 && targets.sliders.length) {
      return { kind: 'drag', control: random.pick(targets.sliders), to: random.next() };
    }
    if (roll >= 78 && roll < 84 && targets.checkBoxes.length) {
      return { kind: 'press', control: random.pick(targets.checkBoxes) };
    }
    if (roll >= 84 && roll < 90 && targets.buttons.length) {
      return { kind: 'press', control: random.pick(targets.buttons) };
    }
    // A click on the page's free area takes the focus from a field, where
    // the desktop's window keeps it: fields are clicked into by name as
    // well, so that keys reach them as often as on the desktop.
    if (roll >= 90 && roll < 96) return { kind: 'press', control: random.pick(targets.fields) };
    if (roll >= 96 && targets.clickableLamps.length) {
      return { kind: 'press', control: random.pick(targets.clickableLamps) };
    }
    // The board's tab pages, and the cells of the views on them: a click
    // or a double click somewhere in the rows that show.
    if (roll >= 96 && targets.views) {
      if (random.chance(50)) return { kind: 'tab', page: random.below(targets.views.pages) };
      return {
        kind: 'cell', grid: random.pick(targets.views.grids), row: random.next(), column: random.next(),
        count: random.chance(25) ? 2 : 1,
      };
    }
  }
}

function shown(text) {
  const escaped = [...text.slice(0, 24)].map((c) => (c < ' ' || c === '\x7F'
    ? `\\x${c.charCodeAt(0).toString(16).padStart(2, '0').toUpperCase()}` : c)).join('');
  return text.length > 24 ? `${escaped}… (${text.length} characters)` : escaped;
}

export function describe(event) {
  switch (event.kind) {
    case 'keys': return `key ${event.keys.join('+')}${event.on ? ` in ${event.on}` : ''}`;
    case 'type': return `type "${shown(event.text)}"${event.on ? ` in ${event.on}` : ''}`;
    case 'paste': {
      const what = event.hex ? `${event.hex.bytes} bytes of HEX${event.hex.faulty ? ' with a fault' : ''}, ` : '';
      return `paste ${what}"${shown(event.text)}"${event.on ? ` in ${event.on}` : ''}`;
    }
    case 'click': {
      const where = event.at ? ` at (${event.at[0]}, ${event.at[1]}) on ${event.on || 'the window'}` : '';
      return `${event.count === 2 ? 'double click' : 'click'}${where}`;
    }
    case 'drag': return `drag ${event.control} to ${Math.round(event.to * 100)}%`;
    case 'press': return `click ${event.control}${event.on ? ` ${event.on}` : ''}`;
    case 'tab': return `click the tab of page ${event.page}${event.on ? ` ${event.on}` : ''}`;
    case 'cell': {
      const where = event.at ? ` at row ${event.at[0]}, column ${event.at[1]}` : ` ${event.on ?? ''}`;
      return `${event.count === 2 ? 'double click' : 'click'} a cell of ${event.grid}${where}`;
    }
    default: return JSON.stringify(event);
  }
}

async function focusedControl(page) {
  return page.evaluate(() => document.activeElement?.closest?.('[data-control]')?.dataset.control ?? '');
}

async function pressKeys(page, keys) {
  const modifiers = keys.slice(0, -1);
  for (const key of modifiers) await page.keyboard.down(key);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const key of modifiers.reverse()) await page.keyboard.up(key);
}

// Where the browser gives no clipboard: the text goes in as the browser
// inserts a paste (a field of one line drops its line breaks), announced
// by the same beforeinput and input events, and the Ctrl of Ctrl+V is
// pressed and released around it, as a user's paste ends in key releases.
async function insertAsPasted(page, text) {
  await page.keyboard.down('Control');
  await page.evaluate((pasted) => {
    const field = document.activeElement;
    if (!field || !('setRangeText' in field) || field.type === 'range' || field.type === 'checkbox') return;
    const data = field.tagName === 'TEXTAREA' ? pasted.replace(/\r\n?/g, '\n') : pasted.replace(/[\r\n]/g, '');
    const before = { bubbles: true, cancelable: true, inputType: 'insertFromPaste', data };
    if (!field.dispatchEvent(new InputEvent('beforeinput', before))) return;
    field.setRangeText(data, field.selectionStart, field.selectionEnd, 'end');
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste', data }));
  }, text);
  await page.keyboard.up('Control');
}

async function deliver(page, event, context, targets) {
  switch (event.kind) {
    case 'keys':
      event.on = await focusedControl(page);
      try {
        await pressKeys(page, event.keys);
      } catch (error) {
        // A key the driver cannot send (WebDriver BiDi has no keypad
        // Enter) goes as the key it stands for.
        const standIns = event.keys.map((key) => STAND_INS[key] ?? key);
        if (!/unknown key|no webdriver key/i.test(error.message) || standIns.join() === event.keys.join()) throw error;
        event.on += ` (sent as ${standIns.join('+')}: ${error.message})`;
        await pressKeys(page, standIns);
      }
      return;
    case 'type':
      event.on = await focusedControl(page);
      await page.keyboard.type(event.text);
      return;
    case 'paste':
      event.on = event.focus = await focusedControl(page);
      // Where a box the user types into holds the focus, the paste is the
      // box's; anywhere else it is the window's (a grid's cell being edited
      // is such a box).
      event.intoBox = await page.evaluate(() => {
        const element = document.activeElement;
        const typed = element?.tagName === 'TEXTAREA' || (element?.tagName === 'INPUT' && element.type === 'text');
        return Boolean(typed && !element.readOnly && !element.disabled);
      });
      if (context.clipboard) {
        const written = await page.evaluate((text) => navigator.clipboard.writeText(text).then(() => true, () => false),
          event.text);
        // A page without the focus may not write the clipboard: Ctrl+V then
        // pastes what it held before, which the seed decides as well.
        if (!written) event.on += ' (the clipboard kept its text: the page had no focus)';
        context.count(written ? 'pastes through the clipboard' : 'pastes of what the clipboard held');
        event.throughClipboard = written;
        await pressKeys(page, ['Control', 'KeyV']);
      } else {
        await insertAsPasted(page, event.text);
        context.count('pastes inserted as the browser inserts them');
      }
      return;
    case 'click': {
      const box = await page.$eval('.tk-window', (frame) => {
        const rect = frame.getBoundingClientRect();
        return { x: rect.left, y: rect.top, width: rect.width, height: rect.height };
      });
      const x = Math.floor(box.x + event.x * box.width);
      const y = Math.floor(box.y + event.y * box.height);
      event.at = [Math.floor(x - box.x), Math.floor(y - box.y)];
      event.on = await page.evaluate((px, py) => {
        const target = document.elementFromPoint(px, py);
        if (target?.classList?.contains('tk-close')) return 'the close box';
        return target?.closest?.('[data-control]')?.dataset.control ?? '';
      }, x, y);
      await page.mouse.click(x, y, { count: event.count });
      return;
    }
    case 'drag': {
      // The thumb sits where the value puts it along the channel, the
      // channel's ends a half thumb in from the element's.
      const slider = await page.$eval(control(event.control), (input) => {
        const rect = input.getBoundingClientRect();
        return { x: rect.left, y: rect.top, width: rect.width, height: rect.height,
                 share: (Number(input.value) - Number(input.min)) / (Number(input.max) - Number(input.min)) };
      });
      const half = 8;
      const y = slider.y + slider.height / 2;
      await page.mouse.move(slider.x + half + (slider.width - 2 * half) * slider.share, y);
      await page.mouse.down();
      await page.mouse.move(slider.x + half + (slider.width - 2 * half) * event.to, y, { steps: 4 });
      await page.mouse.up();
      return;
    }
    case 'press': {
      // A control on a tab page that does not show cannot be clicked.
      const box = await (await page.$(control(event.control))).boundingBox();
      if (!box) {
        event.on = '(its page does not show)';
        return;
      }
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      return;
    }
    case 'tab': {
      const box = await (await page.$(`${control(targets.views.tabs)} [role="tab"]:nth-child(${event.page + 1})`)).boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      return;
    }
    case 'cell': {
      // The cell at the event's place among the rows and columns in view.
      const cell = await page.$eval(control(event.grid), (grid, row, column) => {
        const rows = [...grid.querySelectorAll('[role="row"]:not([aria-rowindex="1"])')]
          .filter((each) => each.getClientRects().length > 0);
        if (rows.length === 0) return null;
        const chosen = rows[Math.floor(row * rows.length)];
        const cells = [...chosen.children];
        const at = Math.floor(column * cells.length);
        const box = cells[at].getBoundingClientRect();
        const view = grid.getBoundingClientRect();
        // A row half in view is clicked on its part that shows.
        const bottom = Math.min(box.bottom, view.bottom - 1);
        return { row: Number(chosen.getAttribute('aria-rowindex')) - 2, column: at,
                 x: box.left + box.width / 2, y: (box.top + bottom) / 2 };
      }, event.row, event.column);
      if (!cell) {
        event.on = '(its page does not show)';
        return;
      }
      event.at = [cell.row, cell.column];
      await page.mouse.click(cell.x, cell.y, { count: event.count });
      return;
    }
    default:
      throw new Error(`no such event: ${JSON.stringify(event)}`);
  }
}

// ------------------------------------------------------------ the checks

function differences(shownMap, expectedMap) {
  return Object.keys(expectedMap).filter((name) => shownMap[name] !== expectedMap[name]);
}

function lit(lamps) {
  const names = Object.keys(lamps).filter((name) => lamps[name] === RED);
  return names.length ? names.join(' ') : '(none)';
}

function cut(text) {
  return JSON.stringify(text.length > 80 ? `${text.slice(0, 80)}… (${text.length} characters)` : text);
}

// The entries of the log that the rules of a program depend on, the last
// one last.
function lastOf(log, relevant) {
  for (let index = log.length - 1; index >= 0; --index) {
    if (relevant(log[index])) return log[index];
  }
  return null;
}

// Each program's checks after an event: they return a fault, or null. The
// state a page keeps across events (scans running, a first conversion)
// lives in `memory`, which a reload clears.
const CHECKS = {
  seg7demo(shot, memory, { count }) {
    for (const [name, fill] of Object.entries(shot.lamps)) {
      if (fill !== RED && fill !== NO_FILL) return `${name} has the fill ${fill}`;
    }
    // A click on a scan button starts its scan or stops it, whatever made
    // the click (the mouse, Space, Enter).
    memory.running ??= { 按钮3: false, 按钮1: false };
    for (const [type, name] of shot.log) {
      if (type === 'click' && name in memory.running) memory.running[name] = !memory.running[name];
    }
    const p0 = shot.fields['段码'].value;
    const p2 = shot.fields['位码'].value;
    const follow = (after) => {
      const expected = seg7Lamps(p0, p2);
      const wrong = differences(shot.lamps, expected);
      return wrong.length === 0 ? null
        : `after ${after}, P0 = ${cut(p0)} and P2 = ${cut(p2)} light ${lit(expected)}, but the lit lamps are `
          + `${lit(shot.lamps)}`;
    };
    // What changes the ports or the lamps: key releases (in a port field,
    // a refresh from both fields), edits, clicks on LED1's lamps and on the
    // scan buttons. A scan's tick writes both ports and refreshes in one
    // go, so it never breaks what a refresh made.
    const last = lastOf(shot.log, ([type, name]) => type === 'keyup' || type === 'input'
      || (type === 'mouseup' && /^[A-G]1$|^DP1$/.test(name)) || (type === 'click' && name in memory.running));
    if (!last) return null;
    const [type, name] = last;
    if (type === 'keyup' && (name === '段码' || name === '位码')) {
      count('lamps after a key release');
      return follow(`a key release in ${name}`);
    }
    // A stop ends in a refresh; a start of the single scan powers LED1 and
    // waits for its first tick.
    if (type === 'click' && !memory.running[name]) {
      count('lamps after a stop');
      return follow(`${name} stopped its scan`);
    }
    // A click on one of LED1's lamps toggles it and writes the code of
    // LED1's lamps to P0; with no scan running nothing else writes P0.
    if (type === 'mouseup' && !memory.running['按钮3'] && !memory.running['按钮1']) {
      count('P0 after a lamp click');
      const code = seg7Code(shot.lamps);
      if (p0 !== code) {
        return `after a click on ${name}, LED1 shows ${lit(shot.lamps)} but P0 = ${cut(p0)}, not ${code}`;
      }
    }
    return null;
  },

  radixconv(shot, memory, { count }) {
    const last = lastOf(shot.log, ([type]) => type === 'keyup' || type === 'input' || type === 'focusout');
    const source = RADIX_FIELDS.find((field) => last && last[0] === 'keyup' && last[1] === field.name);
    memory.converted ||= shot.log.some(([type, name]) => type === 'keyup'
      && RADIX_FIELDS.some((field) => field.name === name));
    const fills = Object.values(shot.lamps);
    if (!memory.converted && fills.some((fill) => fill !== NO_FILL)) return 'a lamp changed before any conversion';
    if (memory.converted && fills.some((fill) => fill !== RED && fill !== BLACK)) {
      return `a lamp has a fill other than red or black: ${fills.join(' ')}`;
    }
    if (!source) return null;
    const text = shot.fields[source.name].value;
    count(valueOf(text, source.base) === null ? 'conversions of no number' : 'conversions of a number');
    if (text.length > 10000) count('conversions of a huge text');
    for (const target of RADIX_FIELDS) {
      if (target === source) continue;
      const expected = radixTarget(text, source.base, target.base);
      const actual = shot.fields[target.name].value;
      if (actual !== expected) {
        return `after a key release in ${source.name} holding ${cut(text)}, ${target.name} holds ${cut(actual)}, `
          + `not ${cut(expected)}`;
      }
    }
    const binary = shot.fields['输入2'].value;
    const wrong = differences(shot.lamps, radixLamps(binary));
    if (wrong.length) return `the lamps ${wrong.join(' ')} do not follow 输入2 = ${cut(binary)}`;
    const selection = shot.fields[source.name];
    if (gbkLength(text) === source.byteDigits) count('whole byte selected');
    if (gbkLength(text) === source.byteDigits && (selection.start !== 0 || selection.end !== text.length)) {
      return `a whole byte's worth in ${source.name} (${cut(text)}) is not selected: `
        + `${selection.start}..${selection.end}`;
    }
    return null;
  },

  async baudfind(shot, memory, context) {
    const { count } = context;
    const previous = memory.listingHash;
    memory.listingHash = shot.listingHash;
    const listed = shot.log.findLastIndex(([type, name]) => type === 'click' && name === '按钮1');
    if (listed < 0) {
      // Between clicks the listing changes only where the user edits it.
      const edited = shot.log.some(([type, name]) => type === 'input' && name === '找到的波特率');
      if (previous !== undefined && !edited && previous !== shot.listingHash) {
        return 'the listing changed with no click';
      }
      if (edited) count('edits of the listing');
      return null;
    }
    // The table is checked against the crystal and the check box of the
    // click: an edit after it (a double click's second click lists again)
    // leaves the check for another time.
    if (shot.log.slice(listed + 1).some(([type]) => type === 'input')) return null;
    const crystal = shot.fields['编辑框1'].value;
    const doubling = shot.checked['选择框1'];
    count(doubling ? 'listings, doubled' : 'listings');
    if (crystal.length > 1000) count('listings of a huge crystal');
    const fault = listingFault(shot.listing, crystal, doubling);
    if (fault) return `after a click on 按钮1, the crystal ${cut(crystal)}${doubling ? ' doubled' : ''}: ${fault}`;
    if (shot.title !== LISTING_DONE) return `after the listing the caption is ${cut(shot.title)}`;
    if (context.desktopListing && !doubling) {
      count('listings equal to the desktop\'s');
      const desktop = await desktopListing(context.desktopListing, crystal);
      if (desktop !== shot.listing) {
        let at = 0;
        while (at < desktop.length && desktop[at] === shot.listing[at]) ++at;
        return `the listing for ${cut(crystal)} differs from the desktop's from character ${at}: `
          + `${cut(shot.listing.slice(at, at + 60))} instead of ${cut(desktop.slice(at, at + 60))}`;
      }
    }
    return null;
  },

  // What a user sees of the board whatever the program does: lamps in
  // their shades and said to be what they show, a status line of one line,
  // a terminal of plain text.
  board51(shot, memory, { count }) {
    const lampFault = boardLampFault(shot.lamps, shot.descriptions);
    if (lampFault) return lampFault;
    const glowing = Object.values(shot.descriptions).filter((description) => description !== '灭').length;
    if (glowing) count('lamps glowing');
    if (shot.status.trim() === '') return 'the status line is empty';
    if (/[\r\n]/.test(shot.status) || RAW_CONTROL.test(shot.status)) {
      return `the status line holds a line break or a control character: ${cut(shot.status)}`;
    }
    if (shot.status.includes('0xA5')) count('boards stopped at 0xA5');
    if (RAW_CONTROL.test(shot.message)) return `the message box holds a control character: ${cut(shot.message)}`;
    if (shot.terminal.raw) {
      const { at, code, around } = shot.terminal.raw;
      return `the terminal holds the raw control character 0x${code.toString(16).padStart(2, '0')} at ${at}: `
        + `${cut(around)}`;
    }
    if (shot.terminal.length) count('terminal text');
    return boardStateFault(shot, memory, count);
  },
};

// The board runs exactly while its status line says neither 已暂停 nor
// 已停止, and its frame timer with it; the status line names the chip the
// 8052 box chooses; a board that stands still shows, on the 调试 page, its
// PC where the status line puts it: in the register PC, in what a screen
// reader hears of it, and as the code view's next instruction.
// Going back to before the 8052 box was clicked gives the chip of that
// time while the box keeps the choice made since: the chip is held to the
// box again from the box's next click on.
function boardStateFault(shot, memory, count) {
  if (shot.log.some(([type, name]) => type === 'click' && name === '8052')) memory.wentBack = false;
  if (shot.message.startsWith('回到了 ')) memory.wentBack = true;
  const loaded = !shot.status.startsWith(NO_PROGRAM);
  const stopped = STOPPED.test(shot.status);
  const running = loaded && !stopped;
  count(running ? 'boards running' : loaded ? 'boards stopped' : 'boards without a program');
  if (shot.frameRunning !== running) {
    return `the frame timer ${shot.frameRunning ? 'runs' : 'stands'} while the status line says ${cut(shot.status)}`;
  }
  if (!loaded) return null;
  const chip = shot.checked['8052'] ? '8052' : '8051';
  if (!memory.wentBack && !shot.status.startsWith(`${chip}  `)) {
    return `the 8052 box chooses the ${chip}, but the status line says ${cut(shot.status)}`;
  }
  if (!stopped || shot.page !== '调试') return null;
  const pc = /PC=0x([0-9A-F]{4})/.exec(shot.status)?.[1];
  if (!pc) return `the status line of a stopped board gives no PC: ${cut(shot.status)}`;
  count('stopped boards\' PC in the views');
  if (!shot.pcCell || shot.pcCell.text !== pc || !shot.pcCell.heard?.startsWith(`程序计数器 PC：${pc}H`)) {
    return `the status line gives PC ${pc}, the register PC shows ${JSON.stringify(shot.pcCell)}`;
  }
  if (shot.currentLines.some((address) => address !== pc)) {
    return `the status line gives PC ${pc}, the code view marks ${shot.currentLines.join(', ')} as the next instruction`;
  }
  return null;
}

// A drag of the board's slider along its history, on a board with a program
// and its history kept, takes the board back there: it stands still and
// says where it is.
function boardDragFault(event, shot, targets, { count }) {
  if (event.kind !== 'drag' || targets.dragFollows !== false) return null;
  if (shot.status.startsWith(NO_PROGRAM) || !shot.checked['记录历史']) {
    count('drags with no history to go back in');
    return null;
  }
  count('drags back in the history');
  if (!STOPPED.test(shot.status) || !shot.message.startsWith('回到了 ')) {
    return `after a drag of ${event.control} the status line says ${cut(shot.status)} and the message box `
      + `${cut(shot.message)}`;
  }
  return null;
}

// A paste outside the boxes the user types into is the window's: the board
// loads its text as a program. HEX without a fault loads and runs, and the
// message box says how many bytes; any other text is refused, and the
// message box says so (text that looks like a program's source, that it is
// source). A program that loads may have stopped already by the time the
// page is looked at (at full speed: a breakpoint, a watch, a warning, 0xA5),
// and the message box then says why instead.
function windowPasteFault(event, shot, targets, { count }) {
  if (!targets.windowPastes || event.kind !== 'paste' || !event.throughClipboard || event.intoBox) return null;
  const where = `into the window (the focus on ${event.focus || 'no control'})`;
  if (event.hex && !event.hex.faulty) {
    const said = `已载入 粘贴的文本：${event.hex.bytes} 字节`;
    if (shot.message.startsWith(said)) {
      count('HEX pastes loaded');
      return null;
    }
    if (STOPPED.test(shot.status) && STOP_REASON.test(shot.message)) {
      count('HEX pastes loaded and stopped at once');
      return null;
    }
    return `a paste of ${event.hex.bytes} bytes of HEX ${where} shows ${cut(shot.message)}, not ${cut(said)}…`;
  }
  count(event.hex ? 'faulty HEX pastes refused' : 'text pastes refused');
  return /^(载入 粘贴的文本 失败：|粘贴的文本 是一段源程序)/.test(shot.message) ? null
    : `a paste of ${event.hex ? 'faulty HEX' : 'text'} ${where} shows ${cut(shot.message)}, not a refusal`;
}

// A slider's thumb stays where a drag lets it go, give or take the width
// of a few steps.
function dragFault(event, shot, targets, { count }) {
  if (event.kind !== 'drag' || targets.dragFollows === false) return null;
  count('drags');
  const share = shot.sliders[event.control];
  return Math.abs(share - event.to) <= 0.03 ? null
    : `${event.control} was let go at ${Math.round(event.to * 100)}% of its channel `
      + `but shows ${Math.round(share * 100)}%`;
}

// A paste of one line through the clipboard into a field arrives whole
// (a field of one line may drop line breaks: those pastes are not held to
// it). While a scan runs, its ticks rewrite seg7demo's ports.
function pasteFault(event, shot, memory, { count }) {
  if (event.kind !== 'paste' || !event.throughClipboard || /[\r\n]/.test(event.text)) return null;
  const field = shot.fields[event.focus];
  if (!field || Object.values(memory.running ?? {}).some(Boolean)) return null;
  count('pastes arrived');
  return field.value.includes(event.text) ? null
    : `the paste did not arrive: ${event.focus} holds ${cut(field.value)}`;
}

// ------------------------------------------------------------ the run

function withTimeout(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(what)), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

async function waitForWindow(page, targets, seed) {
  await page.waitForSelector('.tk-window', { visible: true });
  await page.waitForFunction(() => document.activeElement?.closest('[data-control]'));
  const starts = targets.startWithOneOf;
  if (starts) await page.click(control(starts[seed % starts.length]));
  await page.evaluate(installRecorder);
}

// Runs `count` events from `seed` against one program's page, checking
// after each; throws at the first fault, naming what replays it. Returns
// figures for the report.
export async function runPage({ browser, engine, origin, program, seed, count, burst = 20, answerMs = 1000,
  desktopListingTool = null, clipboard = true, log = () => {} }) {
  const targets = PAGES[program];
  const page = await openProgram(browser, origin, program);
  // How often each check ran and each kind of paste went in, for the
  // summary: a check that never runs proves nothing.
  const checked = {};
  const context = {
    clipboard: clipboard && (page.can ?? { clipboard: engine === 'chromium' }).clipboard,
    desktopListing: desktopListingTool,
    count: (what) => { checked[what] = (checked[what] ?? 0) + 1; },
  };
  if (!context.clipboard) {
    log(`${engine} ${program}: no clipboard, so pastes go in as the browser inserts them (insertFromPaste)`);
  }
  const random = new Random(seed);
  const recent = [];
  const started = performance.now();
  let slowest = { ms: -1, event: '' };
  let memory = {};
  let reloads = 0;
  const fail = (index, what) => {
    const error = new Error(`${engine} ${program}: seed ${seed}, event ${index} (${recent.at(-1)}): ${what}\n`
      + `The last events:\n${recent.map((line) => `  ${line}`).join('\n')}\n`
      + `Replay: scripts/browser-monkey.sh --engine ${engine} --program ${program} ${seed} ${index + 1}`);
    error.monkey = { engine, program, seed, index };
    return error;
  };
  const checkProblems = (index) => {
    const problems = page.problems;
    if (problems.length) throw fail(index, `the page reported: ${problems.join(' | ')}`);
  };
  let index = 0;
  try {
    await waitForWindow(page, targets, seed);
    for (; index < count; ++index) {
      const event = nextEvent(random, targets);
      const before = performance.now();
      try {
        await deliver(page, event, context, targets);
      } finally {
        recent.push(`${index}: ${describe(event)}`);
        if (recent.length > 8) recent.shift();
      }
      const shot = await withTimeout(page.evaluate(snapshot, targets), 10000 + 10 * answerMs,
        'the page did not answer after the event');
      const took = performance.now() - before;
      if (took > slowest.ms) slowest = { ms: took, event: recent.at(-1) };
      checkProblems(index);
      if (shot.ended) {
        // Esc or the close box ended the program: the page must say so,
        // and a reload starts it afresh.
        const said = shot.endedShown || await page.waitForFunction(() => !document.querySelector('.tk-window')
          && !document.getElementById('ended').hidden, { timeout: 2000 }).then(() => true, () => false);
        if (!said) throw fail(index, 'the window went but the page does not say the program ended');
        // The notice is read before the reload, as a person would: a reload
        // while its face is on the way stops the download, which Firefox
        // reports as an error of the page.
        const read = () => new Promise((resolve) => { requestAnimationFrame(resolve); })
          .then(() => document.fonts.ready).then(() => true);
        await withTimeout(page.evaluate(read), 5000,
          'the notice\'s face did not arrive').catch((error) => { throw fail(index, error.message); });
        await page.goto(`${origin}/${program}.html`);
        await waitForWindow(page, targets, seed);
        memory = {};
        ++reloads;
        continue;
      }
      const fault = await CHECKS[program](shot, memory, context) ?? pasteFault(event, shot, memory, context)
        ?? windowPasteFault(event, shot, targets, context) ?? dragFault(event, shot, targets, context)
        ?? boardDragFault(event, shot, targets, context);
      if (fault) throw fail(index, fault);
      if ((index + 1) % burst === 0 || index + 1 === count) {
        const start = performance.now();
        await withTimeout(page.evaluate(() => true), answerMs, `the page did not answer within ${answerMs} ms`)
          .catch((error) => { throw fail(index, error.message); });
        const answer = performance.now() - start;
        checkProblems(index);
        if (answer > answerMs) throw fail(index, `the page took ${Math.round(answer)} ms to answer`);
      }
    }
  } catch (error) {
    if (error.monkey) throw error;
    throw fail(index, `the run broke: ${error.stack || error}`);
  } finally {
    await page.close().catch(() => {});
  }
  const seconds = (performance.now() - started) / 1000;
  const figures = { engine, program, seed, count, reloads, seconds, slowest, checked };
  const counted = Object.entries(checked).map(([what, times]) => `${what} ${times}`).join(', ');
  log(`[  MONKEY  ] ${engine} ${program} seed ${seed}: ${count} events in ${seconds.toFixed(1)} s `
    + `(${(count / seconds).toFixed(0)} events/s), ${reloads} reloads; `
    + `slowest ${slowest.ms.toFixed(0)} ms: ${slowest.event}\n`
    + `             checked: ${counted || 'nothing'}`);
  return figures;
}

export async function launch(engine, origin) {
  const browser = await launchBrowser(engine);
  await grantClipboard(browser, origin);
  return browser;
}

function parseArguments(argv) {
  const options = { seed: null, events: 3000, engines: ENGINES, programs: PROGRAMS, clipboard: true };
  for (let at = 0; at < argv.length; ++at) {
    const value = argv[at + 1];
    switch (argv[at]) {
      case '--seed': options.seed = Number(value) >>> 0; ++at; break;
      case '--events': options.events = Number(value); ++at; break;
      case '--engine': options.engines = value.split(','); ++at; break;
      case '--program': options.programs = value.split(','); ++at; break;
      // Pastes as where the engine gives no clipboard, on any engine.
      case '--no-clipboard': options.clipboard = false; break;
      default: throw new Error(`unknown argument ${argv[at]}`);
    }
  }
  options.seed ??= (Date.now() ^ process.pid) >>> 0;
  return options;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const siteDir = path.resolve(process.env.SITE_DIR || 'site');
  console.log(`monkey: seed ${options.seed}, ${options.events} events per page, `
    + `engines ${options.engines.join(', ')}, programs ${options.programs.join(', ')}`);
  const site = await serveSite(siteDir);
  let failed = 0;
  let passed = 0;
  try {
    for (const engine of options.engines) {
      const browser = await launch(engine, site.origin);
      try {
        for (const program of options.programs) {
          try {
            await runPage({ browser, engine, origin: site.origin, program, seed: options.seed, count: options.events,
              desktopListingTool: process.env.BAUD_LISTING || null, clipboard: options.clipboard, log: console.log });
            ++passed;
          } catch (error) {
            ++failed;
            console.log(`[  FAILED  ] ${error.message}`);
          }
        }
      } finally {
        await browser.close();
      }
    }
  } finally {
    await stopServing(site.server);
  }
  console.log(`monkey: seed ${options.seed}`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) await main();
