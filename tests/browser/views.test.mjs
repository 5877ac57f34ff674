// The views' controls in a real page, where the contract cases cannot
// reach: the conformance page opened with ?views shows a memory grid of
// 4096 rows that its program fills as it scrolls, a tab bar, a field named
// by its label, a slider, and a narrow arrangement for a phone held upright
// (tests/toolkit/conformance/web_driver.cpp). On every engine: axe-core
// finds no fault in the grid and the tabs; real keys, clicks and a finger
// work the grid; the window takes its narrow arrangement where the screen is
// too narrow and leaves it when the phone turns. In Chromium: the time a
// board's refresh of the grid takes, and that it touches only the cells.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { ENGINES, lacking, launchBrowser, serveSite, watchedPage } from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const conformanceDir = path.resolve(process.env.CONFORMANCE_DIR || 'conformance');
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const PHONE = { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const PHONE_TURNED = { width: 740, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };
// The narrowest window MiniBrowser's toolbar allows, rounded up, for an
// engine that cannot be a phone: still too narrow for the views' window.
const NARROW = { width: 460, height: 740 };
const DESKTOP = { width: 1024, height: 768 };
const ROW_HEIGHT = 16;

let site;
let folder;

// The conformance page beside the site's fonts, which its style sheet asks
// for by the site's names, and an icon for the browser to find where it
// looks for one when the page names none: one folder of links to them.
before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'views-test-'));
  for (const dir of [siteDir, conformanceDir]) {
    for (const name of fs.readdirSync(dir)) {
      const link = path.join(folder, name);
      fs.rmSync(link, { force: true });
      fs.symlinkSync(path.join(dir, name), link);
    }
  }
  fs.symlinkSync(path.join(siteDir, 'apple-touch-icon.png'), path.join(folder, 'favicon.ico'));
  site = await serveSite(folder);
});

