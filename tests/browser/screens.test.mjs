// The site on the screens learners hold: a phone upright and turned, a
// tablet, and desktops at the pixel ratios of common laptop settings. Real
// taps and keys, as a user gives them, on every engine as far as its driver
// can be a phone: an engine without touch or pixel ratios (WebKitGTK) gets
// the same screens as desktop windows of that size, its taps stood in for
// by clicks or by the events a tap makes, and says so in the output.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  ENGINES, control, inkOf, lacking, launchBrowser, openProgram, serveSite, valueOf,
} from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const programs = ['seg7demo', 'baudfind', 'radixconv', 'board51'];
// Each window's layout size, outer edges included.
const OUTER = { seg7demo: [500, 350], baudfind: [479, 258], radixconv: [223, 163], board51: [836, 604] };

const PHONE = { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const PHONE_TURNED = { width: 740, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };
const TABLET = { width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// The narrowest window MiniBrowser's toolbar allows (447 px), rounded up:
// still narrower than seg7demo's and baudfind's windows.
const NARROW = { width: 460, height: 740 };

// Where an engine's page still behaves otherwise than Chromium's: the test
// runs and shows its outcome, as a TODO with the reason.
const KNOWN = {};

let site;

before(async () => {
  site = await serveSite(siteDir);
});

after(() => {
  site?.server.close();
});

// A screen as the engine can give it: the phone itself where it emulates
// touch and pixel ratios, else a desktop window of the screen's size (the
// narrow one for a phone upright).
function screenOn(browser, screen, t) {
  const why = lacking(browser, 'touch', 'deviceScale');
  if (!why) return screen;
  if (t) t.diagnostic(`${why}: a ${Math.max(screen.width, NARROW.width)} px wide window at ratio 1 stands in`);
  return { width: Math.max(screen.width, NARROW.width), height: screen.height };
}

// The window on screen, the page's width and the window's own scale.
async function layoutOf(page) {
  return page.evaluate(() => {
    const frame = document.querySelector('.tk-window');
    const box = frame.getBoundingClientRect();
    return {
      left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width,
      height: frame.offsetHeight, scale: tkDom.scale(), leastScale: tkPlace.leastScale(frame),
      viewport: { width: window.innerWidth, height: window.innerHeight },
      scrollWidth: document.documentElement.scrollWidth, clientWidth: document.documentElement.clientWidth,
      scrollHeight: document.documentElement.scrollHeight, narrow: tkDom.narrow(),
    };
  });
}

// A window in its narrow arrangement, which it takes where its own would
// have to shrink past a finger's reach to fit the screen's width: it fits
// the width, at a scale a finger can use, and the page scrolls down it.
function assertNarrowFits(layout) {
  assert.ok(layout.right <= layout.clientWidth, `window to ${layout.right} of ${layout.clientWidth} px`);
  assert.ok(layout.scrollWidth <= layout.clientWidth, 'no sideways scrolling');
  assert.ok(layout.scale >= layout.leastScale, `scale ${layout.scale}, least ${layout.leastScale}`);
  assert.ok(layout.scrollHeight >= Math.floor(layout.bottom), `${layout.scrollHeight} px to scroll, window to ${layout.bottom}`);
}

// A tap where the engine takes touch; elsewhere a click stands in, as a
// tap that the page takes as a click.
async function tapAt(page, x, y, t) {
  if (page.can.touch) {
    await page.touchscreen.tap(x, y);
  } else {
    t.diagnostic(`${lacking(page, 'touch')}: a click stands in for the tap`);
    await page.mouse.click(x, y);
  }
}

async function tapCentre(page, name, t) {
  const box = await (await page.$(control(name))).boundingBox();
  await tapAt(page, box.x + box.width / 2, box.y + box.height / 2, t);
}

// The events a finger's tap makes, dispatched where the engine has no touch
// input: the touch pointer's down and up, then the mouse events the browser
// makes of the tap, on the element under the finger.
async function dispatchTap(page, x, y) {
  await page.evaluate((atX, atY) => {
    const target = document.elementFromPoint(atX, atY);
    const place = { bubbles: true, cancelable: true, composed: true, clientX: atX, clientY: atY, button: 0 };
    const finger = { ...place, pointerId: 2, pointerType: 'touch', isPrimary: true };
    target.dispatchEvent(new PointerEvent('pointerdown', { ...finger, buttons: 1 }));
    target.dispatchEvent(new PointerEvent('pointerup', finger));
    target.dispatchEvent(new MouseEvent('mousedown', { ...place, buttons: 1, detail: 1 }));
    target.dispatchEvent(new MouseEvent('mouseup', { ...place, detail: 1 }));
    target.dispatchEvent(new MouseEvent('click', { ...place, detail: 1 }));
  }, x, y);
}

for (const engine of ENGINES) {
  describe(engine, () => {
    let browser;
    before(async () => {
      browser = await launchBrowser(engine);
    });
    after(async () => {
      await browser?.close();
    });

    describe('a phone held upright', () => {
      for (const program of programs) {
        // A window too wide for the phone shrinks to its width, its small
        // controls' reach grown for a finger (the audit holds each to it),
        // or shows its narrow arrangement: never a page to scroll sideways.
        test(`${program}: the window fits the screen`, async (t) => {
          const page = await openProgram(browser, site.origin, program, screenOn(browser, PHONE, t));
          const layout = await layoutOf(page);
          assert.ok(layout.left >= 0 && layout.top >= 0, `window at ${layout.left}, ${layout.top}`);
          if (layout.narrow) {
            assertNarrowFits(layout);
            assert.deepEqual(page.problems, []);
            await page.close();
            return;
          }
          const [outerWidth] = OUTER[program];
          assert.ok(layout.right <= layout.viewport.width && layout.bottom <= layout.viewport.height,
            `window to ${layout.right}, ${layout.bottom} of ${layout.viewport.width} x ${layout.viewport.height}`);
          assert.ok(layout.scrollWidth <= layout.clientWidth, 'no sideways scrolling');
          if (outerWidth > layout.viewport.width) {
            assert.ok(layout.width >= 0.9 * layout.viewport.width, `${layout.width} px of ${layout.viewport.width}`);
          } else {
            // A window narrower than the screen stays at 1:1.
            assert.equal(layout.scale, 1);
            assert.equal(layout.width, outerWidth);
          }
          assert.deepEqual(page.problems, []);
          await page.close();
        });
      }

      test('seg7demo: a tap on LED1\'s G segment writes the code a click writes on the desktop', async (t) => {
        const page = await openProgram(browser, site.origin, 'seg7demo', screenOn(browser, PHONE, t));
        assert.ok((await layoutOf(page)).scale < 1);
        await tapCentre(page, 'G1', t);
        assert.equal(await valueOf(page, '段码'), 'F7');  // G is P0.3
        const lit = await page.$eval(control('G1'), (lamp) => lamp.firstElementChild.getAttribute('fill'));
        assert.equal(lit, 'rgb(255,0,0)');
        await page.close();
      });

      test('seg7demo: a double tap on the schematic toggles the height and keeps the corner', async (t) => {
        const page = await openProgram(browser, site.origin, 'seg7demo', screenOn(browser, PHONE, t));
        // Without touch input the page still gets the events a tap makes, so
        // that its own reading of two taps as a double click is tried here too.
        const tap = page.can.touch ? (x, y) => page.touchscreen.tap(x, y) : (x, y) => dispatchTap(page, x, y);
        if (!page.can.touch) t.diagnostic(`${lacking(page, 'touch')}: the taps' events are dispatched to the page`);
        const tall = await layoutOf(page);
        assert.equal(tall.height, 350);
        const picture = await (await page.$(control('图片框1'))).boundingBox();
        const x = picture.x + picture.width / 2;
        const y = picture.y + picture.height / 2;
        await tap(x, y);
        await tap(x, y);
        await page.waitForFunction(() => document.querySelector('.tk-window').offsetHeight === 147);
        const short = await layoutOf(page);
        assert.equal(short.left, tall.left);
        assert.equal(short.top, tall.top);
        assert.equal(short.scale, tall.scale, 'the scale stays');
        // The page did not zoom: the window keeps its size on screen.
        assert.equal(await page.evaluate(() => window.visualViewport.scale), 1);
        // Taps far apart in time are two single taps.
        await tap(tall.left + 20, tall.top + 140 * tall.scale);
        await new Promise((resolve) => setTimeout(resolve, 700));
        await tap(tall.left + 20, tall.top + 140 * tall.scale);
        assert.equal((await layoutOf(page)).height, 147);
        await page.close();
      });

      // A control too small for a finger at the window's scale reaches into
      // the empty space round it, as a transparent border round its face: a
      // tap there, outside what the control shows, is a tap on it. The
      // check box's square reaches past its caption's box, which holds it.
      test('baudfind: a tap beside a small control, in its reach, works it', async (t) => {
        const page = await openProgram(browser, site.origin, 'baudfind', screenOn(browser, PHONE, t));
        const cases = [
          ['按钮1', 'top', () => page.waitForFunction(() => document.title.includes('100%') &&
            document.querySelector('[data-name="找到的波特率"]').value !== '')],
          ['选择框1', 'left', async () => assert.equal(await page.$eval(control('选择框1'), (box) => box.checked), true)],
        ];
        for (const [name, side, works] of cases) {
          // The face, and how far the reach runs past it on that side, in the page's pixels.
          const { face, reach } = await page.$eval(control(name), (element, edge) => {
            const box = element.getBoundingClientRect(), style = getComputedStyle(element), scale = tkDom.scale();
            const border = (which) => parseFloat(style[`border-${which}-width`]) * scale;
            return {
              face: { left: box.left + border('left'), top: box.top + border('top'), right: box.right - border('right'),
                      bottom: box.bottom - border('bottom') },
              reach: border(edge),
            };
          }, side);
          // The wider window standing in for the phone shrinks less: there
          // the button needs hardly any reach.
          if (reach < 2 && lacking(browser, 'touch', 'deviceScale')) {
            t.diagnostic(`${name} needs a reach of only ${reach.toFixed(1)} px at this window's scale: not tapped`);
            continue;
          }
          assert.ok(reach >= 2, `${name} reaches ${reach.toFixed(1)} px past its face`);
          const x = side === 'left' ? face.left - reach / 2 : (face.left + face.right) / 2;
          const y = side === 'top' ? face.top - reach / 2 : (face.top + face.bottom) / 2;
          await tapAt(page, x, y, t);
          await works();
        }
        assert.deepEqual(page.problems, []);
        await page.close();
      });

      test('seg7demo: the slider follows a finger', async (t) => {
        const page = await openProgram(browser, site.origin, 'seg7demo', screenOn(browser, PHONE, t));
        const slider = await (await page.$(control('滑块条1'))).boundingBox();
        const y = slider.y + slider.height / 2;
        const start = await page.$eval(control('滑块条1'), (input) => Number(input.value));
        if (page.can.touch) {
          await page.touchscreen.touchStart(slider.x + 4, y);
          for (let step = 1; step <= 10; ++step) await page.touchscreen.touchMove(slider.x + 4 + (slider.width - 8) * step / 10, y);
          await page.touchscreen.touchEnd();
        } else {
          t.diagnostic(`${lacking(page, 'touch')}: a mouse drags the thumb instead`);
          await page.mouse.move(slider.x + 4, y);
          await page.mouse.down();
          for (let step = 1; step <= 10; ++step) await page.mouse.move(slider.x + 4 + (slider.width - 8) * step / 10, y);
          await page.mouse.up();
        }
        const end = await page.$eval(control('滑块条1'), (input) => [Number(input.value), Number(input.max)]);
        assert.ok(end[0] > start && end[0] >= end[1] - 5, `slider from ${start} to ${end[0]} of ${end[1]}`);
        await page.close();
      });

      test('seg7demo: a mouse on the shrunk window: the caret where it clicks, a double click, a segment', async (t) => {
        const screen = screenOn(browser, { ...PHONE, isMobile: false, hasTouch: false }, t);
        const page = await openProgram(browser, site.origin, 'seg7demo', screen);
        assert.ok((await layoutOf(page)).scale < 1);
        const field = await (await page.$(control('段码'))).boundingBox();
        const caretAt = async (x) => {
          await page.mouse.click(x, field.y + field.height / 2);
          return page.$eval(control('段码'), (box) => [box.selectionStart, box.selectionEnd]);
        };
        await page.$eval(control('段码'), (box) => { box.value = 'A2'; });
        assert.deepEqual(await caretAt(field.x + field.width - 3), [2, 2]);
        assert.deepEqual(await caretAt(field.x + 3), [0, 0]);
        await page.click(control('B1'));
        assert.equal(await valueOf(page, '段码'), 'FE');
        const picture = await (await page.$(control('图片框1'))).boundingBox();
        await page.mouse.click(picture.x + 40, picture.y + 40, { count: 2 });
        assert.equal((await layoutOf(page)).height, 147);
        await page.close();
      });

      // As on the desktop, the focus-in selects the whole field and the
      // press that brought the focus then puts the caret where it landed:
      // the digit typed next goes in beside the old text, by finger or mouse.
      test('radixconv: a tap or a click into 输入10 prompts for it and leaves the caret where it lands', async (t) => {
        const rows = [
          // pointer, side of the field, caret, 输入10 and 输入16 after a 5 typed
          ['touch', 'left', 0, '510', '1FE'],
          ['touch', 'right', 2, '105', '69'],
          ['mouse', 'left', 0, '510', '1FE'],
          ['mouse', 'right', 2, '105', '69'],
        ];
        for (const [pointer, side, caret, decimal, hex] of rows) {
          const why = `${pointer} at the ${side}`;
          const touch = pointer === 'touch';
          const screen = screenOn(browser, touch ? PHONE : { ...PHONE, isMobile: false, hasTouch: false });
          const page = await openProgram(browser, site.origin, 'radixconv', screen);
          const press = touch ? (x, y) => tapAt(page, x, y, t) : (x, y) => page.mouse.click(x, y);
          const other = await (await page.$(control('输入16'))).boundingBox();
          await press(other.x + other.width / 2, other.y + other.height / 2);
          assert.equal(await page.title(), '请输入十六进制数', why);
          const field = await (await page.$(control('输入10'))).boundingBox();
          await press(side === 'left' ? field.x + 4 : field.x + field.width - 4, field.y + field.height / 2);
          assert.equal(await page.title(), '请输入十进制数', why);
          const selection = await page.$eval(control('输入10'), (box) => [box.selectionStart, box.selectionEnd]);
          assert.deepEqual(selection, [caret, caret], why);
          await page.keyboard.type('5');
          assert.equal(await valueOf(page, '输入10'), decimal, why);
          assert.equal(await valueOf(page, '输入16'), hex, why);
          await page.close();
        }
      });

      test('radixconv: Tab into 输入16 selects it whole, and a click into the focused field places the caret', async () => {
        const page = await openProgram(browser, site.origin, 'radixconv');
        await page.keyboard.press('Tab');
        const selected = () => page.$eval(control('输入16'), (box) => [box.selectionStart, box.selectionEnd]);
        assert.deepEqual(await selected(), [0, 2]);
        const field = await (await page.$(control('输入16'))).boundingBox();
        await page.mouse.click(field.x + 4, field.y + field.height / 2);
        assert.deepEqual(await selected(), [0, 0]);
        await page.keyboard.type('7');
        assert.equal(await valueOf(page, '输入16'), '716');
        await page.close();
      });

      test('the fields ask for a fitting keyboard and leave typing alone', async (t) => {
        const expected = {
          seg7demo: { 段码: 'text', 位码: 'text' },
          baudfind: { 编辑框1: 'text' },
          radixconv: { 输入10: 'numeric', 输入16: 'text', 输入2: 'numeric' },
          board51: { '晶振频率(Hz)': 'numeric', 终端波特率: 'numeric', 发送内容: 'text' },
        };
        for (const [program, fields] of Object.entries(expected)) {
          const page = await openProgram(browser, site.origin, program, screenOn(browser, PHONE, program === 'seg7demo' && t));
          for (const [name, mode] of Object.entries(fields)) {
            const field = await page.$eval(control(name), (box) => ({
              mode: box.inputMode, correct: box.getAttribute('autocorrect'), capitalize: box.getAttribute('autocapitalize'),
              spell: box.spellcheck, complete: box.autocomplete,
            }));
            assert.deepEqual(field, { mode, correct: 'off', capitalize: 'off', spell: false, complete: 'off' }, name);
          }
          await page.close();
        }
      });
    });

    describe('a phone turned, and a tablet', () => {
      for (const [screen, size] of [['phone turned', PHONE_TURNED], ['tablet', TABLET]]) {
        for (const program of programs) {
          const [outerWidth, outerHeight] = OUTER[program];
          if (outerWidth < size.width && outerHeight < size.height) {
            test(`${program} on a ${screen} is at 1:1`, async (t) => {
              const page = await openProgram(browser, site.origin, program, screenOn(browser, size, t));
              const layout = await layoutOf(page);
              assert.equal(layout.scale, 1);
              assert.equal(layout.width, OUTER[program][0]);
              assert.ok(layout.bottom <= layout.viewport.height && layout.right <= layout.viewport.width);
              await page.close();
            });
            continue;
          }
          // A window larger than the screen shrinks until it fits, and no
          // further: it fills the screen's width or its height. It never
          // shrinks past where a finger still hits its controls.
          test(`${program} on a ${screen} shrinks to fit, or shows its narrow arrangement`, async (t) => {
            const page = await openProgram(browser, site.origin, program, screenOn(browser, size, t));
            const layout = await layoutOf(page);
            if (layout.narrow) {
              t.diagnostic(`${program} too wide for a ${layout.viewport.width} px screen at a finger's reach`);
              assertNarrowFits(layout);
              await page.close();
              return;
            }
            assert.ok(layout.scale < 1, `scale ${layout.scale}`);
            assert.ok(layout.left >= 0 && layout.top >= 0, `window at ${layout.left}, ${layout.top}`);
            if (layout.scale === layout.leastScale) {
              assert.ok(layout.scrollWidth >= Math.floor(layout.right) || layout.bottom > layout.viewport.height,
                `window to ${layout.right}, ${layout.bottom} of ${layout.viewport.width} x ${layout.viewport.height}`);
              await page.close();
              return;
            }
            assert.ok(layout.right <= layout.viewport.width && layout.bottom <= layout.viewport.height,
              `window to ${layout.right}, ${layout.bottom} of ${layout.viewport.width} x ${layout.viewport.height}`);
            assert.ok(layout.scrollWidth <= layout.clientWidth, 'no sideways scrolling');
            const shown = { width: layout.right - layout.left, height: layout.bottom - layout.top };
            assert.ok(shown.width >= 0.9 * layout.viewport.width || shown.height >= 0.9 * layout.viewport.height,
              `${shown.width} x ${shown.height} px of ${layout.viewport.width} x ${layout.viewport.height}`);
            assert.deepEqual(page.problems, []);
            await page.close();
          });
        }
      }

      test('turning the phone refits the window', async (t) => {
        const upright = screenOn(browser, PHONE, t);
        const turned = screenOn(browser, PHONE_TURNED);
        const page = await openProgram(browser, site.origin, 'seg7demo', upright);
        assert.ok((await layoutOf(page)).scale < 1);
        await page.setViewport(turned);
        await page.waitForFunction(() => tkDom.scale() === 1);
        await page.setViewport(upright);
        await page.waitForFunction(() => tkDom.scale() < 1);
        const layout = await layoutOf(page);
        assert.ok(layout.right <= layout.viewport.width);
        await page.close();
      });
    });

    describe('small text at every pixel ratio and fit', () => {
      // Black text reaches within 0x20 of black, coloured text within 0x40 of
      // its colour, as on the desktop.
      const texts = [
        ['seg7demo', '按钮3', 0x000000, 0x20], ['seg7demo', '按钮1', 0x000000, 0x20],
        ['baudfind', '标签1', 0x000000, 0x20], ['baudfind', '编辑框1', 0x000000, 0x20], ['baudfind', '按钮1', 0x000000, 0x20],
        ['radixconv', '标签1', 0x0000FF, 0x40], ['radixconv', '标签8', 0x0000FF, 0x40],
        ['board51', '晶振标签', 0x000000, 0x20], ['board51', '运行', 0x000000, 0x20],
        ['board51', '晶振频率(Hz)', 0x000000, 0x20],
      ];
      const screens = [
        ...[1, 1.25, 1.5, 2, 3].map((ratio) => [`ratio ${ratio}`, { width: 1024, height: 768, deviceScaleFactor: ratio }]),
        ['phone upright', PHONE], ['phone turned', PHONE_TURNED],
      ];
      for (const [screen, size] of screens) {
        test(`${screen}: the darkest ink of each small text`, { todo: KNOWN[engine]?.[screen] }, async (t) => {
          // Without pixel ratios only ratio 1 is there to look at: a phone's
          // window shrunk at ratio 1 has less than a device pixel for each of
          // its pixels, where no text can be crisp.
          const why = lacking(browser, 'deviceScale');
          if (why && size.deviceScaleFactor !== 1) {
            t.skip(why);
            return;
          }
          const misses = [];
          const figures = [];
          for (const program of programs) {
            const page = await openProgram(browser, site.origin, program, screenOn(browser, size, program === 'seg7demo' && t));
            await page.evaluate(() => document.fonts.ready);
            // A window shrunk to less than a device pixel for each of its
            // pixels (the board's on a phone upright) has no crisp text to show.
            const density = await page.evaluate(() => tkDom.scale() * window.devicePixelRatio);
            if (density < 1) {
              figures.push(`${program} left out at ${density.toFixed(2)} device pixels a window pixel`);
              await page.close();
              continue;
            }
            for (const [owner, name, colour, within] of texts) {
              if (owner !== program) continue;
              const ink = await inkOf(page, name, colour);
              figures.push(`${program} ${name} 0x${ink.nearest.toString(16)}`);
              if (ink.nearest > within) misses.push(`${program} ${name}: nearest ink 0x${ink.nearest.toString(16)}`);
            }
            await page.close();
          }
          t.diagnostic(`ink, ${screen}: ${figures.join(', ')}`);
          assert.deepEqual(misses, []);
        });
      }
    });
  });
}
