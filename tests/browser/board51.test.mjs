// The lab board (board51) in each engine, driven through real input as a
// user gives it: the examples on the display and the terminal, a key held
// by the mouse, the keyboard and a finger, the learner's program by the
// file picker, a drop and a paste, and a window that answers at once while
// a program runs flat out.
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

async function statusSays(page, wanted, ms = 2000) {
  const status = await eventually(() => statusOf(page), (text) => text.includes(wanted), ms);
  assert.ok(status.includes(wanted), `the status line says ${JSON.stringify(status)}, not ${wanted}`);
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
// the first look, in the page, that finds `wanted` in the status line.
async function answerTime(page, watched, wanted, act) {
  await page.evaluate(({ type, on, key }, text) => {
    const status = document.querySelector('[data-name="状态"]');
    if (status.value.includes(text)) throw new Error(`the status line says ${text} before the act`);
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
  }, watched, wanted);
  await act();
  await page.waitForFunction(() => window.answerWatch.seenAt !== null, { timeout: 6000 });
  const { actAt, seenAt } = await page.evaluate(() => window.answerWatch);
  return seenAt - actAt;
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
      test('例2 shows 1234 within 2 s, every lit segment said to be 亮', async () => {
        const page = await openProgram(browser, site.origin, 'board51');
        await clickCentre(page, '例2');
        await showsOnDisplay(page, '1234', 2000);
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
        await clickCentre(page, '清屏');
        assert.equal(await valueOf(page, '晶振频率(Hz)'), '12000000');
        await sleep(2500);
        const garbled = await valueOf(page, '串口终端');
        assert.notEqual(garbled, '', 'the terminal hears something');
        assert.doesNotMatch(garbled, /Hello/);
        // The status line holds a load's message for 4 s while the board
        // runs, counted from the load: the page has been open longer than
        // that by now.
        await page.waitForFunction(() => performance.now() > 5000, { timeout: 10000 });
        await clickCentre(page, '例2');
        await statusSays(page, '已载入 ex2_scan.c');
        await sleep(1000);
        assert.match(await statusOf(page), /^已载入 ex2_scan\.c/, 'a second later');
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
          await statusSays(page, `已载入 ${file ?? '粘贴的文本'}`);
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
        await statusSays(page, '载入 broken.hex 失败');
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
          await statusSays(page, '已载入 粘贴的文本');
          await sleep(300);
          const paused = await answerTime(page, { type: 'pointerdown', on: '暂停' }, '已暂停',
            () => clickCentre(page, '暂停'));
          assert.ok(paused < ANSWER_MS, `已暂停 ${paused.toFixed(1)} ms after the click`);
          await clickCentre(page, '全速运行');  // back to real time, the board's own pace
          const stopped = await answerTime(page, { type: 'keydown', key: 'v' }, '0xA5',
            () => byPaste(page, intelHex(RESERVED)));
          assert.ok(stopped < ANSWER_MS, `0xA5 ${stopped.toFixed(1)} ms after Ctrl+V`);
          t.diagnostic(`${engine}: 已暂停 ${paused.toFixed(1)} ms after the click, `
            + `0xA5 ${stopped.toFixed(1)} ms after Ctrl+V`);
          assert.deepEqual(page.problems, []);
          await page.close();
        });
    });
  });
}
