// The Intel HEX reader on arbitrary bytes. Checks: a loaded image is
// whole (no message, at most 64 KB written, every byte no record wrote
// still erased, the counts agree with the bytes marked written, the
// warnings within their cap); a refused file says why, loads nothing and
// warns of nothing; reading the same bytes again gives the
// same result.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mcs51/hex.h"
#include "tests/fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const mcs51::HexLoad load = mcs51::ReadIntelHex(file);
  if (load.ok) {
    Check(load.image != nullptr, "a loaded file has an image");
    Check(load.message.empty() && load.line == 0, "a loaded file has no fault");
    const mcs51::CodeImage& image = *load.image;
    Check(image.byte_count <= mcs51::kCodeSpace, "at most 64 KB written");
    Check(image.byte_count == image.written.count(), "byte_count counts the bytes written");
    std::size_t end = 0;
    for (std::size_t address = 0; address < mcs51::kCodeSpace; ++address) {
      if (image.written[address]) {
        end = address + 1;
      } else {
        Check(image.bytes[address] == 0xFF, "a byte no record wrote reads 0xFF");
      }
    }
    Check(image.end_address == end, "end_address is one past the highest byte written");
    Check(load.warnings.size() <= mcs51::kMaxHexWarnings + 1, "the warnings stop at their cap and a count");
  } else {
    Check(!load.message.empty(), "a refused file says why");
    Check(load.image == nullptr, "a refused file loads nothing");
    Check(load.line >= 0, "the faulty line counts from 1");
    Check(load.warnings.empty(), "a refused file warns of nothing");
  }

  const mcs51::HexLoad again = mcs51::ReadIntelHex(file);
  Check(again.ok == load.ok && again.line == load.line && again.message == load.message, "the same file reads the same");
  if (load.ok) {
    Check(again.image->bytes == load.image->bytes && again.image->written == load.image->written &&
              again.image->byte_count == load.image->byte_count && again.warnings == load.warnings,
          "the same file loads the same image");
  }
  return 0;
}
