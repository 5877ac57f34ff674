// The lab board (board51) in each engine, driven through real input as a
// user gives it: the examples on the display and the terminal, a key held
// by the mouse, the keyboard and a finger, the learner's program by the
// file picker, a drop and a paste, a window that answers at once while a
// program runs flat out; the debugger as a learner works it (the PC in the
// views and what a screen reader hears of it, steps into and over a call,
// a breakpoint set by a click, going back with the terminal, a byte typed
// into RAM, the 8052); and on a phone held upright, the narrow
// arrangement, a program pasted into the paste box and the debugger by taps.
//
// SITE_DIR names the built site.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  ENGINES, clickCentre, control, grantClipboard, intelHex, lacking, lamp, launchBrowser, openProgram, serveSite,
  stopServing, valueOf,
} from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');

// The display's segments, A to G and the point, and the digits as the
// segments they light (the display demo's patterns); blank for none.
const SEGMENTS = ['A', 'B', 'C', 'D', 'E', 'F', 'G', 'DP'];
const DIGIT_OF = {
  '': ' ', ABCDEF: '0', BC: '1', ABDEG: '2', ABCDG: '3', BCFG: '4', ACDFG: '5', ACDEFG: '6', ABC: '7',
  ABCDEFG: '8', ABCDFG: '9',
};
// A lit lamp's fill: red, paler for a lamp lit for less of the time.
const isRed = (fill) => Number(/^rgb\(255,(\d+),\1\)$/.exec(fill)?.[1] ?? 255) < 255;

// Programs of a few bytes. The LEDs on P1 light where a pin is low.
const lightLed = (bit) => [0x75, 0x90, 0xFF & ~(1 << bit), 0x80, 0xFE];  // MOV P1,#n ; SJMP $
const RUNAWAY = [0xC2, 0xAF, 0x80, 0xFE];  // CLR EA ; SJMP $: no interrupt, a jump to itself for ever
const RESERVED = [0x00, 0x00, 0xA5];       // NOP ; NOP ; the reserved opcode
// Sends "A", "B", "C" ... at 9600 baud, a letter a call; the routine waits
// for the byte's stop bit to pass before it returns, so that the terminal
// has the letter when the call is done.
//   0000 MOV SCON,#40h ; 0003 MOV TMOD,#20h ; 0006 MOV TH1,#0FDh ; 0009 SETB TR1
//   000B MOV A,#'A' ; 000D LCALL 0020 ; 0010 INC A ; 0011 SJMP 000D ; 0013-001F NOP
//   0020 MOV SBUF,A ; 0022 JNB TI,$ ; 0025 CLR TI ; 0027 MOV R7,#0 ; 0029 DJNZ R7,$ ; 002B RET
const LETTERS = [
  0x75, 0x98, 0x40, 0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0xD2, 0x8E, 0x74, 0x41, 0x12, 0x00, 0x20, 0x04, 0x80, 0xFA,
  ...Array(13).fill(0x00),
  0xF5, 0x99, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0x7F, 0x00, 0xDF, 0xFE, 0x22,
];
// P1.0's LED lit, then a call in a loop, for the phone.
//   0000 MOV P1,#0FEh ; 0003 LCALL 0010 ; 0006 INC 30h ; 0008 SJMP 0003 ; 000A-000F NOP
//   0010 MOV R0,#5 ; 0012 DJNZ R0,$ ; 0014 RET
const LOOP_WITH_CALL = [
  0x75, 0x90, 0xFE, 0x12, 0x00, 0x10, 0x05, 0x30, 0x80, 0xF9, ...Array(6).fill(0x00), 0x78, 0x05, 0xD8, 0xFE, 0x22,
];
// What the board must answer a user's act within.
const ANSWER_MS = 100;

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// Reads `read` until `done` holds of its value or `ms` have passed; the
// last value, for the test to judge.
async function eventually(read, done, ms) {
  const end = performance.now() + ms;
  for (;;) {
    const value = await read();
    if (done(value) || performance.now() > end) return value;
    await sleep(20);
  }
}

