// The board's 编译 in each engine: the browser's SDCC (the site's sdcc/
// worker) makes of every example, C and assembly, byte for byte the HEX
// and the debug records Debian's native SDCC makes of the same file; the
// editor's page builds a program typed as a textbook prints it and runs it
// on the board, marks a fault at its line while the program before runs
// on; and once the compiler has been used, it works with the server
// stopped.
//
// SITE_DIR names the built site.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ENGINES, control, lamp, launchBrowser, openProgram, serveSite, stopServing } from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const examplesDir = path.join(repository, 'board51/examples');
const EXAMPLES = fs.readdirSync(examplesDir).filter((name) => /\.(c|asm)$/.test(name)).sort();

// What the desktop's 编译 writes for a file, as the native tools write it,
// one character per byte as the worker answers.
function nativeBuild(folder, name, source, iramSize) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const assembly = name.endsWith('.asm');
  fs.writeFileSync(path.join(folder, assembly ? 'main.asm' : 'main.c'), source);
  const run = (tool, args) => execFileSync(tool, args, { cwd: folder, stdio: 'pipe' });
  if (assembly) {
    run('sdas8051', ['-plosgffwy', 'main.rel', 'main.asm']);
    run('sdld', ['-n', '-m', '-u', '-w', '-x', '-i', '-y', '-I', String(iramSize), 'main.ihx', 'main.rel']);
  } else {
    run('sdcc', ['-mmcs51', '--debug', '--iram-size', String(iramSize), '-o', 'main.ihx', 'main.c']);
  }
  const read = (file) => fs.readFileSync(path.join(folder, file)).toString('latin1');
  return { ihx: read('main.ihx'), cdb: read('main.cdb') };
}

// Builds each source in the page's own worker, as the board does.
async function buildInPage(page, requests) {
  return page.evaluate(async (all) => {
    const worker = new Worker('sdcc/sdcc-worker.js');
    const answers = [];
    for (const [index, request] of all.entries()) {
      const source = Uint8Array.from(atob(request.source), (character) => character.charCodeAt(0));
      answers.push(await new Promise((resolve) => {
        worker.onmessage = (event) => resolve(event.data);
        worker.postMessage({ id: index + 1, language: request.language, name: request.name, source,
                             iramSize: request.iramSize });
      }));
    }
    worker.terminate();
    return answers.map(({ ok, ihx, cdb }) => ({ ok, ihx, cdb }));
  }, requests);
}

// A program as a textbook prints it: reg52.h, an sbit on a pin, P2 set.
const TEXTBOOK = [
  '#include <reg52.h>',
  'sbit LED = P1^0;',
  'unsigned char count;',
  'void main(void)',
  '{',
  'P2 = 0x5A;',
  'while (1) {',
  'LED = 0;',
  'count++;',
  '}',
  '}',
  '',
].join('\n');

// The editor's text written as one change of the user's, the editor page
// shown.
async function writeInEditor(page, text) {
  await page.click(`${control('视图')} [role="tab"]:nth-child(2)`);
  await page.waitForFunction(() => {
    const id = tkDomShared.controls.findIndex((each) => each?.row?.name === '源程序');
    return tkDom.codeEditor(id) !== null;
  }, { timeout: 20000 });
  await page.evaluate((wanted) => {
    const id = tkDomShared.controls.findIndex((each) => each?.row?.name === '源程序');
    const { view } = tkDom.codeEditor(id);
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: wanted }, userEvent: 'input.paste' });
  }, text);
}

async function message(page) {
  return page.$eval(control('消息'), (element) => element.value);
}

async function build(page, outcome) {
  await page.click(control('编译'));
  await page.waitForFunction((wanted) => document.querySelector('[data-name="消息"]').value.includes(wanted),
    { timeout: 90000 }, outcome);
}