after(() => {
  site?.server.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

function screenOn(browser, screen, t) {
  if (!screen.isMobile) return screen;
  const why = lacking(browser, 'touch', 'deviceScale');
  if (!why) return screen;
  t?.diagnostic(`${why}: a ${NARROW.width} px wide window at ratio 1 stands in for the phone`);
  return screen.isLandscape ? DESKTOP : NARROW;
}

async function openViews(browser, screen) {
  const page = await watchedPage(browser, screen);
  await page.goto(`${site.origin}/index.html?views`);
  await page.waitForSelector('.tk-window', { visible: true });
  await page.waitForFunction(() => document.activeElement?.closest('[data-control]'));
  return page;
}

// The grid as the user sees it: the top row, the rows shown whole with
// their texts, the current cell a screen reader is told of, the edit open.
async function gridOf(page) {
  return page.evaluate(() => {
    // The grid is the scrolled box; its captions' row stays at its top.
    const grid = document.querySelector('[role="grid"]');
    const view = grid;
    const captions = grid.querySelector('[aria-rowindex="1"]').offsetHeight;
    const rows = [...view.querySelectorAll('[role="row"]:not([aria-rowindex="1"])')]
      .filter((row) => row.getClientRects().length > 0)
      .map((row) => ({ row, top: row.offsetTop + row.offsetParent.offsetTop - view.scrollTop }))
      .filter(({ row, top }) => top >= captions - 0.5 && top + row.offsetHeight <= view.clientHeight + 0.5)
      .sort((a, b) => a.top - b.top)
      .map(({ row }) => [...row.children].map((cell) => cell.textContent));
    const active = document.getElementById(grid.getAttribute('aria-activedescendant') || '');
    const edit = grid.querySelector('input');
    return {
      scrollTop: view.scrollTop, top: view.scrollTop / 16, rows,
      active: active ? [Number(active.parentElement.getAttribute('aria-rowindex')) - 2,
        [...active.parentElement.children].indexOf(active)] : null,
      edit: edit ? edit.value : null, focused: grid.contains(document.activeElement),
      pageScroll: [window.scrollX, window.scrollY],
    };
  });
}

// Where a cell in view is on the page.
async function cellCentre(page, row, column) {
  return page.evaluate((wantedRow, wantedColumn) => {
    const grid = document.querySelector('[role="grid"]');
    const shown = [...grid.querySelectorAll('[role="row"]')]
      .find((each) => each.getAttribute('aria-rowindex') === String(wantedRow + 2) && each.getClientRects().length > 0);
    const box = shown.children[wantedColumn].getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, row, column);
}

async function audit(page) {
  if (page.evaluateScript) await page.evaluateScript(axeSource);
  else await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const results = await window.axe.run(document, {
      resultTypes: ['violations'],
      rules: { 'target-size': { enabled: true }, 'label-content-name-mismatch': { enabled: true } },
    });
    return results.violations.map((violation) =>
      `${violation.id} (${violation.impact}): ${violation.help}\n    ${violation.nodes.map((node) => node.target.join(' ')).join('\n    ')}`);
  });
  if (violations.length) assert.fail(`axe finds:\n  ${violations.join('\n  ')}`);
}

async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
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

    for (const [where, screen] of [['at a desktop\'s size', DESKTOP], ['on a phone', PHONE]]) {
      test(`${where}: the grid and the tab bar, on either page, pass axe, with a clean console`, async (t) => {
        const page = await openViews(browser, screenOn(browser, screen, t));
        try {
          await page.focus('[role="grid"]');
          await page.keyboard.press('ArrowDown');
          await audit(page);
          await page.click('[role="tab"]:nth-child(2)');
          assert.equal(await page.$eval('[role="tab"]:nth-child(2)', (tab) => tab.getAttribute('aria-selected')), 'true');
          assert.equal(await page.$eval('[role="grid"]', (grid) => grid.getClientRects().length), 0, 'the grid hidden');
          await audit(page);
          assert.deepEqual(page.problems, []);
        } finally {
          await page.close();
        }
      });
    }

    test('keys move the current cell and scroll it into view; typing edits a cell; Esc drops an edit', async () => {
      const page = await openViews(browser, DESKTOP);
      try {
        const first = await cellCentre(page, 2, 4);
        await page.mouse.click(first.x, first.y);
        let grid = await gridOf(page);
        assert.deepEqual(grid.active, [2, 4]);
        assert.ok(grid.focused, 'a click puts the focus into the grid');
        await page.keyboard.press('PageDown');
        await page.keyboard.press('ArrowDown');
        grid = await gridOf(page);
        assert.deepEqual(grid.active, [19, 4]);
        assert.equal(grid.top, 4, 'scrolled by as much as the cell needed');
        assert.equal(grid.rows.length, 16);
        // The program filled the rows the scrolling brought into view.
        assert.deepEqual(grid.rows.map((row) => row[0]), [...Array(16).keys()].map((at) =>
          ((at + 4) * 16).toString(16).toUpperCase().padStart(4, '0')));
        await page.keyboard.press('End');
        grid = await gridOf(page);
        assert.deepEqual([grid.active, grid.top, grid.rows.at(-1)[0]], [[4095, 4], 4080, 'FFF0']);
        await page.keyboard.press('Home');
        assert.equal((await gridOf(page)).top, 0);

        // Not editable until the program says so: a key types nothing.
        await page.keyboard.type('5');
        assert.equal((await gridOf(page)).edit, null);
        await page.click('[data-name="按钮1"]');
        const cell = await cellCentre(page, 0, 4);
        await page.mouse.click(cell.x, cell.y);
        await page.keyboard.type('a');
        assert.equal((await gridOf(page)).edit, 'a', 'the key that opens the edit types into it');
        await page.keyboard.type('b');
        await page.keyboard.press('Enter');
        grid = await gridOf(page);
        assert.equal(grid.edit, null);
        assert.equal(grid.rows[0][4], 'AB', 'the program wrote what was typed');
        assert.ok(grid.focused);
        assert.equal(await page.$eval('[aria-activedescendant]', (element) =>
          document.getElementById(element.getAttribute('aria-activedescendant')).className.includes('tk-changed')), true);

        // A double click opens the edit over the old text; Esc drops it.
        const other = await cellCentre(page, 1, 5);
        await page.mouse.click(other.x, other.y, { count: 2 });
        const before = (await gridOf(page)).rows[1][5];
        assert.equal((await gridOf(page)).edit, before);
        await page.keyboard.type('7');
        await page.keyboard.press('Escape');
        grid = await gridOf(page);
        assert.deepEqual([grid.edit, grid.rows[1][5], grid.focused], [null, before, true]);
        assert.ok(await page.$eval('.tk-window', (frame) => frame.style.display !== 'none'));
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });

    test('a finger scrolls the grid on a phone, and the view settles on a whole row', async (t) => {
      const why = lacking(browser, 'touchPan');
      if (why) {
        t.skip(why);
        return;
      }
      const page = await openViews(browser, PHONE);
      try {
        const box = await (await page.$('[role="grid"]')).boundingBox();
        const x = box.x + box.width / 2;
        await page.touchscreen.touchStart(x, box.y + box.height - 10);
        for (let step = 1; step <= 10; ++step) await page.touchscreen.touchMove(x, box.y + box.height - 10 - 15 * step);
        await page.touchscreen.touchEnd();
        await page.waitForFunction(() => {
          const view = document.querySelector('[role="grid"]');
          return view.scrollTop > 0 && Math.abs(view.scrollTop / 16 - Math.round(view.scrollTop / 16)) < 0.05;
        });
        await new Promise((resolve) => setTimeout(resolve, 300));
        const grid = await gridOf(page);
        assert.ok(grid.top >= 1 && Number.isInteger(Math.round(grid.top)), `top ${grid.top}`);
        assert.equal(grid.rows[0][0], (Math.round(grid.top) * 16).toString(16).toUpperCase().padStart(4, '0'),
          'the program filled the rows now in view');
        assert.deepEqual(grid.pageScroll, [0, 0], 'the page stayed where it was');

        // Once the program lets the cells take typing, a tap on the current
        // cell opens its edit, with the focus in it for the phone's keyboard.
        const tapOn = async (selector) => {
          const box = await (await page.$(selector)).boundingBox();
          await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        };
        await tapOn('[data-name="按钮1"]');
        const cell = await cellCentre(page, Math.round(grid.top) + 1, 2);
        await page.touchscreen.tap(cell.x, cell.y);
        const current = await gridOf(page);
        assert.equal(current.edit, null, 'the first tap makes the cell current');
        await page.touchscreen.tap(cell.x, cell.y);
        assert.equal(await page.evaluate(() => document.activeElement.className), 'tk-grid-edit');
        assert.equal((await gridOf(page)).edit, current.rows[1][2]);
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });

    test('the narrow arrangement shows where the screen is too narrow, and goes when the phone turns', async (t) => {
      const upright = screenOn(browser, PHONE, t);
      const page = await openViews(browser, upright);
      try {
        const layout = () => page.evaluate(() => {
          const frame = document.querySelector('.tk-window');
          const slider = document.querySelector('[data-control="滑块条1"]');
          return {
            narrow: tkDom.narrow(), scale: tkDom.scale(), right: frame.getBoundingClientRect().right,
            width: document.documentElement.clientWidth, slider: [slider.offsetLeft, slider.offsetTop],
            least: tkPlace.leastScale(frame),
          };
        });
        let shown = await layout();
        assert.equal(shown.narrow, true);
        assert.deepEqual(shown.slider, [8, 360], 'the slider below the grid');
        assert.ok(shown.right <= shown.width, `the window to ${shown.right} of ${shown.width} px`);
        assert.ok(shown.scale >= shown.least, `scale ${shown.scale}, least ${shown.least}`);
        await page.setViewport(screenOn(browser, PHONE_TURNED));
        await page.waitForFunction(() => !tkDom.narrow());
        shown = await layout();
        assert.deepEqual(shown.slider, [560, 76], 'the slider beside the grid');
        assert.ok(shown.right <= shown.width, `the window to ${shown.right} of ${shown.width} px`);
        // The grid kept its rows and its view through both arrangements.
        assert.equal((await gridOf(page)).rows[0][0], '0000');
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });

    if (engine === 'chromium') {
      test('a refresh of 16 x 17 cells from the program touches only those cells, in a few milliseconds', async (t) => {
        const page = await openViews(browser, DESKTOP);
        try {
          const timing = await page.evaluate(async () => {
            const grid = document.querySelector('[role="grid"]');
            const touched = new Set();
            const observer = new MutationObserver((records) => {
              for (const record of records) {
                const target = record.target.nodeType === 1 ? record.target : record.target.parentElement;
                touched.add(target.classList.contains('tk-cell') ? 'cell' : target.className || target.tagName);
              }
            });
            observer.observe(grid, { subtree: true, childList: true, attributes: true, characterData: true });
            const calls = [];
            const frames = [];
            for (let round = 0; round < 60; ++round) {
              const start = performance.now();
              calls.push(Module.conformanceRefresh());
              // The browser's own work for it: style and layout, forced.
              void grid.offsetHeight;
              frames.push(performance.now() - start);
              await new Promise((resolve) => requestAnimationFrame(resolve));
            }
            // A write to a row out of view only stores its text.
            const id = tkDomShared.controls.findIndex((control) => control && control.input === grid);
            tkDom.setGridCell(id, 1000, 1, 'FF', 1, '');
            await new Promise((resolve) => setTimeout(resolve, 0));
            observer.disconnect();
            const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
            return { call: median(calls), withLayout: median(frames), touched: [...touched] };
          });
          t.diagnostic(`16 x 17 cells: ${timing.call.toFixed(2)} ms from the program's side, ` +
            `${timing.withLayout.toFixed(2)} ms with the browser's style and layout (medians of 60)`);
          assert.deepEqual(timing.touched, ['cell']);
          assert.ok(timing.withLayout < 16, `${timing.withLayout} ms`);
        } finally {
          await page.close();
        }
      });
    }
  });
}
