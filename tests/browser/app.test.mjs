// The site as an installed app: it installs, it keeps to its own strict
// content security policy, and after one visit it works with the server
// stopped, then takes up a new build once the server is back. On every
// engine; Chromium alone tells through its DevTools protocol whether a
// page can be installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  ENGINES, control, lacking, launchBrowser, lamp, openProgram, serveSite, stopServing, typeInto, valueOf,
} from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The programs' windows as the build put them into the pages, beside the site.
const earlyDir = path.join(path.dirname(siteDir), 'early');
const programs = ['seg7demo', 'baudfind', 'radixconv', 'board51'];
const pages = ['index', ...programs];

for (const engine of ENGINES) {
  describe(engine, () => {
    describe('the site as built', () => {
      // One browser and the site as built for the installability and policy
      // checks; the offline checks make their own, once this one is closed.
      let browser;
      let site;
      before(async () => {
        site = await serveSite(siteDir);
        browser = await launchBrowser(engine);
      });
      after(async () => {
        await browser?.close();
        site?.server.close();
      });

      describe('installable', () => {
        for (const name of pages) {
          test(`${name}: Chromium finds nothing standing in the way of installing`, async (t) => {
            const why = lacking(browser, 'cdp');
            if (why) {
              t.skip(why);
              return;
            }
            const page = await browser.newPage();
            await page.goto(`${site.origin}/${name}.html`, { waitUntil: 'load' });
            const session = await page.createCDPSession();
            const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
            assert.deepEqual(installabilityErrors, []);
            const { url, errors } = await session.send('Page.getAppManifest');
            assert.ok(url.endsWith('/manifest.webmanifest'));
            assert.deepEqual(errors, []);
            await page.close();
          });
        }

        test('the manifest names the app, and its icons and shortcuts load', async () => {
          const page = await browser.newPage();
          await page.goto(`${site.origin}/index.html`);
          const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
          assert.equal(manifest.name, '8051 单片机教学工具');
          assert.equal(manifest.display, 'standalone');
          assert.equal(manifest.lang, 'zh-CN');
          assert.deepEqual(manifest.shortcuts.map((shortcut) => shortcut.url), programs.map((program) => `${program}.html`));
          const icons = [...manifest.icons, ...manifest.shortcuts.flatMap((shortcut) => shortcut.icons)];
          assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'));
          for (const icon of icons) {
            const size = await page.evaluate(async (source) => {
              const image = new Image();
              image.src = source;
              await image.decode();
              return `${image.naturalWidth}x${image.naturalHeight}`;
            }, icon.src);
            assert.equal(size, icon.sizes, icon.src);
          }
          // Each program page shows its own icon.
          for (const program of programs) {
            const html = fs.readFileSync(path.join(siteDir, `${program}.html`), 'utf8');
            assert.match(html, new RegExp(`<link rel="icon"[^>]*href="${program}-icon.png"`));
            assert.match(html, /<link rel="apple-touch-icon" href="apple-touch-icon.png">/);
          }
          await page.close();
        });
      });

      test('the start page shows each program with its icon and a picture of its window', async () => {
        const page = await browser.newPage();
        await page.goto(`${site.origin}/index.html`);
        const cards = await page.$$eval('main li a', (links) => Promise.all(links.map(async (link) => {
          const images = [...link.querySelectorAll('img')];
          await Promise.all(images.map((image) => image.decode().catch(() => {})));
          return {
            href: link.getAttribute('href'),
            name: link.querySelector('.name')?.textContent ?? '',
            // Each picture at its own size, so that none is drawn blurred.
            images: images.map((image) => ({
              src: image.getAttribute('src'),
              size: `${image.naturalWidth}x${image.naturalHeight}`,
              shown: `${image.getAttribute('width')}x${image.getAttribute('height')}`,
            })),
          };
        })));
        assert.deepEqual(cards.map((card) => card.href), programs.map((program) => `${program}.html`));
        for (const [at, card] of cards.entries()) {
          assert.notEqual(card.name, '', `${card.href} names its program`);
          const program = programs[at];
          assert.deepEqual(card.images.map((image) => image.src), [`${program}-icon.png`, `${program}-window.png`]);
          for (const image of card.images) assert.equal(image.size, image.shown, image.src);
        }
        await page.close();
      });

      describe('a strict content security policy', () => {
        test('every page declares one that forbids eval', () => {
          for (const name of pages) {
            const html = fs.readFileSync(path.join(siteDir, `${name}.html`), 'utf8');
            const policy = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/)?.[1] ?? '';
            const scripts = policy.split(';').map((part) => part.trim()).find((part) => part.startsWith('script-src'));
            assert.ok(scripts && !scripts.includes("'unsafe-eval'"), `${name}: ${scripts}`);
          }
        });

        // openProgram gathers every breach of the policy with the page's errors.
        const scenarios = {
          seg7demo: async (page) => {
            await typeInto(page, '段码', '28');
            await page.keyboard.press('Tab');
            await typeInto(page, '位码', 'BF');
            assert.equal((await lamp(page, 'A1')).fill, 'rgb(255,0,0)');
          },
          baudfind: async (page) => {
            await typeInto(page, '编辑框1', '12000000');
            await page.click(control('按钮1'));
            await page.waitForFunction(() => document.title.includes('100%'));
          },
          radixconv: async (page) => {
            await page.keyboard.type('255', { delay: 10 });
            assert.equal(await valueOf(page, '输入16'), 'FF');
          },
          board51: async (page) => {
            await page.click(control('例2'));
            await page.waitForFunction(() => document.querySelector('[data-name="B1"]')
              .getAttribute('aria-description') === '亮');
          },
        };
        for (const program of programs) {
          test(`${program} runs under it with no breach and no error`, async () => {
            const page = await openProgram(browser, site.origin, program);
            await scenarios[program](page);
            assert.deepEqual(page.problems, []);
            await page.close();
          });
        }
      });
    });

    describe('offline', () => {
      let browser;
      let workDir;
      before(async () => {
        workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'site-offline-'));
        fs.cpSync(siteDir, workDir, { recursive: true });
        browser = await launchBrowser(engine);
      });
      after(async () => {
        await browser?.close();
        fs.rmSync(workDir, { recursive: true, force: true });
      });

      async function cacheNames(page) {
        return page.evaluate(async () => (await caches.keys()).filter((name) => name.startsWith('mcu-tools-')));
      }

      async function buildOf(page) {
        return page.evaluate(() => new URL(document.querySelector('script[src^="site.js"]').src).searchParams.get('v'));
      }

      test('after one visit the programs work with the server stopped, and a new build replaces the old', async () => {
        let site = await serveSite(workDir);
        const port = Number(new URL(site.origin).port);
        const visit = await browser.newPage();
        await visit.goto(`${site.origin}/index.html`);
        await visit.evaluate(() => navigator.serviceWorker.ready);
        const [firstCache] = await cacheNames(visit);
        assert.ok(firstCache, 'the worker keeps the site in a cache');
        const firstBuild = await buildOf(visit);
        await stopServing(site.server);

        for (const program of programs) {
          const page = await openProgram(browser, site.origin, program);
          if (program === 'radixconv') {
            await page.keyboard.type('255', { delay: 10 });
            await page.keyboard.press('Tab');
            assert.equal(await valueOf(page, '输入16'), 'FF');
            assert.equal(await valueOf(page, '输入2'), '11111111');
            assert.equal((await lamp(page, '外形框1')).fill, 'rgb(0,0,0)');
          }
          if (program === 'board51') {
            // The examples come with the program's own file.
            await page.click(control('例2'));
            await page.waitForFunction(() => document.querySelector('[data-name="B1"]')
              .getAttribute('aria-description') === '亮');
          }
          assert.deepEqual(page.problems, [], program);
          await page.close();
        }

        // A page the worker never kept says so, in the page.
        const missing = await browser.newPage();
        await missing.goto(`${site.origin}/nowhere.html`);
        assert.match(await missing.evaluate(() => document.body.innerText), /网络不通/);
        await missing.close();

        // A new build: the style sheet changes, the pages and the worker follow.
        fs.appendFileSync(path.join(workDir, 'style.css'), '\n/* a later build */\n');
        execFileSync('python3', [path.join(repository, 'scripts/make_site_shell.py'), workDir,
          path.join(repository, 'web/site'), earlyDir, ...programs]);
        site = await serveSite(workDir, port);
        try {
          const page = await openProgram(browser, site.origin, 'radixconv');
          const newBuild = await buildOf(page);
          assert.notEqual(newBuild, firstBuild, 'the next visit shows the new build');
          await page.waitForFunction(async (old) => {
            const names = await caches.keys();
            return !names.includes(old) && names.some((name) => name.startsWith('mcu-tools-'));
          }, { timeout: 20000 }, firstCache);
          const [secondCache] = await cacheNames(page);
          assert.notEqual(secondCache, firstCache);
          // The new build's files are what the new cache holds.
          const style = await page.evaluate(async (name) => {
            const response = await (await caches.open(name)).match(new URL('style.css', location.href).href);
            return response.text();
          }, secondCache);
          assert.match(style, /a later build/);
          await page.close();
        } finally {
          await stopServing(site.server);
        }
        await visit.close();
      });

      test('a program whose files the device lacks says so with the server stopped', async () => {
        const site = await serveSite(workDir);
        const visit = await browser.newPage();
        await visit.goto(`${site.origin}/baudfind.html`);
        await visit.evaluate(() => navigator.serviceWorker.ready);
        await visit.waitForFunction(async () => (await caches.keys()).some((name) => name.startsWith('mcu-tools-')));
        await visit.evaluate(async () => {
          for (const name of await caches.keys()) {
            await (await caches.open(name)).delete(new URL('baudfind.wasm', location.href).href);
          }
        });
        await stopServing(site.server);
        const page = await browser.newPage();
        await page.goto(`${site.origin}/baudfind.html`);
        await page.waitForSelector('#failed', { visible: true });
        assert.match(await page.$eval('#failed', (element) => element.textContent), /载入失败/);
        assert.equal(await page.$('.tk-early'), null, 'no window is left that can never answer');
        await page.close();
        await visit.close();
      });
    });
  });
}
