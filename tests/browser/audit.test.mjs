// Every page of the site as axe-core audits it, on every engine, at a
// desktop's size and on phones held upright (the narrowest common one and
// a large one) and turned: the start page, and each program once its
// window shows. All of axe's default rules (WCAG 2 A and AA, best practice)
// and two more, a finger's target size among them, no violation allowed.
// On a phone, no page is wider than the screen: a window too wide for it
// shrinks, its small controls' reach grown for a finger, instead of
// scrolling sideways. And a clean console: no error and no warning while
// the page loads and is used a little, including what the engine itself
// says of the page (a policy it cannot read, say), which no script hears.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { ENGINES, lacking, launchBrowser, openProgram, openStartPage, serveSite } from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const programs = ['seg7demo', 'baudfind', 'radixconv', 'board51'];
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const DESKTOP = { width: 1024, height: 768 };
const PHONES = [
  ['on a 360 x 640 phone', { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true }],
  ['on a 412 x 915 phone', { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true }],
  ['on a phone turned', {
    width: 640, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true,
  }],
];
// The narrowest window MiniBrowser's toolbar allows, for an engine that
// cannot be a phone.
const NARROW_WIDTH = 460;

let site;

before(async () => {
  site = await serveSite(siteDir);
});

after(() => {
  site?.server.close();
});

function screenOn(browser, screen, t) {
  if (!screen.isMobile) return screen;
  const why = lacking(browser, 'touch', 'deviceScale');
  if (!why) return screen;
  const width = Math.max(screen.width, NARROW_WIDTH);
  t.diagnostic(`${why}: a ${width} x ${screen.height} px window at ratio 1 stands in for the phone`);
  return { width, height: screen.height };
}

// axe's own script, put into the page by the driver: a page's policy binds
// the page's scripts, not the driver's.
async function audit(page) {
  if (page.evaluateScript) await page.evaluateScript(axeSource);
  else await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    // Two rules axe leaves off by default are wanted here: a finger's
    // target size (WCAG 2.2), and a name that holds the text it shows, which
    // is what speech control says to reach a control.
    const results = await window.axe.run(document, {
      resultTypes: ['violations'],
      rules: { 'target-size': { enabled: true }, 'label-content-name-mismatch': { enabled: true } },
    });
    return results.violations.map((violation) => ({
      id: violation.id,
      impact: violation.impact,
      help: violation.help,
      nodes: violation.nodes.map((node) => node.target.join(' ')),
    }));
  });
  const report = violations.map((violation) =>
    `${violation.id} (${violation.impact}): ${violation.help}\n    ${violation.nodes.join('\n    ')}`);
  if (report.length) assert.fail(`axe finds:\n  ${report.join('\n  ')}`);
}

// A key and a click, as a user's first moves on the page.
async function useBriefly(page, target) {
  await page.keyboard.press('Tab');
  const box = await (await page.$(target)).boundingBox();
  await page.mouse.click(box.x + Math.min(20, box.width / 2), box.y + Math.min(8, box.height / 2));
  // What the page does in answer has its frame to say so.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

const pages = [
  { name: 'the start page', path: '', open: (browser, screen) => openStartPage(browser, site.origin, screen),
    target: 'h1' },
  ...programs.map((program) => ({
    name: program, path: `${program}.html`,
    open: (browser, screen) => openProgram(browser, site.origin, program, screen), target: '.tk-title',
  })),
];

for (const engine of ENGINES) {
  describe(engine, () => {
    let browser;
    before(async () => {
      browser = await launchBrowser(engine);
    });
    after(async () => {
      await browser?.close();
    });

    for (const [where, screen] of [['at a desktop\'s size', DESKTOP], ...PHONES]) {
      describe(where, () => {
        for (const each of pages) {
          const sideways = screen.isMobile ? ', no scrolling sideways' : '';
          test(`${each.name}: no violation of axe's rules${sideways}, and a clean console`, async (t) => {
            const page = await each.open(browser, screenOn(browser, screen, t));
            try {
              await audit(page);
              if (screen.isMobile) {
                const [wide, shown] = await page.evaluate(() => [document.documentElement.scrollWidth,
                  document.documentElement.clientWidth]);
                assert.ok(wide <= shown, `the page ${wide} px wide on a screen ${shown} px wide: it scrolls sideways`);
              }
              await useBriefly(page, each.target);
              assert.deepEqual(page.problems, [], `the console of ${each.name}`);
            } finally {
              await page.close();
            }
          });
        }
      });
    }

    if (engine === 'webkit') {
      describe('what the engine itself says', () => {
        for (const each of pages) {
          test(`${each.name}: no error or warning while it loads`, async () => {
            assert.deepEqual(await browser.engineMessages(`${site.origin}/${each.path}`), []);
          });
        }
      });
    }
  });
}
