// The browser's toolchain: SDCC built to WebAssembly, in a worker beside
// the page (sdcc/build-worker.js), fetched on the first build and kept for
// use offline. The page's thread never waits for it.
#include <emscripten.h>

#include <string>

#include "board51/toolchain.h"

// clang-format off
EM_JS(void, board51_build_start, (int assembly, const char* source, int length, int iramSize), {
  const chain = Module.board51Toolchain || (Module.board51Toolchain = { worker: null, result: null, id: 0 });
  const fail = (why) => { chain.result = { ok: false, ihx: '', cdb: '', messages: why }; };
  chain.result = null;
  try {
    if (!chain.worker) {
      chain.worker = new Worker(new URL('sdcc/build-worker.js', document.baseURI));
      chain.worker.onmessage = (event) => {
        if (event.data && event.data.id === chain.id) chain.result = event.data;
      };
      chain.worker.onerror = (event) => {
        event.preventDefault();
        chain.worker = null;
        fail('cannot load the compiler: ' + (event.message || 'the network is unreachable and it was never kept') + '\n');
      };
    }
    chain.id += 1;
    const bytes = HEAPU8.slice(source, source + length);
    chain.worker.postMessage({ id: chain.id, language: assembly ? 'asm' : 'c', name: assembly ? 'main.asm' : 'main.c',
                               source: bytes, iramSize: iramSize }, [bytes.buffer]);
  } catch (error) {
    fail('cannot start the compiler: ' + error + '\n');
  }
});

EM_JS(int, board51_build_done, (), {
  const chain = Module.board51Toolchain;
  return chain && chain.result ? 1 : 0;
});

// The length in bytes (UTF-8) of a field of the result: 0 ok, 1 ihx, 2 cdb,
// 3 messages; for 0, 1 when it succeeded.
EM_JS(int, board51_build_length, (int field), {
  const result = Module.board51Toolchain.result;
  if (field === 0) return result.ok ? 1 : 0;
  return lengthBytesUTF8(String([null, result.ihx, result.cdb, result.messages][field] || ''));
});

EM_JS(void, board51_build_copy, (int field, char* into, int size), {
  const result = Module.board51Toolchain.result;
  stringToUTF8(String([null, result.ihx, result.cdb, result.messages][field] || ''), into, size);
});

EM_JS(void, board51_build_forget, (), {
  Module.board51Toolchain.result = null;
});
// clang-format on

namespace board51 {
namespace {

std::string Field(int field) {
  const int length = board51_build_length(field);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  board51_build_copy(field, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

class WorkerToolchain : public Toolchain {
 public:
  bool Start(const BuildRequest& request) override {
    if (busy_) return false;
    busy_ = true;
    board51_build_start(request.assembly ? 1 : 0, request.source.data(), static_cast<int>(request.source.size()),
                        request.iramSize);
    return true;
  }

  std::optional<BuildResult> Poll() override {
    if (!busy_ || !board51_build_done()) return std::nullopt;
    BuildResult result;
    result.ok = board51_build_length(0) == 1;
    result.ihx = Field(1);
    result.cdb = Field(2);
    result.messages = Field(3);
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
