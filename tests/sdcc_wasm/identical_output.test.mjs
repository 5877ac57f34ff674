// The browser's SDCC (Debian's SDCC built for WebAssembly, run by the worker
// of web/sdcc/) makes the same files as the native tools: for each of the
// board's examples the HEX and debug files byte for byte, and for programs
// with faults the same messages, which the page reads with the desktop's
// parser.
//
// The worker runs here in a Node worker thread, its own script unchanged,
// with the little a browser gives it (self, importScripts, fetch of its
// folder, postMessage) supplied. The native tools run in a fresh folder per
// case with the desktop's command lines.
//
// SDCC_WASM_DIR names a folder that scripts/build-sdcc-wasm.sh filled;
// without it the test runs that script (its result is cached: seconds, or
// minutes the first time).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

const TEST_NAME = 'sdcc_wasm_identical_output';
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const examplesDir = path.join(root, 'board51/examples');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `${TEST_NAME}-`));

// The worker's globals as a browser's classic worker has them.
const BOOTSTRAP = `
const { parentPort, workerData } = require('node:worker_threads');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { pathToFileURL, fileURLToPath } = require('node:url');
globalThis.self = globalThis;
self.location = { href: pathToFileURL(path.join(workerData.dir, 'sdcc-worker.js')).href };
self.importScripts = (...names) => {
  for (const name of names) {
    const file = path.join(workerData.dir, name);
    vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
  }
};
self.fetch = async (url) => {
  try {
    return new Response(fs.readFileSync(fileURLToPath(url)));
  } catch {
    return new Response(null, { status: 404 });
  }
};
self.postMessage = (message) => parentPort.postMessage(message);
parentPort.on('message', (data) => self.onmessage({ data }));
self.importScripts('sdcc-worker.js');
`;

class SdccWorker {
  constructor(dir) {
    this.worker = new Worker(BOOTSTRAP, { eval: true, workerData: { dir } });
    this.pending = new Map();
    this.failure = null;
    this.nextId = 1;
    this.worker.on('message', (reply) => {
      const waiting = this.pending.get(reply.id);
      this.pending.delete(reply.id);
      if (waiting) waiting.resolve(reply);
    });
    // A worker that dies fails every request, then and later.
    const fail = (error) => {
      this.failure = error;
      for (const waiting of this.pending.values()) waiting.reject(error);
      this.pending.clear();
    };
    this.worker.on('error', fail);
    this.worker.on('exit', (code) => fail(new Error(`the worker ended (${code})`)));
  }
  // Sends request as it is, an id added to an object that has none, and
  // resolves with the reply carrying that id (a request that is no object
  // has none: its reply's id is undefined).
  send(request) {
    if (this.failure) return Promise.reject(this.failure);
    const isObject = request !== null && typeof request === 'object';
    const id = !isObject ? undefined : request.id !== undefined ? request.id : this.nextId++;
    const message = isObject ? { ...request, id } : request;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage(message);
    });
  }
  build(language, name, source, iramSize) {
    return this.send({ language, name, source: new Uint8Array(source), iramSize });
  }
  terminate() {
    return this.worker.terminate();
  }
}

// The desktop's build in a fresh folder holding only the source file: the
// files it leaves and everything the tools print (stderr and stdout as one
// stream, as the desktop reads them), each byte one character.
function buildNatively(caseName, language, source, iramSize) {
  const dir = path.join(scratch, `native-${caseName}`);
  fs.mkdirSync(dir);
  const name = language === 'c' ? 'main.c' : 'main.asm';
  fs.writeFileSync(path.join(dir, name), source);
  const commands = language === 'c'
    ? [`sdcc -mmcs51 --debug --iram-size ${iramSize} -o main.ihx main.c`]
    : ['sdas8051 -plosgffwy main.rel main.asm',
       `sdld -n -m -u -w -x -i -y -I ${iramSize} main.ihx main.rel`];
  let messages = '';
  let ok = true;
  for (const command of commands) {
    const run = spawnSync('sh', ['-c', `exec ${command} 2>&1`], { cwd: dir });
    messages += run.stdout.toString('latin1');
    ok = run.status === 0;
    if (!ok) break;
  }
  const read = (file) => {
    const where = path.join(dir, file);
    return fs.existsSync(where) ? fs.readFileSync(where).toString('latin1') : '';
  };
  const ihx = read('main.ihx');
  ok = ok && ihx !== '';
  return { ok, ihx: ok ? ihx : '', cdb: ok ? read('main.cdb') : '', messages };
}