// What the display reads, a character a digit, from what a screen reader
// hears of each lamp; and every lamp whose fill does not match what it is
// said to be (lit red and 亮, or unlit and 灭), or a lit point.
async function displayOf(page) {
  const lamps = await page.evaluate((segments) => Object.fromEntries([1, 2, 3, 4].flatMap((digit) =>
    segments.map((segment) => {
      const element = document.querySelector(`[data-name="${segment}${digit}"]`);
      return [`${segment}${digit}`,
        { fill: element.firstElementChild.getAttribute('fill'), description: element.getAttribute('aria-description') }];
    }))), SEGMENTS);
  let shown = '';
  const faults = [];
  for (let digit = 1; digit <= 4; ++digit) {
    let lit = '';
    for (const segment of SEGMENTS) {
      const name = `${segment}${digit}`;
      const { fill, description } = lamps[name];
      if (description === '亮' && isRed(fill) && segment !== 'DP') lit += segment;
      else if (description !== '灭' || fill !== 'none') faults.push(`${name} ${description} ${fill}`);
    }
    shown += DIGIT_OF[lit] ?? `[${lit}]`;
  }
  return { shown, faults };
}

async function showsOnDisplay(page, wanted, ms) {
  const display = await eventually(() => displayOf(page), (now) => now.shown === wanted && now.faults.length === 0, ms);
  assert.deepEqual(display, { shown: wanted, faults: [] }, `the display after ${ms} ms`);
}

async function statusOf(page) {
  return valueOf(page, '状态');
}

// The status line gives the board's state; the message box under it what
// the board has to say: a load, and why it stopped.
async function says(page, name, wanted, ms = 2000) {
  const matches = (text) => (wanted instanceof RegExp ? wanted.test(text) : text.includes(wanted));
  const text = await eventually(() => valueOf(page, name), matches, ms);
  assert.ok(matches(text), `${name} says ${JSON.stringify(text)}, not ${wanted}`);
  return text;
}

const statusSays = (page, wanted, ms) => says(page, '状态', wanted, ms);
const messageSays = (page, wanted, ms) => says(page, '消息', wanted, ms);

// The PC the status line gives, as four hex digits.
async function statusPc(page) {
  const status = await statusOf(page);
  const pc = /PC=0x([0-9A-F]{4})/.exec(status);
  assert.ok(pc, `the status line gives no PC: ${status}`);
  return pc[1];
}

// The board stopped at `pc`: the status line says so.
async function stoppedAt(page, pc) {
  await statusSays(page, new RegExp(`PC=0x${pc} .*已暂停$`));
}

// ------------------------------------------------------------ the views

const PAGES = ['例程', '编辑', '调试', '内存', 'SFR', '外部RAM', '设置'];
const PC_ROW = 12;  // the registers' row of the PC

function tab(caption) {
  return `${control('视图')} [role="tab"]:nth-child(${PAGES.indexOf(caption) + 1})`;
}

// The rows of a grid that show, top first, each cell with its text, what
// a screen reader hears of it and its marks (current, flagged, changed,
// shaded).
async function gridOf(page, name) {
  return page.$eval(control(name), (grid) => [...grid.querySelectorAll('[role="row"]:not([aria-rowindex="1"])')]
    .filter((row) => row.getClientRects().length > 0)
    .map((row) => ({
      row: Number(row.getAttribute('aria-rowindex')) - 2,
      cells: [...row.children].map((cell) => ({
        text: cell.textContent, heard: cell.getAttribute('aria-label') ?? cell.textContent,
        marks: ['current', 'flagged', 'changed', 'shaded'].filter((mark) => cell.classList.contains(`tk-${mark}`)),
      })),
    }))
    .sort((a, b) => a.row - b.row));
}

// The row of the code view whose address is `address`, as it shows.
async function codeLine(page, address) {
  const line = (await gridOf(page, '代码')).find((row) => row.cells[1].text === address);
  assert.ok(line, `the code view shows no line at ${address}`);
  return line;
}

// The registers and the code view show the PC where the status line puts
// it: the register's value, what a screen reader hears of it, and the code
// view's next instruction, heard as such.
async function viewsShowPc(page, pc) {
  const registers = await gridOf(page, '寄存器');
  const cell = registers.find((row) => row.row === PC_ROW).cells[1];
  assert.equal(cell.text, pc, 'the register PC');
  assert.match(cell.heard, new RegExp(`^程序计数器 PC：${pc}H(，已改变)?$`));
  const current = (await gridOf(page, '代码')).filter((row) => row.cells[1].marks.includes('current'));
  assert.deepEqual(current.map((row) => row.cells[1].text), [pc], 'the code view marks the PC\'s line alone');
  assert.match(current[0].cells[4].heard, new RegExp(`^地址 ${pc}H：.*，下一条要执行的指令$`));
}

