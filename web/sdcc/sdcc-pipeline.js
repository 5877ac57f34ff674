// The browser's SDCC: builds a learner's C or assembly program with Debian's
// SDCC tools compiled to WebAssembly, exactly as the native tools do on the
// desktop, so that both make the same HEX file byte for byte.
//
// A classic script (importScripts in the worker): it defines the global
// SdccPipeline and needs the tools' module factories createSdcc,
// createSdcpp, createSdas8051 and createSdld beside it.
//
// WebAssembly has no processes, yet sdcc runs sdcpp through a pipe and
// sdas8051 and sdld through system(). Our patch to sdcc hands those command
// lines to runTool() here, which runs the tool to its end as a module of its
// own in this thread, on a copy of sdcc's working folder, and copies the
// files it leaves back: sdcc itself builds every command line, so each tool
// gets the argv the native driver would give it. Every run of a tool is a
// fresh instance of its module (the tools keep their state in globals and
// expect a new process each time), instantiated synchronously from a module
// compiled once.
(function (global) {
  'use strict';

  const TOOLS = ['sdcc', 'sdcpp', 'sdas8051', 'sdld'];
  const BIN_DIR = '/usr/bin';
  // The folder a build runs in; like the desktop's temporary folder it holds
  // the source file alone when a build starts.
  const WORK_DIR = '/tmp/build';
  // What of sdcc-files.bin each tool reads, by a part of the path.
  const FILES_READ = { sdcpp: '/include/', sdld: '/lib/' };
  const FACTORY_NAMES = {
    sdcc: 'createSdcc',
    sdcpp: 'createSdcpp',
    sdas8051: 'createSdas8051',
    sdld: 'createSdld',
  };

  // Bytes as a string of one character per byte (codes 0-255): the tools'
  // output is bytes (a message may quote a GBK source line), and the page
  // takes each character's low byte to get them back unchanged.
  function bytesToString(bytes) {
    let text = '';
    const chunk = 0x8000;
    for (let i = 0; i < bytes.length; i += chunk) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    }
    return text;
  }

  // Our own messages are Chinese, in GBK like the learner's source and the
  // rest of the program's texts. Browsers decode GBK but do not encode it:
  // the table is read off the decoder, once, when first needed.
  let gbkCodes = null;
  function gbkString(text) {
    if (!gbkCodes) {
      gbkCodes = new Map();
      const pairs = [];
      for (let lead = 0x81; lead <= 0xfe; ++lead) {
        for (let trail = 0x40; trail <= 0xfe; ++trail) {
          // A newline after each pair keeps a pair the decoder rejects
          // from running into the next one.
          if (trail !== 0x7f) pairs.push(lead, trail, 10);
        }
      }
      const decoded = new TextDecoder('gbk').decode(new Uint8Array(pairs)).split('\n');
      for (let i = 0; i * 3 < pairs.length; ++i) {
        if (decoded[i].length === 1 && decoded[i] !== '\ufffd' && !gbkCodes.has(decoded[i])) {
          gbkCodes.set(decoded[i], String.fromCharCode(pairs[3 * i], pairs[3 * i + 1]));
        }
      }
    }
    let bytes = '';
    for (const c of text) bytes += c.charCodeAt(0) < 0x80 ? c : gbkCodes.get(c) || '?';
    return bytes;
  }

  function asciiBytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
    return bytes;
  }

  // Bytes written one at a time by the modules' stdout and stderr devices.
  class ByteSink {
    constructor() {
      this.bytes = new Uint8Array(4096);
      this.length = 0;
    }
    push(byte) {
      if (this.length === this.bytes.length) {
        const grown = new Uint8Array(this.bytes.length * 2);
        grown.set(this.bytes);
        this.bytes = grown;
      }
      this.bytes[this.length++] = byte & 0xff;
    }
    append(text) {
      for (const byte of asciiBytes(text)) this.push(byte);
    }
    take() {
      return this.bytes.slice(0, this.length);
    }
  }

  // The words of a command line as /bin/sh would split it: sdcc escapes
  // special characters with backslashes (shell_escape), and quotes are
  // honoured as well.
  function splitCommandLine(line) {
    const words = [];
    let word = null;
    for (let i = 0; i < line.length; ++i) {
      const c = line[i];
      if (c === ' ' || c === '\t' || c === '\n') {
        if (word !== null) words.push(word);
        word = null;
      } else if (c === '\\') {
        word = (word || '') + (i + 1 < line.length ? line[++i] : '');
      } else if (c === "'") {
        const end = line.indexOf("'", i + 1);
        const stop = end < 0 ? line.length : end;
        word = (word || '') + line.slice(i + 1, stop);
        i = stop;
      } else if (c === '"') {
        word = word || '';
        for (++i; i < line.length && line[i] !== '"'; ++i) {
          if (line[i] === '\\' && i + 1 < line.length && '$`"\\\n'.includes(line[i + 1])) ++i;
          word += line[i];
        }
      } else {
        word = (word || '') + c;
      }
    }
    if (word !== null) words.push(word);
    return words;
  }

  // sdcc-files.bin: a line "PATH SIZE" per file, an empty line, then the
  // files' bytes in the same order.
  function unpackFiles(archive) {
    const bytes = archive instanceof Uint8Array ? archive : new Uint8Array(archive);
    let end = -1;
    for (let i = 0; i + 1 < bytes.length; ++i) {
      if (bytes[i] === 10 && bytes[i + 1] === 10) {
        end = i;
        break;
      }
    }
    if (end < 0) throw new Error('sdcc-files.bin: no index');
    const files = [];
    let offset = end + 2;
    for (const line of bytesToString(bytes.subarray(0, end)).split('\n')) {
      const match = /^(\/\S+) (\d+)$/.exec(line);
      if (!match) throw new Error('sdcc-files.bin: bad index line ' + JSON.stringify(line));
      const size = Number(match[2]);
      if (offset + size > bytes.length) throw new Error('sdcc-files.bin: truncated');
      files.push({ path: match[1], data: bytes.subarray(offset, offset + size) });
      offset += size;
    }
    return files;
  }

  function dirname(path) {
    return path.slice(0, path.lastIndexOf('/')) || '/';
  }

  function basename(path) {
    return path.slice(path.lastIndexOf('/') + 1);
  }

  // The regular files of the working folder, by name.
  function readWorkFiles(FS) {
    const files = new Map();
    for (const name of FS.readdir(WORK_DIR)) {
      const path = WORK_DIR + '/' + name;
      if (FS.isFile(FS.stat(path).mode)) files.set(name, FS.readFile(path));
    }
    return files;
  }

  class Toolchain {
    // modules: a compiled WebAssembly.Module per tool; factories: the
    // Emscripten factory per tool; files: the unpacked sdcc-files.bin.
    constructor(modules, factories, files) {
      this.modules = modules;
      this.factories = factories;
      this.files = files;
      // The folders that hold them, each once: made anew in every instance.
      this.folders = [...new Set(files.map((file) => dirname(file.path)))];
      this.messages = null;
    }

    // Runs one tool to its end in a fresh instance: argv as the shell would
    // pass it, the working folder's files, and where its standard output
    // goes (the messages unless stdoutSink is given). Returns the exit
    // status and the working folder's files afterwards.
    run(argv, workFiles, stdoutSink) {
      const tool = basename(argv[0]);
      if (!this.modules[tool]) {
        this.messages.append('sh: 1: ' + argv[0] + ': not found\n');
        return { status: 127, files: workFiles };
      }
      const messages = this.messages;
      const instanceModule = this.modules[tool];
      const module = {
        noInitialRun: true,
        thisProgram: argv[0],
        instantiateWasm(imports, receive) {
          const instance = new WebAssembly.Instance(instanceModule, imports);
          receive(instance);
          return instance.exports;
        },
        // exit() ends a run by this exception, which callMain catches.
        quit(status, toThrow) {
          throw toThrow;
        },
        stdin: () => null,
        stdout: stdoutSink ? (byte) => stdoutSink.push(byte) : (byte) => messages.push(byte),
        stderr: (byte) => messages.push(byte),
        runTool: (commandLine, stdoutFile) => this.runNested(module, commandLine, stdoutFile),
      };
      this.factories[tool](module);
      const FS = module.FS;
      // As installed by Debian: the tools find each other and their headers
      // and libraries by the same paths as the native ones.
      module.ENV.PATH = BIN_DIR;
      FS.mkdirTree(BIN_DIR);
      for (const name of TOOLS) FS.writeFile(BIN_DIR + '/' + name, '', { mode: 0o755 });
      // Each tool gets the files it reads: the preprocessor Debian's headers,
      // the linker its libraries; the driver and the assembler only find
      // their folders. They read them and never write them, so the
      // instances share the bytes instead of copying them each run.
      const reads = FILES_READ[tool];
      for (const folder of this.folders) FS.mkdirTree(folder);
      for (const file of this.files) {
        if (reads && file.path.includes(reads)) FS.writeFile(file.path, file.data, { canOwn: true });
      }
      FS.mkdirTree(WORK_DIR);
      FS.chdir(WORK_DIR);
      for (const [name, data] of workFiles) FS.writeFile(WORK_DIR + '/' + name, data);

      let status;
      try {
        status = module.callMain(argv.slice(1));
      } catch (error) {
        // A trap or an abort: the native tool would have died by a signal.
        messages.append(tool + ': ' + String((error && error.message) || error) + '\n');
        status = 134;
      }
      return { status, files: readWorkFiles(FS) };
    }

    // runTool() of the patched sdcc: runs commandLine on a copy of the
    // caller's working folder, copies the files back and returns the status
    // as system() and pclose() do. With stdoutFile, the tool's standard
    // output is written to that file of the caller.
    runNested(caller, commandLine, stdoutFile) {
      try {
        const argv = splitCommandLine(commandLine);
        const sink = stdoutFile ? new ByteSink() : null;
        const result = this.run(argv, readWorkFiles(caller.FS), sink);
        for (const [name, data] of result.files) caller.FS.writeFile(WORK_DIR + '/' + name, data);
        if (stdoutFile) caller.FS.writeFile(stdoutFile, sink.take());
        return (result.status & 0xff) << 8;
      } catch (error) {
        this.messages.append('sh: ' + String((error && error.message) || error) + '\n');
        if (stdoutFile) caller.FS.writeFile(stdoutFile, new Uint8Array(0));
        return 127 << 8;
      }
    }

    // One build, as the desktop runs it in a fresh folder holding only the
    // source file:
    //   C:   sdcc -mmcs51 --debug --iram-size N -o STEM.ihx NAME
    //   asm: sdas8051 -plosgffwy STEM.rel NAME
    //        sdld -n -m -u -w -x -i -y -I N STEM.ihx STEM.rel
    // ok: every tool exited with 0 and the HEX file is there.
    build(request) {
      const checked = checkRequest(request);
      if (checked.error) return { ok: false, ihx: '', cdb: '', messages: checked.error };
      const { language, name, source, iramSize } = checked;
      const stem = name.slice(0, name.lastIndexOf('.'));
      this.messages = new ByteSink();
      let files = new Map([[name, source]]);
      let ok;
      if (language === 'c') {
        const result = this.run(
          ['sdcc', '-mmcs51', '--debug', '--iram-size', String(iramSize), '-o', stem + '.ihx', name], files);
        files = result.files;
        ok = result.status === 0;
      } else {
        const assembled = this.run(['sdas8051', '-plosgffwy', stem + '.rel', name], files);
        files = assembled.files;
        ok = assembled.status === 0;
        if (ok) {
          const linked = this.run(['sdld', '-n', '-m', '-u', '-w', '-x', '-i', '-y', '-I', String(iramSize),
                                   stem + '.ihx', stem + '.rel'], files);
          files = linked.files;
          ok = linked.status === 0;
        }
      }
      const ihx = files.get(stem + '.ihx');
      const cdb = files.get(stem + '.cdb');
      ok = ok && ihx !== undefined;
      const messages = bytesToString(this.messages.take());
      this.messages = null;
      return {
        ok,
        ihx: ok ? bytesToString(ihx) : '',
        cdb: ok && cdb !== undefined ? bytesToString(cdb) : '',
        messages,
      };
    }
  }

  // A request as the page sends it, or the reason it cannot be built (in
  // Chinese, shown to the learner like the tools' own messages).
  function checkRequest(request) {
    const problem = (text) => ({ error: gbkString('编译请求有误：' + text + '\n') });
    if (request === null || typeof request !== 'object') return problem('不是一个对象');
    const { language, name, iramSize } = request;
    let source = request.source;
    if (language !== 'c' && language !== 'asm') return problem('语言只能是 c 或 asm');
    if (source instanceof ArrayBuffer) source = new Uint8Array(source);
    if (!(source instanceof Uint8Array)) return problem('源程序不是字节数组');
    const extension = language === 'c' ? '.c' : '.asm';
    if (typeof name !== 'string' || name.length > 200 || !name.endsWith(extension) || name === extension ||
        /[\/\\\0\s]/.test(name) || name.startsWith('-') || name.startsWith('.')) {
      return problem('文件名应是不带路径的 *' + extension);
    }
    if (iramSize !== 128 && iramSize !== 256) return problem('内部 RAM 只能是 128 或 256 字节');
    return { language, name, source: source.slice(), iramSize };
  }

  // The board's own steps around the tools (board51/build_steps.h), in the
  // module board51-build.js makes of the board's code: tools is an instance
  // of it. A function of it takes leading numbers, then bytes (a pointer
  // and a length), and answers bytes through a pointer to their length.
  function callTools(tools, name, leading, bytes) {
    const input = tools._malloc(bytes.length + 1);
    const lengthAt = tools._malloc(4);
    try {
      tools.HEAPU8.set(bytes, input);
      const at = tools[name](...leading, input, bytes.length, lengthAt);
      return tools.HEAPU8.slice(at, at + tools.HEAP32[lengthAt >> 2]);
    } finally {
      tools._free(input);
      tools._free(lengthAt);
    }
  }

  // A learner's file, as the board's editor sends it: made ready for the
  // tools first (the textbooks' C51 and A51 made SDCC's), built, and what
  // the tools printed read onto the learner's lines. The reply gains
  // report: those messages and lines, as board51/build_report.h encodes
  // them. A file the steps cannot make SDCC's is not built at all.
  function buildLearnerFile(chain, tools, request) {
    const checked = checkRequest(request);
    if (checked.error) return { ok: false, ihx: '', cdb: '', messages: checked.error };
    const prepared = callTools(tools, '_board51_prepare', [checked.language === 'asm' ? 1 : 0], checked.source);
    if (prepared[0] !== 0x31) {
      return { ok: false, ihx: '', cdb: '', messages: '', report: bytesToString(prepared.subarray(1)) };
    }
    const reply = chain.build(Object.assign({}, checked, { source: prepared.subarray(1) }));
    reply.report = bytesToString(callTools(tools, '_board51_read_output', [], asciiBytes(reply.messages)));
    return reply;
  }

  // Compiles the four modules and unpacks the files, once: loadBytes(file)
  // gives a file of the folder as an ArrayBuffer or Uint8Array (a promise).
  async function createToolchain(loadBytes, factoryScope) {
    const [archive, ...binaries] = await Promise.all(
      ['sdcc-files.bin', ...TOOLS.map((tool) => tool + '.wasm')].map((file) => loadBytes(file)));
    const compiled = await Promise.all(binaries.map((bytes) => WebAssembly.compile(bytes)));
    const modules = {};
    const factories = {};
    TOOLS.forEach((tool, i) => {
      modules[tool] = compiled[i];
      factories[tool] = factoryScope[FACTORY_NAMES[tool]];
      if (typeof factories[tool] !== 'function') throw new Error(FACTORY_NAMES[tool] + ' is not loaded');
    });
    return new Toolchain(modules, factories, unpackFiles(archive));
  }

  global.SdccPipeline = {
    TOOLS,
    FACTORY_SCRIPTS: TOOLS.map((tool) => tool + '.js'),
    createToolchain,
    buildLearnerFile,
    splitCommandLine,
    bytesToString,
    gbkString,
  };
})(typeof self !== 'undefined' ? self : globalThis);