let sdcc;

before(() => {
  let dir = process.env.SDCC_WASM_DIR;
  if (!dir) {
    dir = path.join(scratch, 'sdcc');
    execFileSync(path.join(root, 'scripts/build-sdcc-wasm.sh'), [dir], { stdio: ['ignore', 'ignore', 'inherit'] });
  }
  sdcc = new SdccWorker(path.resolve(dir));
});

after(async () => {
  if (sdcc) await sdcc.terminate();
  fs.rmSync(scratch, { recursive: true, force: true });
});

describe('the board examples build to the native HEX and debug files', () => {
  const examples = fs.readdirSync(examplesDir).filter((file) => /\.(c|asm)$/.test(file)).sort();
  test('all six examples are here', () => assert.equal(examples.length, 6));
  for (const file of examples) {
    const language = file.endsWith('.asm') ? 'asm' : 'c';
    // The 8052's RAM size reaches the command line too.
    for (const iramSize of file === 'ex2_scan.c' ? [128, 256] : [128]) {
      test(`${file}, --iram-size ${iramSize}`, async () => {
        const source = fs.readFileSync(path.join(examplesDir, file));
        const caseName = `${path.parse(file).name}-${iramSize}`;
        const native = buildNatively(caseName, language, source, iramSize);
        assert.ok(native.ok, native.messages);
        const reply = await sdcc.build(language, language === 'c' ? 'main.c' : 'main.asm', source, iramSize);
        assert.equal(reply.messages, native.messages);
        assert.equal(reply.ok, true);
        assert.equal(reply.ihx, native.ihx);
        assert.notEqual(reply.cdb, '');
        assert.equal(reply.cdb, native.cdb);
      });
    }
  }
});

// Debian built sdcc with GCC on a 64-bit host, Emscripten builds it with
// clang for a 32-bit one, and C leaves some of sdcc's own behaviour to the
// compiler and the host: these programs came out different until
// scripts/sdcc-wasm/ spelled Debian's behaviour out.
const COMPILER_SENSITIVE = [
  {
    // sdcc numbers the operands of + as it evaluates the arguments that
    // read them, which GCC does from right to left.
    name: 'both operands of + read through pointers',
    source: 'typedef struct { unsigned int w[2]; } pair;\nunsigned char i1, i2, i3;\n' +
      'void add_when_less(pair *p1, pair *p2, pair *p3)\n{\n    if (p2->w[i2] > ++p3->w[i3])\n' +
      '        p1->w[i1] = p2->w[i2] + p3->w[i3];\n}\nvoid main(void) { }\n',
  },
  {
    name: 'both operands of + read from code memory',
    source: 'unsigned char sum(void)\n{\n    static const unsigned char a = 1;\n' +
      '    static const unsigned char b = 2;\n    return a + b;\n}\nvoid main(void) { }\n',
  },
  {
    // GCC's sdcc warns of no overflow for this constant product.
    name: 'a constant product past the host int',
    source: 'int r;\nvoid main(void) { r = (signed short) -1 * (unsigned short) 0xfffffff7 == 9u; }\n',
  },
  {
    // The upper half of a 64-bit literal, which the host's long held.
    name: 'or and exclusive or of a long long with literals',
    source: 'unsigned long long j;\nvoid main(void) { j |= 7; j ^= 0x100000000ull; }\n',
  },
  {
    name: 'floating constants past 32 bits made integers',
    source: 'unsigned long long x = 1e10;\nlong long y;\nunsigned long z;\n' +
      'void main(void) { y = (long long) 3e12 + x; x = 5000000000.0; z = 5e9; }\n',
  },
];

describe('programs that tell Debian\'s sdcc from one built otherwise build as natively', () => {
  for (const program of COMPILER_SENSITIVE) {
    test(program.name, async () => {
      const source = Buffer.from(program.source);
      const native = buildNatively(program.name.replace(/[^a-z0-9]+/gi, '_'), 'c', source, 128);
      assert.ok(native.ok, native.messages);
      const reply = await sdcc.build('c', 'main.c', source, 128);
      assert.equal(reply.messages, native.messages);
      assert.equal(reply.ihx, native.ihx);
      assert.equal(reply.cdb, native.cdb);
    });
  }
});

