// The code box's editor (codemirror.js), on every engine. In the site as
// built: a visit that shows no code box never fetches it, and the worker
// keeps it only once a page has asked for it; it then works under the
// pages' strict policy and with the server stopped, and a new build's
// worker fetches it again with the rest, since this device had kept it.
// In the conformance page's views window (tests/toolkit/conformance/
// web_driver.cpp), whose second tab page holds a code box: the editor comes
// only once that page is chosen, and real keys and the mouse work it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { ENGINES, lacking, launchBrowser, openProgram, serveSite, stopServing, watchedPage } from './harness.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const conformanceDir = path.resolve(process.env.CONFORMANCE_DIR || 'conformance');
const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const earlyDir = path.join(path.dirname(siteDir), 'early');
const programs = ['seg7demo', 'baudfind', 'radixconv', 'board51'];
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Whether the worker's caches hold the editor (under its plain address).
async function editorKept(page) {
  return page.evaluate(async () => {
    const address = new URL('codemirror.js', location.href).href;
    for (const name of await caches.keys()) {
      if (name.startsWith('mcu-tools-') && await (await caches.open(name)).match(address)) return true;
    }
    return false;
  });
}

// The editor's script asked for as a code box's page asks for it (by the
// build's version), and an editor made with it in a shadow root of the
// page: whether a C keyword in it is drawn in a colour of its own.
async function editorWorks(page) {
  return page.evaluate(async () => {
    const version = new URL(document.querySelector('script[src^="site.js"]').src).search;
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = `codemirror.js${version}`;
      script.onload = resolve;
      script.onerror = () => reject(new Error('codemirror.js could not be fetched'));
      document.head.appendChild(script);
    });
    const host = document.createElement('div');
    host.style.cssText = 'position: absolute; left: 0; top: 0; width: 300px; height: 100px';
    document.body.appendChild(host);
    const root = host.attachShadow({ mode: 'open' });
    const editor = globalThis.tkCodeEditor.create({
      parent: root, text: 'while (1) x = 2;', language: 'c', marks: new Map(), label: '源程序', fontSize: 12,
      onEdited: () => {}, onMarginClick: () => {},
    });
    editor.settle();
    const word = [...editor.contentElement.querySelectorAll('.cm-line span')]
      .find((span) => span.textContent === 'while');
    const line = editor.contentElement.querySelector('.cm-line');
    return !!word && getComputedStyle(word).color !== getComputedStyle(line).color;
  });
}

for (const engine of ENGINES) {
  describe(`${engine}: the code editor`, () => {
    let browser;
    let workDir;
    before(async () => {
      workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'code-editor-test-'));
      fs.cpSync(siteDir, workDir, { recursive: true });
      browser = await launchBrowser(engine);
    });
    after(async () => {
      await browser?.close();
      fs.rmSync(workDir, { recursive: true, force: true });
    });

    test('is fetched only once asked for, then kept for use offline and across a new build', async () => {
      let site = await serveSite(workDir);
      const port = Number(new URL(site.origin).port);
      let firstCache;
      try {
        const first = await openProgram(browser, site.origin, 'board51');
        await first.evaluate(() => navigator.serviceWorker.ready);
        await first.waitForFunction(async () => (await caches.keys()).some((name) => name.startsWith('mcu-tools-')));
        await first.waitForFunction(() => navigator.serviceWorker.controller !== null);
        assert.equal(await first.evaluate(() => performance.getEntriesByType('resource')
          .some((entry) => new URL(entry.name).pathname.endsWith('/codemirror.js'))), false,
        'a page with no code box fetches no editor');
        assert.equal(await editorKept(first), false, 'the worker keeps it only once asked for');

        assert.equal(await editorWorks(first), true, 'the keyword is coloured');
        await first.waitForFunction(async () => {
          const address = new URL('codemirror.js', location.href).href;
          return (await caches.keys()).length > 0 && !!(await caches.match(address));
        }, { timeout: 20000 });
        assert.deepEqual(first.problems, [], 'no breach of the page\'s policy, no error');
        [firstCache] = await first.evaluate(async () => (await caches.keys())
          .filter((name) => name.startsWith('mcu-tools-')));
        await first.close();
      } finally {
        await stopServing(site.server);
      }

      // The server stopped: the editor comes from the worker's cache.
      const offline = await openProgram(browser, site.origin, 'seg7demo');
      assert.equal(await editorWorks(offline), true, 'the editor works offline');
      assert.deepEqual(offline.problems, []);
      await offline.close();

      // A new build: its worker keeps the editor with the rest, as this
      // device had kept the former build's.
      fs.appendFileSync(path.join(workDir, 'style.css'), '\n/* a later build */\n');
      execFileSync('python3', [path.join(repository, 'scripts/make_site_shell.py'), workDir,
        path.join(repository, 'web/site'), earlyDir, ...programs]);
      site = await serveSite(workDir, port);
      try {
        const page = await openProgram(browser, site.origin, 'radixconv');
        await page.waitForFunction(async (old) => {
          const names = await caches.keys();
          return !names.includes(old) && names.some((name) => name.startsWith('mcu-tools-'));
        }, { timeout: 20000 }, firstCache);
        assert.equal(await editorKept(page), true, 'the new build keeps the editor this device had kept');
        await page.close();
      } finally {
        await stopServing(site.server);
      }
    });

    test('the board\'s editor, opened on a first visit, is kept for use offline', async () => {
      const site = await serveSite(workDir);
      try {
        const page = await openProgram(browser, site.origin, 'board51');
        // At once, before the worker may have taken the page over: the page
        // asks for the editor again once it has.
        await page.click('[data-control="视图"] [role="tab"]:nth-child(2)');
        await page.waitForFunction(() => {
          const id = tkDomShared.controls.findIndex((control) => control?.row?.kind === tkDomShared.Kind.CodeBox);
          return tkDom.codeEditor(id) !== null;
        }, { timeout: 10000 });
        // The worker installs once it has fetched and checked the whole site,
        // which a loaded machine takes a while over.
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
        await page.waitForFunction(async () => !!(await caches.match(new URL('codemirror.js', location.href).href)),
          { timeout: 20000 });
        assert.deepEqual(page.problems, []);
        await page.close();
      } finally {
        await stopServing(site.server);
      }
    });
  });
}

