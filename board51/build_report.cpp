/*
 * Turns a BuildReport into bytes and back. The bytes are the mark "BR1", a count of messages, each
 * message as its line, an error flag and two length-prefixed texts, then the count of the line map
 * and its entries. DecodeReport reads these in the same order through Reader, which keeps a cursor
 * and refuses any read that would pass the end. It answers nothing for a wrong mark, a bad field
 * or bytes left over.
 */
#include "board51/build_report.h"

#include <cstdint>

namespace board51 {
namespace {

// Numbers as four bytes, low first; texts as their length, then their bytes.
void PutNumber(std::string& out, std::uint32_t number) {
  // Low byte first: 0x01020304 goes out as the bytes 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((number >> shift) & 0xFF);
}

void PutText(std::string& out, std::string_view text) {
  PutNumber(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Number(std::uint32_t& number) {
    // at_ only ever moves past bytes already checked to be there, so this subtraction cannot wrap.
    if (bytes_.size() - at_ < 4) return false;
    number = 0;
    for (int i = 0; i < 4; ++i) number |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += 4;
    return true;
  }
  bool Text(ByteText& text) {
    std::uint32_t length = 0;
    if (!Number(length) || bytes_.size() - at_ < length) return false;
    text.assign(bytes_.substr(at_, length));
    at_ += length;
    return true;
  }
  // Whether a count of items at least `smallest` bytes each can be there.
  bool Fits(std::uint32_t count, std::size_t smallest) const { return count <= (bytes_.size() - at_) / smallest; }
  bool done() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

constexpr std::string_view kMark = "BR1";

}  // namespace

std::string EncodeReport(const BuildReport& report) {
  std::string out(kMark);
  PutNumber(out, static_cast<std::uint32_t>(report.messages.size()));
  for (const BuildMessage& message : report.messages) {
    PutNumber(out, static_cast<std::uint32_t>(message.line));
    PutNumber(out, message.error ? 1 : 0);
    PutText(out, message.text);
    PutText(out, message.explanation);
  }
  PutNumber(out, static_cast<std::uint32_t>(report.originalLine.size()));
  for (int line : report.originalLine) PutNumber(out, static_cast<std::uint32_t>(line));
  return out;
}

std::optional<BuildReport> DecodeReport(std::string_view bytes) {
  if (bytes.substr(0, kMark.size()) != kMark) return std::nullopt;
  Reader in(bytes.substr(kMark.size()));
  BuildReport report;
  std::uint32_t count = 0;
  // 16 bytes is the smallest a message takes: four 4-byte numbers with both texts empty. A count
  // that cannot fit is refused here, before the loop, so a false count cannot make it run long.
  if (!in.Number(count) || !in.Fits(count, 16)) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t line = 0, error = 0;
    BuildMessage message{};
    // The line must fit a non-negative int, and the flag must be exactly 0 or 1.
    if (!in.Number(line) || !in.Number(error) || !in.Text(message.text) || !in.Text(message.explanation) ||
        line > 0x7FFFFFFF || error > 1) {
      return std::nullopt;
    }
    message.line = static_cast<int>(line);
    message.error = error == 1;
    report.messages.push_back(std::move(message));
  }
  // Each entry of the line map is one 4-byte number.
  if (!in.Number(count) || !in.Fits(count, 4)) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t line = 0;
    if (!in.Number(line) || line > 0x7FFFFFFF) return std::nullopt;
    report.originalLine.push_back(static_cast<int>(line));
  }
  // Bytes left after the line map mean this is no report.
  if (!in.done()) return std::nullopt;
  return report;
}

}  // namespace board51
