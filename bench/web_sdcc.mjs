// The board's compiler in the browser, in the system's headless Chromium,
// beside Debian's native SDCC in the same run: example 2 (ex2_scan.c)
// built by the page's worker, the median of several builds once its modules
// are compiled, and the first build, which waits for them; the native
// command the desktop runs, the median of as many runs; and what a first
// use of the editor and the compiler transfers, as the site's own server
// (scripts/serve-site.sh) sends it to a browser that takes brotli.
//
// Usage: node bench/web_sdcc.mjs SITE_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../tests/browser/harness.mjs';
import { serveReal } from '../tests/browser/real-server.mjs';

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const source = fs.readFileSync(path.join(repository, 'board51/examples/ex2_scan.c'));
const RUNS = 9;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The desktop's command, in a fresh folder each time, as the board runs it.
function nativeRun() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'web-sdcc-bench-'));
  fs.writeFileSync(path.join(folder, 'main.c'), source);
  const start = process.hrtime.bigint();
  const run = spawnSync('sdcc', ['-mmcs51', '--debug', '--iram-size', '128', '-o', 'main.ihx', 'main.c'],
    { cwd: folder });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  fs.rmSync(folder, { recursive: true, force: true });
  if (run.status !== 0) throw new Error(`sdcc: ${run.stderr}`);
  return ms;
}

// The bytes of a file as the server sends it to a browser that takes brotli.
function sentBytes(origin, file) {
  return new Promise((resolve, reject) => {
    http.get(`${origin}/${file}`, { headers: { 'Accept-Encoding': 'gzip, deflate, br' } }, (response) => {
      let bytes = 0;
      response.on('data', (chunk) => { bytes += chunk.length; });
      response.on('end', () => resolve(bytes));
    }).on('error', reject);
  });
}

const worker = fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8');
const files = Object.keys(JSON.parse(/const FILES = (\{.*?\});/s.exec(worker)[1]));
const toolchain = files.filter((file) => file.startsWith('sdcc/'));

const server = await serveReal(siteDir);
const browser = await launchBrowser('chromium');
try {
  let compiler = 0;
  for (const file of toolchain) compiler += await sentBytes(server.origin, file);
  const editor = await sentBytes(server.origin, 'codemirror.js');

  const page = await browser.newPage();
  await page.goto(`${server.origin}/index.html`);
  const times = await page.evaluate(async (text, runs) => {
    const bytes = Uint8Array.from(atob(text), (character) => character.charCodeAt(0));
    const worker = new Worker('sdcc/sdcc-worker.js');
    const build = (id) => new Promise((resolve) => {
      const start = performance.now();
      worker.onmessage = (event) => resolve({ ms: performance.now() - start, ok: event.data.ok });
      worker.postMessage({ id, language: 'c', name: 'main.c', source: bytes, iramSize: 128 });
    });
    const first = await build(0);
    const later = [];
    for (let id = 1; id <= runs; id++) later.push(await build(id));
    worker.terminate();
    return { first, later };
  }, source.toString('base64'), RUNS);
  if (!times.first.ok || times.later.some((each) => !each.ok)) throw new Error('the browser could not build ex2_scan.c');
  nativeRun();
  const native = median(Array.from({ length: RUNS }, nativeRun));
  const browserMs = median(times.later.map((each) => each.ms));
  const row = (...cells) => console.log(`| ${cells.join(' | ')} |`);
  const ratio = browserMs / native;
  row('example 2 built in Chromium, median of 9', `${browserMs.toFixed(0)} ms`, `${native.toFixed(0)} ms native`,
    `${ratio.toFixed(2)}x`, ratio <= 3 ? 'met' : 'MISSED', '<= 3x native');
  row('example 2, the first build (the modules compiled)', `${times.first.ms.toFixed(0)} ms`, '-', '-', '-', '-');
  row('the compiler\'s transfer on first use, brotli', `${(compiler / 1048576).toFixed(2)} MB`,
    `${toolchain.length} files`, '-', compiler <= 3 * 1048576 ? 'met' : 'MISSED', '<= 3 MB');
  row('the editor\'s transfer on first use, brotli', `${(editor / 1024).toFixed(0)} KB`, '-', '-', '-', '-');
} finally {
  await browser.close();
  await server.stop();
}