// The views window's code box: its control's number, and what its editor
// shows once it has come (null before).
async function codeBox(page) {
  return page.evaluate(() => {
    const id = tkDomShared.controls.findIndex((control) => control?.row?.name === '代码1');
    const editor = tkDom.codeEditor(id);
    if (!editor) return { id, editor: false };
    const root = editor.element.getRootNode();
    return {
      id, editor: true, text: editor.text(), caretLine: tkDom.caretLine(id),
      selected: editor.view.state.sliceDoc(editor.view.state.selection.main.from, editor.view.state.selection.main.to),
      focused: root.activeElement === editor.contentElement && document.activeElement === root.host,
      name: editor.contentElement.getAttribute('aria-label'),
      fontSize: parseFloat(getComputedStyle(editor.contentElement).fontSize),
    };
  });
}

// Where a line of the editor's text lies on the page: its first
// character's left edge, its end, and its middle's height.
async function lineOnPage(page, line) {
  return page.evaluate((wanted) => {
    const id = tkDomShared.controls.findIndex((control) => control?.row?.name === '代码1');
    const view = tkDom.codeEditor(id).view;
    const start = view.coordsAtPos(view.state.doc.line(wanted).from);
    const end = view.coordsAtPos(view.state.doc.line(wanted).to);
    return { left: start.left + 1, right: end.right - 1, y: (start.top + start.bottom) / 2 };
  }, line);
}