for (const engine of ENGINES) {
  describe(`${engine}: building on the board`, () => {
    let browser;
    let workDir;
    let scratch;
    before(async () => {
      workDir = fs.mkdtempSync(path.join(os.tmpdir(), `board51-build-${engine}-`));
      fs.cpSync(siteDir, workDir, { recursive: true });
      scratch = fs.mkdtempSync(path.join(os.tmpdir(), `board51-build-native-${engine}-`));
      browser = await launchBrowser(engine);
    });
    after(async () => {
      await browser?.close();
      fs.rmSync(workDir, { recursive: true, force: true });
      fs.rmSync(scratch, { recursive: true, force: true });
    });

    test('every example built in the browser is the native HEX and debug file, byte for byte', async () => {
      const site = await serveSite(workDir);
      try {
        const page = await openProgram(browser, site.origin, 'board51');
        const requests = [];
        const expected = [];
        for (const name of EXAMPLES) {
          const source = fs.readFileSync(path.join(examplesDir, name));
          for (const iramSize of [128, 256]) {
            if (iramSize === 256 && name.endsWith('.asm')) continue;
            // Named as the board names every build's file.
            const assembly = name.endsWith('.asm');
            requests.push({ language: assembly ? 'asm' : 'c', name: assembly ? 'main.asm' : 'main.c', iramSize,
                            source: source.toString('base64') });
            expected.push({ name: `${name} (${iramSize})`,
                            ...nativeBuild(path.join(scratch, `${name}-${iramSize}`), name, source, iramSize) });
          }
        }
        const answers = await buildInPage(page, requests);
        answers.forEach((answer, at) => {
          assert.equal(answer.ok, true, expected[at].name);
          for (const part of ['ihx', 'cdb']) {
            const got = answer[part].split('\n');
            const wanted = expected[at][part].split('\n');
            const first = wanted.findIndex((line, index) => got[index] !== line);
            assert.ok(answer[part] === expected[at][part], `${expected[at].name}: main.${part} differs from the `
              + `native one at line ${first + 1}: ${JSON.stringify(got[first])} for ${JSON.stringify(wanted[first])}`);
          }
        });
        assert.deepEqual(page.problems, []);
        await page.close();
      } finally {
        await stopServing(site.server);
      }
    });

    test('a textbook program builds and runs, a fault is marked while it runs on, offline it still builds, '
      + 'and saved it is there on the next visit',
      async () => {
        let site = await serveSite(workDir);
        const port = Number(new URL(site.origin).port);
        try {
          const page = await openProgram(browser, site.origin, 'board51');
          await writeInEditor(page, TEXTBOOK);
          await build(page, '编译成功');
          await page.waitForFunction(() => document.querySelector('[data-name="P1.0"]')
            .getAttribute('aria-description') === '亮', { timeout: 5000 });

          // count++ without its semicolon: the fault named at line 9 or the
          // line after, and the LED still lit by the program before.
          await writeInEditor(page, TEXTBOOK.replace('count++;', 'count++'));
          await build(page, '没有成功');
          assert.match(await message(page), /第 (9|10) 行/);
          assert.equal((await lamp(page, 'P1.0')).description, '亮');
          // The compiler is kept for use offline once the worker has it.
          await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
          await page.waitForFunction(async () => !!(await caches.match(new URL('sdcc/sdcc.wasm', location.href).href)),
            { timeout: 60000 });
          assert.deepEqual(page.problems, []);
          await page.close();
        } finally {
          await stopServing(site.server);
        }
        site = null;

        const offline = await openProgram(browser, `http://127.0.0.1:${port}`, 'board51');
        await writeInEditor(offline, TEXTBOOK.replace('0x5A', '0x3C'));
        await build(offline, '编译成功');
        // Saved, the source stays in the browser: the next visit lists it
        // under 我的文件, and a click opens it.
        await offline.click(control('保存'));
        await offline.waitForFunction(() => document.querySelector('[data-name="消息"]').value
          .includes('存在这个浏览器里'), { timeout: 5000 });
        assert.deepEqual(offline.problems, []);
        await offline.close();

        const again = await openProgram(browser, `http://127.0.0.1:${port}`, 'board51');
        await again.click(`${control('视图')} [role="tab"]:nth-child(2)`);
        const kept = `${control('我的文件')} [role="row"][aria-rowindex="2"] [role="rowheader"]`;
        await again.waitForFunction((selector) => document.querySelector(selector)?.textContent === 'main.c',
          { timeout: 5000 }, kept);
        await again.click(kept);
        await again.waitForFunction(() => {
          const id = tkDomShared.controls.findIndex((each) => each?.row?.name === '源程序');
          return tkDom.codeEditor(id)?.view.state.doc.toString().includes('P2 = 0x3C;');
        }, { timeout: 20000 });
        assert.match(await message(again), /已打开 main\.c/);
        assert.deepEqual(again.problems, []);
        await again.close();
      });
  });
}