// Where a cell of a grid is on the screen, the grid brought into view.
async function cellCentre(page, name, row, column) {
  return page.$eval(control(name), (grid, wantedRow, wantedColumn) => {
    grid.scrollIntoView({ block: 'nearest' });
    const shown = [...grid.querySelectorAll(`[role="row"][aria-rowindex="${wantedRow + 2}"]`)]
      .find((each) => each.getClientRects().length > 0);
    const box = shown.children[wantedColumn].getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, row, column);
}

async function clickCell(page, name, row, column) {
  const { x, y } = await cellCentre(page, name, row, column);
  await page.mouse.click(x, y);
}

// Only the LED of P1's bit `bit` lit: 亮 in red, the others 灭.
async function onlyLedLit(page, bit) {
  const leds = () => Promise.all([0, 1, 2, 3, 4, 5, 6, 7].map((led) => lamp(page, `P1.${led}`)));
  const right = (all) => all.every(({ fill, description }, led) => (led === bit
    ? description === '亮' && isRed(fill) : description === '灭' && fill === 'none'));
  const shown = await eventually(leds, right, 2000);
  const said = shown.map(({ description }, led) => `P1.${led} ${description}`).join(', ');
  assert.ok(right(shown), `P1.${bit} alone lit: ${said}`);
}

// Each press is held for `ms` and followed by as long a pause: example 4
// counts a press only once the key has been let go for 20 ms, as a key that
// bounces needs.
async function holdByMouse(page, name, ms) {
  const box = await (await page.$(control(name))).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await sleep(ms);
  await page.mouse.up();
  await sleep(ms);
}

async function holdByKey(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
  await sleep(ms);
}

async function holdByFinger(page, name, ms) {
  const box = await (await page.$(control(name))).boundingBox();
  await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
  await sleep(ms);
  await page.touchscreen.touchEnd();
  await sleep(ms);
}

async function focusedControl(page) {
  return page.evaluate(() => ({ tag: document.activeElement?.tagName, name: document.activeElement?.dataset.control }));
}

// The three ways a program comes to the board, each as a user takes it.

// The button opens the browser's file dialog, where the user picks the
// file. A driver that cannot answer the dialog gives the file to the page's
// own file input instead, which is how WebDriver users choose files.
async function byPicker(page, file) {
  if (!lacking(page, 'fileChooser')) {
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), clickCentre(page, '载入程序…')]);
    await chooser.accept([file]);
    return;
  }
  await clickCentre(page, '载入程序…');
  const input = await page.waitForSelector('input.tk-file');
  await input.uploadFile(file);
}