describe('the code box in the views window', () => {
  let site;
  let folder;
  // The conformance page beside the site's fonts, and an icon where the
  // browser looks for one, as views.test.mjs serves it, in a folder of this
  // test's own.
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'code-editor-views-'));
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

  async function openViews(browser, screen, from = site) {
    const page = await watchedPage(browser, screen);
    await page.goto(`${from.origin}/index.html?views`);
    await page.waitForSelector('.tk-window', { visible: true });
    await page.waitForFunction(() => document.activeElement?.closest('[data-control]'));
    return page;
  }

  // axe-core's faults in the page, the editor's shadow root included.
  async function audit(page) {
    if (page.evaluateScript) await page.evaluateScript(axeSource);
    else await page.evaluate(axeSource);
    return page.evaluate(async () => {
      const results = await window.axe.run(document, {
        resultTypes: ['violations'],
        rules: { 'target-size': { enabled: true }, 'label-content-name-mismatch': { enabled: true } },
      });
      return results.violations.map((violation) => `${violation.id}: ${violation.help} ` +
        violation.nodes.map((node) => JSON.stringify(node.target)).join(', '));
    });
  }

  async function chooseCodePage(page) {
    await page.click('[role="tab"]:nth-child(2)');
    await page.waitForFunction(() => {
      const id = tkDomShared.controls.findIndex((control) => control?.row?.name === '代码1');
      return tkDom.codeEditor(id) !== null;
    }, { timeout: 10000 });
    // Laid out and measured, as a user first sees it.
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

      test('the editor comes once its page is chosen, with the text and the name, under the page\'s policy, ' +
        'and passes axe',
        async () => {
          const page = await openViews(browser);
          try {
            await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
            assert.equal((await codeBox(page)).editor, false, 'no editor on a page not chosen');
            assert.equal(await page.evaluate(() => performance.getEntriesByType('resource')
              .some((entry) => new URL(entry.name).pathname.endsWith('/codemirror.js'))), false, 'nor its script');
            await chooseCodePage(page);
            const box = await codeBox(page);
            assert.equal(box.text, '#include <8052.h>\n\nvoid main(void) {\n    while (1) {\n        P1 = 0x55; /* 灯 */\n' +
              '    }\n}\n');
            assert.equal(box.name, '源程序');
            assert.deepEqual(await audit(page), []);
            assert.deepEqual(page.problems, []);
          } finally {
            await page.close();
          }
        });

      test('keys and the mouse work it: a click places the caret, typing, a drag selects, a click in the ' +
        'selection ends it, Esc then Tab leaves', async () => {
        const page = await openViews(browser);
        try {
          await chooseCodePage(page);
          let line = await lineOnPage(page, 3);
          await page.mouse.click(line.right, line.y);
          await page.keyboard.type(' x');
          let box = await codeBox(page);
          assert.equal(box.text.split('\n')[2], 'void main(void) { x');
          assert.equal(box.caretLine, 3);
          assert.equal(box.focused, true);

          line = await lineOnPage(page, 1);
          await page.mouse.move(line.left, line.y);
          await page.mouse.down();
          await page.mouse.move((line.left + line.right) / 2, line.y, { steps: 4 });
          await page.mouse.move(line.right, line.y, { steps: 4 });
          await page.mouse.up();
          assert.equal((await codeBox(page)).selected, '#include <8052.h>');
          await page.mouse.click((line.left + line.right) / 2, line.y);
          box = await codeBox(page);
          assert.equal(box.selected, '', 'a click inside the selection leaves the caret there');
          assert.equal(box.caretLine, 1);

          await page.keyboard.press('Escape');
          await page.keyboard.press('Tab');
          assert.equal((await codeBox(page)).focused, false, 'Esc, then Tab, moves the focus on');
          assert.deepEqual(page.problems, []);
        } finally {
          await page.close();
        }
      });

      test('while the editor is on its way the plain box takes the typing, and the editor takes its place with ' +
        'the text, the caret, the marks and the focus', async () => {
        // The same folder, its editor's script held back until released.
        const held = await serveSite(folder, 0, { hold: ['codemirror.js'] });
        const page = await openViews(browser, undefined, held);
        try {
          await page.click('[role="tab"]:nth-child(2)');
          await page.waitForSelector('.tk-code textarea', { visible: true });
          const id = await page.evaluate(() => tkDomShared.controls.findIndex((control) => control?.row?.name === '代码1'));
          await page.click('.tk-code textarea');
          await page.evaluate((box) => tkDom.setCaretLine(box, 3), id);
          await page.keyboard.press('End');
          await page.keyboard.type(' x');
          await page.evaluate((box) => tkDom.setLineMarks(box, 2, tkDomShared.LineMark.Error), id);
          const before = await page.evaluate((box) => ({
            text: new TextDecoder().decode(tkDom.codeTextBytes(box)), line: tkDom.caretLine(box),
          }), id);
          assert.equal(before.text.split('\n')[2], 'void main(void) { x');
          assert.equal(before.line, 3);
          assert.equal((await codeBox(page)).editor, false, 'the editor is held back');

          held.release();
          await page.waitForFunction((box) => tkDom.codeEditor(box) !== null, { timeout: 10000 }, id);
          const box = await codeBox(page);
          assert.equal(box.text, before.text);
          assert.equal(box.caretLine, 3);
          assert.equal(box.focused, true, 'the focus went on into the editor');
          assert.equal(await page.evaluate((at) => tkDom.codeEditor(at).contentElement
            .querySelectorAll('.cm-line')[1].classList.contains('tk-line-error'), id), true,
          'the error mark on line 2');
          await page.keyboard.type('y');
          assert.equal((await codeBox(page)).text.split('\n')[2], 'void main(void) { xy');
          assert.deepEqual(page.problems, []);
        } finally {
          await page.close();
          await stopServing(held.server);
        }
      });

      test('on a phone its text is large enough that the browser does not zoom in on it', async (t) => {
        const why = lacking(browser, 'touch', 'deviceScale');
        if (why) {
          t.skip(why);
          return;
        }
        const page = await openViews(browser, { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true,
          hasTouch: true });
        try {
          await chooseCodePage(page);
          assert.ok((await codeBox(page)).fontSize >= 16);
          assert.deepEqual(page.problems, []);
        } finally {
          await page.close();
        }
      });
    });
  }
});