// Programs with faults: the build fails as the native one does, with the
// same messages (file, line and text), at each stage of the chain.
const FAULTS = [
  {
    name: 'syntax error in C',
    language: 'c',
    source: '#include <8051.h>\nvoid main(void)\n{\n    P1 = 0x55\n    while (1) ;\n}\n',
    expect: /^main\.c:5: syntax error/m,
  },
  {
    name: 'missing header (the preprocessor fails)',
    language: 'c',
    source: '#include <no_such_header.h>\nvoid main(void) { }\n',
    expect: /^main\.c:1:28: fatal error: no_such_header\.h/m,
  },
  {
    name: 'GBK text quoted in a message stays bytes',
    language: 'c',
    source: Buffer.concat([Buffer.from('#error '), Buffer.from([0xd6, 0xd0, 0xce, 0xc4]),
                           Buffer.from('\nvoid main(void) { }\n')]),
    expect: /^main\.c:1:2: error: #error \xd6\xd0\xce\xc4$/m,
  },
  {
    name: 'undefined function (the linker fails)',
    language: 'c',
    source: 'void missing(void);\nvoid main(void) { missing(); }\n',
    expect: /Undefined Global '_missing'/,
  },
  {
    name: 'unknown instruction in assembly',
    language: 'asm',
    source: '\t.area CSEG (ABS,CODE)\n\t.org 0\n\tmov a,#1\n\tjmpp 0\n',
    expect: /^main\.asm:4: Error:/m,
  },
  {
    name: 'RAM overflow on the 8051 (the linker checks --iram-size)',
    language: 'c',
    source: '__idata unsigned char big[200];\nvoid main(void) { big[0] = 1; }\n',
    expect: /Could not get 200 consecutive bytes in internal RAM/,
  },
];

describe('faulty programs fail with the native messages', () => {
  for (const fault of FAULTS) {
    test(fault.name, async () => {
      const source = Buffer.from(fault.source);
      const caseName = fault.name.replace(/[^a-z0-9]+/gi, '_');
      const native = buildNatively(caseName, fault.language, source, 128);
      const name = fault.language === 'c' ? 'main.c' : 'main.asm';
      const reply = await sdcc.build(fault.language, name, source, 128);
      assert.match(native.messages, fault.expect);
      assert.equal(native.ok, false);
      assert.equal(reply.messages, native.messages);
      assert.equal(reply.ok, native.ok);
      assert.equal(reply.ihx, native.ihx);
    });
  }
});

describe('bad requests are answered, and the worker builds on', () => {
  const good = Buffer.from('void main(void) { }\n');
  const BAD = [
    ['not an object', 'not a request'],
    ['null', null],
    ['unknown language', { language: 'pascal', name: 'main.c', source: good, iramSize: 128 }],
    ['source as text', { language: 'c', name: 'main.c', source: 'void main(void) {}', iramSize: 128 }],
    ['name with a folder', { language: 'c', name: '../main.c', source: good, iramSize: 128 }],
    ['name that is an option', { language: 'c', name: '-V.c', source: good, iramSize: 128 }],
    ['name not matching the language', { language: 'asm', name: 'main.c', source: good, iramSize: 128 }],
    ['RAM size of no 8051', { language: 'c', name: 'main.c', source: good, iramSize: 512 }],
  ];
  for (const [caseName, request] of BAD) {
    test(caseName, async () => {
      const reply = await sdcc.send(request);
      assert.equal(reply.ok, false);
      assert.equal(reply.ihx, '');
      // 编译请求有误 in GBK, a byte a character.
      assert.ok(reply.messages.startsWith('\xb1\xe0\xd2\xeb\xc7\xeb\xc7\xf3\xd3\xd0\xce\xf3'), reply.messages);
    });
  }
  test('a good request after them builds', async () => {
    const reply = await sdcc.build('c', 'main.c', good, 128);
    assert.equal(reply.ok, true, reply.messages);
    assert.match(reply.ihx, /^:00000001FF\r?\n$/m);
  });
});

test('example 2: the browser build against the native one (times in the log)', async (t) => {
  const source = fs.readFileSync(path.join(examplesDir, 'ex2_scan.c'));
  let start = performance.now();
  const native = buildNatively('timing', 'c', source, 128);
  const nativeMs = performance.now() - start;
  start = performance.now();
  const reply = await sdcc.build('c', 'main.c', source, 128);
  const wasmMs = performance.now() - start;
  assert.equal(reply.ihx, native.ihx);
  t.diagnostic(`ex2_scan.c: native ${nativeMs.toFixed(0)} ms, WebAssembly ${wasmMs.toFixed(0)} ms`);
});
