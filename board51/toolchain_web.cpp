// The browser's toolchain: SDCC built to WebAssembly, in a worker beside
// the page (sdcc/sdcc-worker.js), fetched on the first build and kept for
// use offline. The page's thread never waits for it. The worker also takes
// the steps around the tools (build_steps.h), with the board's own code
// built for it (sdcc/board51-build.wasm): the page's module need not carry
// the translators and the messages' reader. Its answers carry bytes, one
// character per byte; the report as build_report.h encodes it.
#include <emscripten.h>

#include <string>

#include "board51/toolchain.h"
#include "radixcore/bytetext.h"

// clang-format off
EM_JS(void, board51_build_start, (int assembly, const char* source, int length, int iramSize), {
  const chain = Module.board51Toolchain || (Module.board51Toolchain = { worker: null, result: null, id: 0 });
  // The window says what failed, in its own words: 1 the compiler could
  // not be loaded, 2 it could not be started.
  const fail = (why) => { chain.result = { ok: false, ihx: "", cdb: "", messages: "", failed: why }; };
  chain.result = null;
  try {
    if (!chain.worker) {
      chain.worker = new Worker(new URL("sdcc/sdcc-worker.js", document.baseURI));
      chain.worker.onmessage = (event) => {
        if (event.data && event.data.id === chain.id) chain.result = event.data;
      };
      // Kept for use offline: the worker of the site keeps the files of
      // the compiler as they are fetched, or, on a first visit that it took
      // over only later, once asked to.
      const sw = navigator.serviceWorker;
      if (sw) {
        const keep = () => { if (sw.controller) sw.controller.postMessage({ keep: "sdcc/" }); };
        if (sw.controller) keep(); else sw.addEventListener("controllerchange", keep, { once: true });
      }
      chain.worker.onerror = (event) => {
        event.preventDefault();
        chain.worker = null;
        fail(1);
      };
    }
    chain.id += 1;
    chain.started = performance.now();
    const bytes = HEAPU8.slice(source, source + length);
    chain.worker.postMessage({ id: chain.id, language: assembly ? "asm" : "c", name: assembly ? "main.asm" : "main.c",
                               source: bytes, iramSize: iramSize, learner: true }, [bytes.buffer]);
  } catch (error) {
    fail(2);
  }
});

// A build that never answers (a compiler caught in a loop) is given up
// after a minute: the worker goes, and the next build starts a new one.
EM_JS(int, board51_build_done, (), {
  const chain = Module.board51Toolchain;
  if (!chain) return 0;
  if (!chain.result && chain.worker && performance.now() - chain.started > 60000) {
    chain.worker.terminate();
    chain.worker = null;
    chain.result = { ok: false, ihx: "", cdb: "", messages: "", failed: 3 };
  }
  return chain.result ? 1 : 0;
});

// The length in bytes of a field of the result: 0 ok, 1 ihx, 2 cdb,
// 3 messages, 5 report; for 0, 1 when it succeeded; for 4, what failed
// before the tools ran (0 nothing).
EM_JS(int, board51_build_length, (int field), {
  const result = Module.board51Toolchain.result;
  if (field === 0) return result.ok ? 1 : 0;
  if (field === 4) return result.failed || 0;
  return String([null, result.ihx, result.cdb, result.messages, null, result.report][field] || "").length;
});

EM_JS(void, board51_build_copy, (int field, char* into, int size), {
  const result = Module.board51Toolchain.result;
  const text = String([null, result.ihx, result.cdb, result.messages, null, result.report][field] || "");
  for (let at = 0; at < size && at < text.length; at++) HEAPU8[into + at] = text.charCodeAt(at) & 255;
});

EM_JS(void, board51_build_forget, (), {
  Module.board51Toolchain.result = null;
});
// clang-format on

namespace board51 {
namespace {

std::string Field(int field) {
  const int length = board51_build_length(field);
  std::string text(static_cast<std::size_t>(length), '\0');
  board51_build_copy(field, text.data(), length);
  return text;
}

class WorkerToolchain : public Toolchain {
 public:
  bool Start(const BuildRequest& request) override {
    if (busy_) return false;
    busy_ = true;
    board51_build_start(request.language == SourceLanguage::Assembly ? 1 : 0, request.source.data(),
                        static_cast<int>(request.source.size()), request.iramSize);
    return true;
  }

  std::optional<BuildResult> Poll() override {
    if (!busy_ || !board51_build_done()) return std::nullopt;
    BuildResult result;
    result.ok = board51_build_length(0) == 1;
    result.ihx = Field(1);
    result.cdb = Field(2);
    result.output = Field(3);
    if (std::optional<BuildReport> report = DecodeReport(Field(5))) result.report = std::move(*report);
    switch (board51_build_length(4)) {
      case 1:
        result.output = "编译器没能载入：第一次用“编译”时要能连上这个网站，之后离线也能用。"_gbk;
        break;
      case 2: result.output = "编译器没能启动：这个浏览器不支持后台线程（Web Worker）。"_gbk; break;
      case 3: result.output = "编译超过一分钟还没有结束，已经停下。请检查程序里有没有没写完的地方。"_gbk; break;
      default: break;
    }
    board51_build_forget();
    busy_ = false;
    return result;
  }

  bool busy() const override { return busy_; }

 private:
  bool busy_ = false;
};

}  // namespace

std::unique_ptr<Toolchain> CreateToolchain() { return std::make_unique<WorkerToolchain>(); }

}  // namespace board51
