// The programs' web build in each headless engine, driven through real key
// and mouse input as a user would, checked against the desktop (the lab
// board's own scenarios are in board51.test.mjs).
//
// SITE_DIR names the built site; BAUD_LISTING names the desktop build's tool
// that prints baudfind's listing for a crystal.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  ENGINES, clickCentre, control, ended, inkOf, lacking, lamp, launchBrowser, openProgram, runNative, serveSite, typeInto, valueOf,
  windowBox,
} from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const RED = 'rgb(255,0,0)';
const BLACK = 'rgb(0,0,0)';

let site;

before(async () => {
  site = await serveSite(siteDir);
});

after(() => {
  site?.server.close();
});

async function pressEscAndExpectTheEnd(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.tk-window'));
  assert.ok(await ended(page), 'the page says the program has ended');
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

    describe('seg7demo', () => {
      // What a screen reader and speech control hear is what the window
      // shows; the layout's own names (按钮3, 标签1) are for tests alone.
      test('each control is named as it reads', async (t) => {
        const page = await openProgram(browser, site.origin, 'seg7demo');
        const missing = lacking(page, 'cdp');
        if (missing) {
          t.skip(missing);
          await page.close();
          return;
        }
        const heard = [];
        const walk = (node) => {
          if (node.name) heard.push(`${node.role} ${node.name}`);
          for (const child of node.children ?? []) walk(child);
        };
        walk(await page.accessibility.snapshot());
        for (const expected of ['button 单字扫描', 'button 动态扫描', 'StaticText P0=', 'textbox 段码', 'image A1', 'slider 滑块条1']) {
          assert.ok(heard.includes(expected), `${expected} among ${heard.join(', ')}`);
        }
        assert.deepEqual(heard.filter((line) => /(按钮|标签)\d+$/.test(line)), []);
        assert.equal(await page.$eval(control('按钮3'), (element) => element.textContent), '单字扫描');
        await page.close();
      });

      test('28 on P0 and BF on P2 light LED1 as 0', async () => {
        const page = await openProgram(browser, site.origin, 'seg7demo');
        assert.equal(await page.title(), 'Velbrisk-数码管显示驱动演示');
        await typeInto(page, '段码', '28');
        await page.keyboard.press('Tab');
        await typeInto(page, '位码', 'BF');
        for (const name of ['A1', 'B1', 'C1', 'D1', 'E1', 'F1']) {
          assert.deepEqual(await lamp(page, name), { fill: RED, description: '红' }, name);
        }
        for (const name of ['G1', 'DP1', 'A2', 'A4']) {
          assert.deepEqual(await lamp(page, name), { fill: 'none', description: '无' }, name);
        }
        assert.deepEqual(page.problems, []);
        await pressEscAndExpectTheEnd(page);
        await page.close();
      });

      test('a double click on the schematic hides it and another shows it', async () => {
        const page = await openProgram(browser, site.origin, 'seg7demo');
        const tall = await windowBox(page);
        assert.equal(tall.height, 350);
        await clickCentre(page, '图片框1', 2);
        const short = await windowBox(page);
        assert.equal(short.height, 147);
        assert.equal(short.top, tall.top, 'the top-left corner stays');
        assert.equal(short.left, tall.left);
        await clickCentre(page, '滑块条1', 1);  // a click elsewhere leaves the height alone
        assert.equal((await windowBox(page)).height, 147);
        // The window's own free area, between the buttons and the lamps.
        await page.mouse.click(tall.left + 3 + 240, tall.top + 23 + 60, { count: 2 });
        assert.equal((await windowBox(page)).height, 350);
        await page.close();
      });

      test('Ctrl+A outside the fields selects nothing, and the slider still drags', async () => {
        const page = await openProgram(browser, site.origin, 'seg7demo');
        await page.focus(control('滑块条1'));
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyA');
        await page.keyboard.up('Control');
        assert.equal(await page.evaluate(() => String(window.getSelection())), '');
        const slider = await (await page.$(control('滑块条1'))).boundingBox();
        const y = slider.y + slider.height / 2;
        const knob = await page.$eval(control('滑块条1'), (input) => (input.value - input.min) / (input.max - input.min));
        await page.mouse.move(slider.x + 5 + (slider.width - 10) * knob, y);
        await page.mouse.down();
        for (let step = 1; step <= 10; ++step) await page.mouse.move(slider.x + slider.width * (0.2 + 0.06 * step), y);
        await page.mouse.up();
        const end = await page.$eval(control('滑块条1'), (input) => (input.value - input.min) / (input.max - input.min));
        assert.ok(Math.abs(end - 0.8) < 0.06, `the knob let go at 80 % shows ${(end * 100).toFixed(0)} %`);
        await page.close();
      });

      test('the dynamic scan ticks, one digit at a time', async () => {
        const page = await openProgram(browser, site.origin, 'seg7demo');
        await clickCentre(page, '按钮1');
        // The scan starts at a second a step; the thumb dropped at the fast end
        // brings it down to about 10 ms.
        const slider = await (await page.$(control('滑块条1'))).boundingBox();
        await page.mouse.click(slider.x + slider.width - 2, slider.y + slider.height / 2);
        // Each step powers one digit: LED1 to LED4 in turn.
        const steps = new Set(['BF', 'DF', 'EF', '7F']);
        const seen = new Set();
        for (let look = 0; look < 200 && seen.size < steps.size; ++look) {
          const code = await valueOf(page, '位码');
          assert.ok(steps.has(code) || code === 'FF', `位码 showed ${code}`);
          if (steps.has(code)) seen.add(code);
          await new Promise((resolve) => setTimeout(resolve, 5));
        }
        assert.equal(seen.size, steps.size, `位码 took ${[...seen].join(', ')}`);
        await clickCentre(page, '按钮1');
        await pressEscAndExpectTheEnd(page);
        await page.close();
      });
    });

    describe('baudfind', () => {
      test('the listing for 11059200 equals the desktop\'s, and the caption ends at 100%', async () => {
        const page = await openProgram(browser, site.origin, 'baudfind');
        await typeInto(page, '编辑框1', '11059200');
        await clickCentre(page, '按钮1');
        await page.waitForFunction(() => document.title.includes('100%'));
        const listing = await valueOf(page, '找到的波特率');
        const desktop = (await runNative(process.env.BAUD_LISTING, ['11059200'])).replaceAll('\r\n', '\n');
        assert.equal(listing, desktop);
        assert.equal(listing.split('\n').length, 257);
        await pressEscAndExpectTheEnd(page);
        await page.close();
      });
    });

    describe('radixconv', () => {
      test('255 then Tab fills the other fields and the lamps', async () => {
        const page = await openProgram(browser, site.origin, 'radixconv');
        assert.equal(await page.title(), '请输入十进制数');
        await page.keyboard.type('255', { delay: 10 });
        await page.keyboard.press('Tab');
        assert.equal(await valueOf(page, '输入10'), '255');
        assert.equal(await valueOf(page, '输入16'), 'FF');
        assert.equal(await valueOf(page, '输入2'), '11111111');
        for (let number = 1; number <= 8; ++number) {
          assert.deepEqual(await lamp(page, `外形框${number}`), { fill: BLACK, description: '黑' });
        }
        assert.equal(await page.title(), '请输入十六进制数');
        await page.keyboard.type('7');  // the whole text was selected by the focus
        assert.equal(await valueOf(page, '输入2'), '00000111');
        assert.deepEqual(await lamp(page, '外形框8'), { fill: RED, description: '红' });
        await pressEscAndExpectTheEnd(page);
        await page.close();
      });

      test('the integer fields keep typed digits only', async () => {
        const page = await openProgram(browser, site.origin, 'radixconv');
        await page.keyboard.type('1a-2', { delay: 10 });
        assert.equal(await valueOf(page, '输入10'), '1-2');
        await page.close();
      });
    });

    describe('small text', () => {
      // Black text reaches within 0x20 of black, coloured text within 0x40 of
      // its colour, as on the desktop; large text stays smoothed.
      const texts = [
        ['seg7demo', '按钮3', 0x000000, 0x20], ['seg7demo', '按钮1', 0x000000, 0x20],
        ['baudfind', '标签1', 0x000000, 0x20], ['baudfind', '编辑框1', 0x000000, 0x20], ['baudfind', '按钮1', 0x000000, 0x20],
        ['radixconv', '标签1', 0x0000FF, 0x40], ['radixconv', '标签8', 0x0000FF, 0x40],
        ['board51', '晶振标签', 0x000000, 0x20], ['board51', '运行', 0x000000, 0x20],
        ['board51', '晶振频率(Hz)', 0x000000, 0x20],
      ];
      for (const [program, name, colour, within] of texts) {
        test(`${program}: ${name} is drawn crisply`, async () => {
          const page = await openProgram(browser, site.origin, program);
          await page.evaluate(() => document.fonts.ready);
          const ink = await inkOf(page, name, colour);
          assert.ok(ink.nearest <= within, `${name}: nearest ink 0x${ink.nearest.toString(16)} from its colour`);
          await page.close();
        });
      }

      test('large text keeps its shades', async () => {
        const page = await openProgram(browser, site.origin, 'radixconv');
        await page.evaluate(() => document.fonts.ready);
        const ink = await inkOf(page, '标签9', 0x000000);
        assert.ok(ink.shades >= 8, `十: shows ${ink.shades} shades`);
        await page.close();
      });
    });
  });
}
