// The site's own server, as ./run.sh web runs it (scripts/serve-site.sh,
// nginx from the configuration the build wrote): each text file sent in
// brotli or gzip to whoever takes it and as it is to whoever does not, the right
// types, versioned files cached for good and the rest checked on every
// visit, each page's policy as a header equal to its meta, the other
// security headers on every answer, nothing outside the site, and nothing
// left running once it is stopped; with --lan, every network address
// printed, as a QR code too, and answered. No browser: plain HTTP.
// SITE_DIR names the built site; the server's configuration is beside it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { portIsFree, serveReal } from './real-server.mjs';

const builtSite = path.resolve(process.env.SITE_DIR || 'site');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.bin': 'application/octet-stream',
};
const PRECOMPRESSED = new Set(['.html', '.js', '.css', '.wasm', '.webmanifest', '.bin']);
const FOREVER = 'public, max-age=31536000, immutable';
const SECRET = 'not for the classroom';

// One request, its body as sent (node:http does not unzip).
function get(origin, target, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(`${origin}${target}`, { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

// A request line sent exactly as written, which no URL parser would let
// through.
async function raw(port, target) {
  const socket = net.connect(port, '127.0.0.1');
  socket.end(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
  let text = '';
  for await (const chunk of socket) text += chunk;
  return { status: Number(text.split(' ')[1]), text };
}

function metaPolicy(page) {
  const match = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/i.exec(page);
  assert.ok(match, 'the page declares its policy');
  return match[1].replace(/&#39;/g, "'").replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}

function assertSecurityHeaders(response, what) {
  assert.equal(response.headers['x-content-type-options'], 'nosniff', what);
  assert.equal(response.headers['referrer-policy'], 'no-referrer', what);
  assert.equal(response.headers['cross-origin-opener-policy'], 'same-origin', what);
  assert.ok(response.headers['content-security-policy'], `${what}: a policy`);
  assert.equal(response.headers.server, 'nginx', `${what}: no version named`);
}

function nginxPids() {
  return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).flatMap((pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      return [{ pid: Number(pid), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
        parent: Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) }];
    } catch {
      return [];
    }
  }).filter((process) => process.name === 'nginx');
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

describe('the site served by scripts/serve-site.sh', () => {
  // A copy of the build, with a file beside the site that must never be
  // served and a dotfile, a link and a folder inside it.
  let workDir;
  let siteDir;
  let server;
  let files;
  let version;
  before(async () => {
    workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'site-server-test-'));
    // Readable by nginx's workers, so that the site is served where it is.
    fs.chmodSync(workDir, 0o755);
    siteDir = path.join(workDir, 'site');
    fs.cpSync(builtSite, siteDir, { recursive: true });
    fs.cpSync(path.join(path.dirname(builtSite), 'server'), path.join(workDir, 'server'), { recursive: true });
    // Every file, those in the site's folders (the compiler's) too.
    files = fs.readdirSync(siteDir, { recursive: true })
      .filter((name) => fs.statSync(path.join(siteDir, name)).isFile() && !/\.(gz|br)$/.test(name)).sort();
    version = /site\.js\?v=([0-9a-f]+)/.exec(fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8'))[1];
    fs.writeFileSync(path.join(workDir, 'secret.txt'), SECRET);
    fs.writeFileSync(path.join(siteDir, '.secret.txt'), SECRET);
    fs.symlinkSync('../secret.txt', path.join(siteDir, 'link.txt'));
    fs.mkdirSync(path.join(siteDir, 'folder'));
    fs.writeFileSync(path.join(siteDir, 'folder', 'inside.txt'), 'inside');
    server = await serveReal(siteDir);
  });
  after(async () => {
    await server?.stop();
    fs.rmSync(workDir, { recursive: true, force: true });
  });

  test('every file as it is to a client that takes no compression, the text files brotli or gzip to one that does', async () => {
    for (const name of files) {
      const bytes = fs.readFileSync(path.join(siteDir, name));
      const type = TYPES[path.extname(name)];
      assert.ok(type, `${name}: a kind of file this test knows`);
      const plain = await get(server.origin, `/${name}`);
      assert.equal(plain.status, 200, name);
      assert.equal(plain.headers['content-type'], type, name);
      assert.equal(plain.headers['content-encoding'], undefined, name);
      assert.ok(plain.body.equals(bytes), `${name} as it is`);
      const zipped = await get(server.origin, `/${name}`, { 'Accept-Encoding': 'gzip, deflate' });
      const squeezed = await get(server.origin, `/${name}`, { 'Accept-Encoding': 'gzip, deflate, br' });
      assert.equal(zipped.headers['content-type'], type, name);
      assert.equal(squeezed.headers['content-type'], type, name);
      if (PRECOMPRESSED.has(path.extname(name))) {
        assert.equal(zipped.headers['content-encoding'], 'gzip', name);
        assert.match(zipped.headers.vary, /Accept-Encoding/, name);
        assert.match(plain.headers.vary, /Accept-Encoding/, name);
        assert.ok(zlib.gunzipSync(zipped.body).equals(bytes), `${name} unzipped`);
        assert.ok(zipped.body.length < bytes.length, `${name} smaller gzipped`);
        assert.equal(squeezed.headers['content-encoding'], 'br', `${name}: brotli to a browser that takes it`);
        assert.match(squeezed.headers.vary, /Accept-Encoding/, name);
        assert.ok(zlib.brotliDecompressSync(squeezed.body).equals(bytes), `${name} from brotli`);
      } else {
        assert.equal(zipped.headers['content-encoding'], undefined, `${name} is compressed already`);
        assert.equal(squeezed.headers['content-encoding'], undefined, `${name} is compressed already`);
        assert.ok(zipped.body.equals(bytes), name);
        assert.ok(!fs.existsSync(path.join(siteDir, `${name}.gz`)), name);
      }
    }
  });

  test('the worker keeps every file of the site and none of the compressed copies', () => {
    const worker = fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8');
    const listed = Object.keys(JSON.parse(/const FILES = (\{[^}]*\});/.exec(worker)[1])).sort();
    assert.deepEqual(listed, files.filter((name) => name !== 'sw.js'));
  });

  test('files asked for by this build\'s version are cached for good, everything else revalidated', async () => {
    const cases = [
      ['/', 'no-cache'], ['/index.html', 'no-cache'], ['/board51.html', 'no-cache'], ['/sw.js', 'no-cache'],
      [`/style.css?v=${version}`, FOREVER], [`/seg7demo.wasm?v=${version}`, FOREVER],
      [`/site.js?v=${version}`, FOREVER],
      // A file of another build's version is this build's, not that one.
      ['/style.css?v=0123456789abcdef', 'no-cache'],
      ['/song-latin.woff2', 'no-cache'], ['/manifest.webmanifest', 'no-cache'],
    ];
    for (const [target, expected] of cases) {
      assert.equal((await get(server.origin, target)).headers['cache-control'], expected, target);
    }
    // A repeat visit revalidates the pages and the worker: 304, plain or gzipped.
    for (const target of ['/', '/radixconv.html', '/sw.js']) {
      for (const encoding of [{}, { 'Accept-Encoding': 'gzip' }]) {
        const first = await get(server.origin, target, encoding);
        assert.ok(first.headers.etag && first.headers['last-modified'], target);
        for (const condition of [{ 'If-None-Match': first.headers.etag },
          { 'If-Modified-Since': first.headers['last-modified'] }]) {
          const again = await get(server.origin, target, { ...encoding, ...condition });
          assert.equal(again.status, 304, `${target} ${JSON.stringify(condition)}`);
          assert.equal(again.body.length, 0);
          assert.equal(again.headers['cache-control'], 'no-cache');
          assertSecurityHeaders(again, `${target}, 304`);
        }
      }
    }
  });

  test('each page\'s policy header is its meta, and every answer carries the security headers', async () => {
    const start = metaPolicy(fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8'));
    for (const name of files.filter((file) => file.endsWith('.html'))) {
      const response = await get(server.origin, `/${name}`, { 'Accept-Encoding': 'gzip' });
      assert.equal(response.headers['content-security-policy'],
        metaPolicy(fs.readFileSync(path.join(siteDir, name), 'utf8')), name);
      assertSecurityHeaders(response, name);
    }
    for (const target of ['/', '/sw.js', '/song-cjk.woff2', '/nowhere.html']) {
      const response = await get(server.origin, target);
      assert.equal(response.headers['content-security-policy'], start, target);
      assertSecurityHeaders(response, target);
    }
  });

  test('missing files are 404, and nothing outside the site, hidden or listed is served', async () => {
    assert.equal((await get(server.origin, '/nowhere.html')).status, 404);
    assert.equal((await get(server.origin, '/.secret.txt')).status, 404);
    for (const target of ['/../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt', '/folder/../../secret.txt',
      '/link.txt', '/folder/', '/.secret.txt']) {
      const response = await raw(server.port, target);
      assert.notEqual(response.status, 200, target);
      assert.ok(!response.text.includes(SECRET) && !response.text.includes('inside.txt'), target);
    }
  });

  test('SIGINT, as Ctrl+C sends, stops nginx and frees the port', async () => {
    const master = nginxPids().find((process) => process.parent === server.child.pid);
    assert.ok(master, 'nginx runs under the script');
    const workers = nginxPids().filter((process) => process.parent === master.pid);
    assert.ok(workers.length > 0, 'nginx has workers');
    const runDir = /-p (\S+)/.exec(fs.readFileSync(`/proc/${master.pid}/cmdline`, 'utf8').replaceAll('\0', ' '))[1];
    await server.stop();
    for (const { pid } of [master, ...workers]) assert.ok(!alive(pid), `nginx ${pid} is gone`);
    assert.ok(await portIsFree(server.port), 'the port is free');
    assert.ok(!fs.existsSync(runDir), `${runDir} is gone`);
  });
});

test('--lan prints every network address with its QR code, and answers there', async () => {
  const addresses = execFileSync('ip', ['-o', '-4', 'addr', 'show', 'scope', 'global'], { encoding: 'utf8' })
    .split('\n').filter(Boolean).map((line) => line.split(/\s+/)[3].split('/')[0]);
  const server = await serveReal(builtSite, { lan: true });
  try {
    const output = server.output();
    assert.match(output, new RegExp(`http://127\\.0\\.0\\.1:${server.port}/`));
    if (addresses.length === 0) assert.match(output, /no network address/);
    for (const address of addresses) {
      const url = `http://${address}:${server.port}/`;
      assert.ok(output.includes(url), url);
      // The code follows its address: rows of half blocks.
      assert.match(output.slice(output.indexOf(url)), /[█▀▄]{20}/u, `a QR code for ${url}`);
      const response = await get(`http://${address}:${server.port}`, '/');
      assert.equal(response.status, 200, url);
    }
  } finally {
    await server.stop();
  }
  assert.ok(await portIsFree(server.port, '0.0.0.0'));
});