// A headless browser has no drag from the desktop: the page gets the
// events a drag of the file makes, over the named control. True when the
// page took the drag (a drop happens only where dragover was refused its
// default, which is to refuse the file).
async function byDrop(page, file, over = '串口终端') {
  return page.evaluate((name, text, target) => {
    const element = document.querySelector(`[data-name="${target}"]`);
    const data = new DataTransfer();
    data.items.add(new File([text], name, { type: 'application/octet-stream' }));
    const box = element.getBoundingClientRect();
    const place = { bubbles: true, cancelable: true, composed: true, dataTransfer: data,
                    clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
    element.dispatchEvent(new DragEvent('dragenter', place));
    const taken = !element.dispatchEvent(new DragEvent('dragover', place));
    if (taken) element.dispatchEvent(new DragEvent('drop', place));
    return taken;
  }, path.basename(file), fs.readFileSync(file, 'latin1'), over);
}

// The text goes on the clipboard, and Ctrl+V with the focus on a button
// pastes it into the window. The click on 清屏 that puts the focus there is
// the user's act Firefox wants before a page writes the clipboard.
async function byPaste(page, text) {
  await clickCentre(page, '清屏');
  assert.deepEqual(await focusedControl(page), { tag: 'BUTTON', name: '清屏' });
  const written = await page.evaluate((pasted) => navigator.clipboard.writeText(pasted).then(() => true, String), text);
  assert.equal(written, true, 'the page writes the clipboard');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV');
  await page.keyboard.up('Control');
}

// How long the board takes to answer an act of the user's: from the time
// stamp of the act's first event (`type`, on the control named `on` or with
// the key `key`), which counts the time the event waited for the page, to
// the first look, in the page, that finds `wanted` in the box `box`.
async function answerTime(page, watched, box, wanted, act) {
  await page.evaluate(({ type, on, key }, name, text) => {
    const status = document.querySelector(`[data-name="${name}"]`);
    if (status.value.includes(text)) throw new Error(`${name} says ${text} before the act`);
    const watch = window.answerWatch = { actAt: null, seenAt: null };
    const heard = (event) => {
      if (on && event.target.closest?.('[data-control]')?.dataset.control !== on) return;
      if (key && event.key?.toLowerCase() !== key) return;
      window.removeEventListener(type, heard, true);
      watch.actAt = event.timeStamp;
      const look = () => {
        if (status.value.includes(text)) watch.seenAt = performance.now();
        else if (performance.now() - watch.actAt < 5000) setTimeout(look, 1);
      };
      setTimeout(look, 0);
    };
    window.addEventListener(type, heard, true);
  }, watched, box, wanted);
  await act();
  await page.waitForFunction(() => window.answerWatch.seenAt !== null, { timeout: 6000 });
  const { actAt, seenAt } = await page.evaluate(() => window.answerWatch);
  return seenAt - actAt;
}

// ------------------------------------------------------------ a phone

const PHONE = { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// The narrowest window MiniBrowser's toolbar allows, rounded up, for an
// engine that cannot be a phone: still too narrow for the board's window.
const NARROW = { width: 460, height: 740 };

function phoneOn(browser, t) {
  const why = lacking(browser, 'touch', 'deviceScale');
  if (!why) return PHONE;
  t.diagnostic(`${why}: a ${NARROW.width} px wide window at ratio 1 stands in for the phone, and clicks for taps`);
  return NARROW;
}

// A finger's tap, where the engine takes touch; a click elsewhere. The page
// scrolls to what is tapped first, as a person scrolls down a long page.
async function tapAt(page, x, y) {
  if (page.can.touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

async function tap(page, selector) {
  const { x, y } = await page.$eval(selector, (element) => {
    element.scrollIntoView({ block: 'nearest' });
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  await tapAt(page, x, y);
}

// Text put into a field as a finger's paste puts it, from the phone's own
// menu: no key, the text inserted where the caret is, announced by the
// events a paste makes. A box of several lines keeps the line breaks, as
// LF.
async function pasteByFinger(page, name, text) {
  await page.$eval(control(name), (field, pasted) => {
    const data = pasted.replace(/\r\n?/g, '\n');
    const announced = { bubbles: true, cancelable: true, inputType: 'insertFromPaste', data };
    if (!field.dispatchEvent(new InputEvent('beforeinput', announced))) return;
    field.setRangeText(data, field.selectionStart, field.selectionEnd, 'end');
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste', data }));
  }, text);
}

let site;
let files;

before(async () => {
  site = await serveSite(siteDir);
  files = fs.mkdtempSync(path.join(os.tmpdir(), 'board51-'));
});

after(async () => {
  if (site) await stopServing(site.server);
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

function hexFile(name, text) {
  const file = path.join(files, name);
  fs.writeFileSync(file, text, 'latin1');
  return file;
}

for (const engine of ENGINES) {
  describe(engine, () => {
    let browser;
    before(async () => {
      browser = await launchBrowser(engine);
      await grantClipboard(browser, site.origin);
    });
    after(async () => {
      await browser?.close();
    });

    describe('board51: the examples', () => {
      test('例2 shows 1234 within 2 s; Esc pauses it, the display held as an eye saw it and the PC in the views',
        async () => {
          const page = await openProgram(browser, site.origin, 'board51');
          const frame = () => page.$eval('.tk-window', (window) => ({
            size: [window.offsetWidth, window.offsetHeight], narrow: tkDom.narrow(),
            shown: window.isConnected && getComputedStyle(window).display !== 'none',
          }));
          assert.deepEqual(await frame(), { size: [836, 604], narrow: false, shown: true });
          await clickCentre(page, '例2');
          await messageSays(page,
            /^已载入 例2 动态扫描（ex2_scan\.c）：\d+ 字节，按 8051、晶振 11059200 Hz，从地址 0000H 开始运行。$/);
          await showsOnDisplay(page, '1234', 2000);
          // The focus is on 例2's button: Esc is the board's, and pauses it.
          await page.keyboard.press('Escape');
          await statusSays(page, /^8051  PC=0x[0-9A-F]{4}  .*已暂停$/);
          assert.equal((await frame()).shown, true, 'the board stays');
          await messageSays(page, /^已暂停：停在 0x[0-9A-F]{4}，下一条是 .+。$/);
          assert.deepEqual(await displayOf(page), { shown: '1234', faults: [] }, 'the paused display');
          await page.click(tab('调试'));
          await viewsShowPc(page, await statusPc(page));
          assert.deepEqual(page.problems, []);
          await page.close();
        });

      test('例4 counts K1 held by the mouse, by the keyboard\'s 1 and by a finger', async (t) => {
        const page = await openProgram(browser, site.origin, 'board51',
          browser.can.touch ? { width: 1024, height: 768, hasTouch: true } : null);
        await clickCentre(page, '例4');
        await showsOnDisplay(page, '   0', 2000);
        for (const count of ['1', '2']) {
          await holdByMouse(page, '按键K1', 100);
          await showsOnDisplay(page, `   ${count}`, 1000);
        }
        // The mouse left the focus on K1: keys 1-4 are the board's there.
        assert.equal((await focusedControl(page)).tag, 'BUTTON');
        await holdByKey(page, '1', 100);
        await showsOnDisplay(page, '   3', 1000);
        await t.test('a finger held on K1', { skip: lacking(page, 'touch') ?? false }, async () => {
          await holdByFinger(page, '按键K1', 150);
          await showsOnDisplay(page, '   4', 1000);
        });
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      test('例5 greets the terminal with Hello; 例6, at 12 MHz, garbles it; 例2 then says it has loaded', async () => {
        const page = await openProgram(browser, site.origin, 'board51');
        await clickCentre(page, '例5');
        assert.equal(await valueOf(page, '晶振频率(Hz)'), '11059200');
        const greeted = await eventually(() => valueOf(page, '串口终端'), (text) => text.includes('Hello'), 3000);
        assert.match(greeted, /Hello/, 'within 3 s');
        await clickCentre(page, '例6');
        await messageSays(page, '已把晶振设为 12000000 Hz');
        await clickCentre(page, '清屏');
        assert.equal(await valueOf(page, '晶振频率(Hz)'), '12000000');
        await sleep(2500);
        const garbled = await valueOf(page, '串口终端');
        assert.notEqual(garbled, '', 'the terminal hears something');
        assert.doesNotMatch(garbled, /Hello/);
        // The load's message stays in the message box while the board runs;
        // the status line keeps to the board's state.
        await clickCentre(page, '例2');
        await messageSays(page, /^已载入 例2 动态扫描（ex2_scan\.c）.*已把晶振设为 11059200 Hz/);
        await sleep(1000);
        assert.match(await valueOf(page, '消息'), /^已载入 例2 动态扫描/, 'a second later');
        assert.match(await statusOf(page), /^8051  PC=0x[0-9A-F]{4}  .* 倍实时$/);
        assert.deepEqual(page.problems, []);
        await page.close();
      });
    });

    describe('board51: the learner\'s program', () => {
      // Each way lights an LED of its own, so that no earlier load stands in.
      const WAYS = [
        { way: 'the file picker', bit: 0, file: 'p1-0.hex', load: byPicker },
        { way: 'a drop on the terminal', bit: 3, file: 'p1-3.hex', load: byDrop },
        { way: 'Ctrl+V on a button', bit: 1, file: null, load: byPaste },
      ];
      for (const { way, bit, file, load } of WAYS) {
        test(`by ${way}: it loads and runs`, async () => {
          const page = await openProgram(browser, site.origin, 'board51');
          const text = intelHex(lightLed(bit));
          const taken = await load(page, file ? hexFile(file, text) : text);
          assert.notEqual(taken, false, 'the page takes the dragged file');
          await messageSays(page, `已载入 ${file ?? '粘贴的文本'}：5 字节，按 8051、晶振 11059200 Hz`);
          await onlyLedLit(page, bit);
          assert.deepEqual(page.problems, []);
          await page.close();
        });
      }

      test('a faulty file dropped is refused, and 例5 runs on', async () => {
        const page = await openProgram(browser, site.origin, 'board51');
        await clickCentre(page, '例5');
        const hellos = async () => ((await valueOf(page, '串口终端')).match(/Hello/g) ?? []).length;
        assert.ok(await eventually(hellos, (count) => count > 0, 3000) > 0, 'example 5 greets');
        // A data digit changed: the record's checksum no longer fits.
        const faulty = intelHex(lightLed(7)).replace('907F', '907E');
        assert.equal(await byDrop(page, hexFile('broken.hex', faulty)), true, 'the page takes the dragged file');
        await messageSays(page, /^载入 broken\.hex 失败：.*（原来的程序不变）$/);
        const before = await hellos();
        assert.ok(await eventually(hellos, (count) => count > before, 2500) > before, 'example 5 still greets');
        assert.equal((await lamp(page, 'P1.7')).description, '灭', 'the faulty program did not run');
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      test(`the window answers within ${ANSWER_MS} ms: 暂停 stops a runaway at full speed, and 0xA5 stops the board`,
        async (t) => {
          const page = await openProgram(browser, site.origin, 'board51');
          await clickCentre(page, '全速运行');
          assert.equal(await page.$eval(control('全速运行'), (box) => box.checked), true);
          await byPaste(page, intelHex(RUNAWAY));
          await messageSays(page, '已载入 粘贴的文本');
          await sleep(300);
          const paused = await answerTime(page, { type: 'pointerdown', on: '暂停' }, '状态', '已暂停',
            () => clickCentre(page, '暂停'));
          assert.ok(paused < ANSWER_MS, `已暂停 ${paused.toFixed(1)} ms after the click`);
          await clickCentre(page, '全速运行');  // back to real time, the board's own pace
          const stopped = await answerTime(page, { type: 'keydown', key: 'v' }, '消息', '0xA5',
            () => byPaste(page, intelHex(RESERVED)));
          assert.ok(stopped < ANSWER_MS, `0xA5 ${stopped.toFixed(1)} ms after Ctrl+V`);
          await statusSays(page, /^8051  PC=0x0002  .*已停止$/);
          t.diagnostic(`${engine}: 已暂停 ${paused.toFixed(1)} ms after the click, `
            + `0xA5 ${stopped.toFixed(1)} ms after Ctrl+V`);
          assert.deepEqual(page.problems, []);
          await page.close();
        });
    });

    describe('board51: the debugger', () => {
      // A program loaded, paused and reset: it stands at 0000 with an
      // empty terminal.
      async function lettersAtTheStart() {
        const page = await openProgram(browser, site.origin, 'board51');
        await byPaste(page, intelHex(LETTERS));
        await messageSays(page, '已载入 粘贴的文本：44 字节');
        await clickCentre(page, '暂停');
        await clickCentre(page, '复位');
        await clickCentre(page, '清屏');
        await stoppedAt(page, '0000');
        return page;
      }

      test('a step, a breakpoint set by a click, a call stepped over, and going back with the terminal', async () => {
        const page = await lettersAtTheStart();
        await page.click(tab('调试'));
        await viewsShowPc(page, '0000');
        await clickCentre(page, '单步');
        await messageSays(page, /^单步：执行了 0x0000 的 MOV SCON,#0x40，停在 0x0003，下一条是 MOV TMOD,#0x20。$/);
        await stoppedAt(page, '0003');
        await viewsShowPc(page, '0003');

        const call = await codeLine(page, '000D');
        await clickCell(page, '代码', call.row, 0);
        await messageSays(page, '已在 0x000D 设断点。');
        const marked = (await codeLine(page, '000D')).cells[0];
        assert.equal(marked.text, '●');
        assert.ok(marked.marks.includes('flagged'));
        assert.equal(marked.heard, '断点：地址 000DH：LCALL 0x0020，2 个周期，断点');
        await clickCentre(page, '运行');
        await messageSays(page, '在断点 0x000D 处停下，下一条是 LCALL 0x0020。');
        await stoppedAt(page, '000D');
        await viewsShowPc(page, '000D');
        assert.equal(await valueOf(page, '串口终端'), '');

        await clickCentre(page, '跳过');
        await messageSays(page, '已执行完调用的子程序，停在 0x0010，下一条是 INC A。');
        await stoppedAt(page, '0010');
        assert.equal(await valueOf(page, '串口终端'), 'A', 'the call sent its letter');
        // One step back is before the routine's last instruction; back to
        // the breakpoint, before the call, the letter is not sent yet.
        await clickCentre(page, '后退一步');
        await messageSays(page, /^回到了 [\d.]+ 秒（周期 \d+），停在 0x002B，下一条是 RET。$/);
        await stoppedAt(page, '002B');
        await viewsShowPc(page, '002B');
        await clickCentre(page, '反向运行');
        await messageSays(page, /停在 0x000D，/);
        await stoppedAt(page, '000D');
        assert.equal(await valueOf(page, '串口终端'), '', 'the terminal as it was then');
        // Running on does what was done: the letter, then the breakpoint.
        await clickCentre(page, '运行');
        await messageSays(page, '在断点 0x000D 处停下');
        assert.equal(await valueOf(page, '串口终端'), 'A');
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      test('a byte typed into internal RAM while paused; the 8052 adds 80H-FFH and says it runs', async () => {
        const page = await lettersAtTheStart();
        await page.click(tab('内存'));
        let ram = await gridOf(page, '内部RAM');
        assert.deepEqual(ram.map((row) => row.cells[0].text), ['00', '10', '20', '30', '40', '50', '60', '70']);
        await clickCell(page, '内部RAM', 3, 1);  // 30H
        await page.keyboard.type('5a');
        await page.keyboard.press('Enter');
        const typed = (await gridOf(page, '内部RAM'))[3].cells[1];
        assert.equal(typed.text, '5A');
        assert.match(typed.heard, /^内部RAM 30H：5AH/);
        assert.ok(typed.marks.includes('changed'), 'marked as changed');

        await clickCentre(page, '8052');
        await messageSays(page, '换成 8052：256 字节内部 RAM 和定时器 2，已复位。');
        await statusSays(page, /^8052  PC=0x0000 /);
        ram = await gridOf(page, '内部RAM');
        assert.equal(ram.length, 16, '00-FF on the 8052');
        assert.equal(ram[8].cells[0].text, '80');
        assert.match(ram[8].cells[1].heard, /^内部RAM 80H：[0-9A-F]{2}H/);
        await byPaste(page, intelHex(LETTERS));
        await messageSays(page, '已载入 粘贴的文本：44 字节，按 8052、晶振 11059200 Hz');
        assert.deepEqual(page.problems, []);
        await page.close();
      });
    });

    describe('board51: on a phone held upright', () => {
      test('the narrow arrangement; a program pasted into the paste box loads and runs; the debugger by taps',
        async (t) => {
          const page = await openProgram(browser, site.origin, 'board51', phoneOn(browser, t));
          const layout = await page.evaluate(() => {
            const frame = document.querySelector('.tk-window');
            const at = (name) => document.querySelector(`[data-name="${name}"]`).getBoundingClientRect();
            return {
              narrow: tkDom.narrow(), scale: tkDom.scale(), least: tkPlace.leastScale(frame),
              right: frame.getBoundingClientRect().right, width: document.documentElement.clientWidth,
              scrollWidth: document.documentElement.scrollWidth,
              // One under another: the terminal below the display, the pages below the terminal.
              order: [at('A1').bottom <= at('串口终端').top, at('发送').bottom <= at('视图').top],
            };
          });
          assert.equal(layout.narrow, true, 'the narrow arrangement');
          assert.ok(layout.right <= layout.width && layout.scrollWidth <= layout.width,
            `the window to ${layout.right} px of ${layout.width}, the page ${layout.scrollWidth} wide`);
          assert.ok(layout.scale >= layout.least, `scale ${layout.scale}, least ${layout.least}`);
          assert.deepEqual(layout.order, [true, true]);

          const text = intelHex(LOOP_WITH_CALL);
          await tap(page, control('HEX 文本'));
          assert.equal((await focusedControl(page)).name, 'HEX 文本');
          await pasteByFinger(page, 'HEX 文本', text);
          await tap(page, control('载入文本'));
          await messageSays(page, '已载入 粘贴的文本：21 字节');
          await onlyLedLit(page, 0);

          await tap(page, control('暂停'));
          await tap(page, control('复位'));
          await stoppedAt(page, '0000');
          await tap(page, tab('调试'));
          await viewsShowPc(page, '0000');
          const line = await codeLine(page, '0006');
          const { x, y } = await cellCentre(page, '代码', line.row, 0);
          await tapAt(page, x, y);
          await messageSays(page, '已在 0x0006 设断点。');
          await tap(page, control('运行'));
          await messageSays(page, '在断点 0x0006 处停下');
          await stoppedAt(page, '0006');
          await tap(page, control('单步'));
          await stoppedAt(page, '0008');
          await viewsShowPc(page, '0008');
          assert.deepEqual(page.problems, []);
          await page.close();
        });
    });
  });
}
