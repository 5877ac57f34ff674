#include "mcs51/hex.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mcs51 {
namespace {

constexpr std::array<std::int8_t, 256> kDigitValue = [] {
  std::array<std::int8_t, 256> value{};
  value.fill(-1);
  for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    value['A' + i] = static_cast<std::int8_t>(10 + i);
    value['a' + i] = static_cast<std::int8_t>(10 + i);
  }
  return value;
}();

bool IsLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }

// Blanks a text editor leaves around records; Ctrl-Z is the end-of-text
// mark that DOS copies append.
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A; }

// Bytes a text file never holds but program images are full of: NUL, the
// other control codes, DEL, and 0xFF, which neither GBK nor UTF-8 uses and
// erased flash reads as.
bool IsBinary(unsigned char c) { return (c < 0x20 && !IsBlank(c) && !IsLineEnd(c)) || c == 0x7F || c == 0xFF; }

ByteText HexByte(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

ByteText Decimal(std::size_t value) { return std::to_string(value); }

ByteText LineFault(int line, const ByteText& fault) { return "第 "_gbk + Decimal(line) + " 行："_gbk + fault; }

ByteText ShownByte(unsigned char c) {
  if (c > 0x20 && c < 0x7F) return "字符“"_gbk + ByteText(1, static_cast<char>(c)) + "”"_gbk;
  // A space, a control code or half of a two-byte character would show as
  // nothing or as garbage: its value says which byte it is.
  return "字节 0x"_gbk + HexByte(c);
}

struct Outcome {
  bool ok = false;
  int line = 0;
  ByteText message;
  // Where the reading stopped: just past the faulty line, or the end of the
  // file when the end record never came.
  std::size_t read_up_to = 0;
};

class Reader {
 public:
  Reader(std::string_view file, CodeImage& image) : file_(file), image_(image) {}

  Outcome Read(std::size_t pos) {
    int line = 0;
    while (pos < file_.size()) {
      ++line;
      std::size_t end = pos;
      while (end < file_.size() && !IsLineEnd(static_cast<unsigned char>(file_[end]))) ++end;
      std::size_t next = end;
      if (next < file_.size()) next += (file_[next] == '\r' && next + 1 < file_.size() && file_[next + 1] == '\n') ? 2 : 1;
      std::string_view text = file_.substr(pos, end - pos);
      while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
      pos = next;
      if (text.empty()) continue;

      bool at_end = false;
      ByteText fault = Record(text, line, at_end);
      if (!fault.empty()) return {false, line, LineFault(line, fault), next};
      if (at_end) return {true, 0, {}, next};
    }
    return {false, 0, "缺少结束记录（类型 01）"_gbk, file_.size()};
  }

  // The warnings of a file read to its end record.
  std::vector<ByteText> TakeWarnings() {
    if (overlaps_ > warnings_.size()) {
      warnings_.push_back("另有 "_gbk + Decimal(overlaps_ - warnings_.size()) + " 处重叠未一一列出"_gbk);
    }
    return std::move(warnings_);
  }

 private:
  // Reads one record without its line end and trailing blanks; the fault,
  // or empty when the record is good.
  ByteText Record(std::string_view text, int line, bool& at_end) {
    if (text[0] != ':') return "不以“:”开头"_gbk;
    for (std::size_t i = 1; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (kDigitValue[c] < 0) return "含有非十六进制"_gbk + ShownByte(c);
    }
    // The colon, the length, two address bytes, the type and the checksum.
    constexpr std::size_t kEmptyRecordChars = 11;
    if (text.size() < kEmptyRecordChars) {
      return "记录太短（至少应有 11 个字符，只有 "_gbk + Decimal(text.size()) + " 个）"_gbk;
    }
    const unsigned length = ByteAt(text, 0);
    const std::size_t expected = kEmptyRecordChars + 2 * length;
    if (text.size() < expected) {
      return "记录太短（应有 "_gbk + Decimal(expected) + " 个字符，只有 "_gbk + Decimal(text.size()) + " 个）"_gbk;
    }
    if (text.size() > expected) {
      return "长度字节与记录不符（应有 "_gbk + Decimal(expected) + " 个字符，实有 "_gbk + Decimal(text.size()) +
             " 个）"_gbk;
    }

    std::array<std::uint8_t, 4 + 255> bytes;
    unsigned sum = 0;
    for (std::size_t i = 0; i < 4 + length; ++i) {
      bytes[i] = ByteAt(text, i);
      sum += bytes[i];
    }
    const unsigned held = ByteAt(text, 4 + length);
    const unsigned should_be = (0x100 - (sum & 0xFF)) & 0xFF;
    if (held != should_be) return "校验和错误（记录中为 "_gbk + HexByte(held) + "，应为 "_gbk + HexByte(should_be) + "）"_gbk;

    const unsigned offset = (bytes[1] << 8) | bytes[2];
    const unsigned type = bytes[3];
    const std::uint8_t* data = bytes.data() + 4;
    switch (type) {
      case 0x00:
        return Data(offset, data, length, line);
      case 0x01:
        at_end = true;
        return {};
      case 0x02:
      case 0x04: {
        if (length != 2) return "类型 "_gbk + HexByte(type) + " 记录应有 2 个数据字节"_gbk;
        const std::uint64_t value = (data[0] << 8) | data[1];
        base_ = type == 0x02 ? value << 4 : value << 16;
        return {};
      }
      case 0x03:
      case 0x05:
        // A start address means nothing to a core that always starts at 0.
        return {};
      default:
        return "未知的记录类型 "_gbk + HexByte(type);
    }
  }

  ByteText Data(unsigned offset, const std::uint8_t* data, unsigned length, int line) {
    if (length == 0) return {};
    const std::uint64_t first = base_ + offset;
    if (first + length > kCodeSpace) return "地址超出 64 KB"_gbk;
    bool again = false;
    for (unsigned i = 0; i < length; ++i) {
      const std::size_t address = first + i;
      if (image_.written[address]) {
        again = true;
      } else {
        image_.written.set(address);
        ++image_.byte_count;
      }
      image_.bytes[address] = data[i];
    }
    image_.end_address = std::max<std::size_t>(image_.end_address, first + length);

    const auto start = static_cast<std::size_t>(first);
    if (again && !writer_) {
      // The first byte written twice: only now is it worth knowing which
      // line wrote each byte, from the records so far.
      writer_ = std::make_unique<std::array<int, kCodeSpace>>();
      writer_->fill(0);
      for (const Written& record : records_) std::fill_n(writer_->begin() + record.first, record.length, record.line);
      records_ = {};
    }
    if (writer_) {
      if (again) NoteOverlaps(line, start, length);
      std::fill_n(writer_->begin() + static_cast<std::ptrdiff_t>(start), length, line);
    } else {
      records_.push_back({line, static_cast<std::uint32_t>(start), length});
    }
    return {};
  }

  // One warning for each earlier line whose bytes the record on `line`
  // writes again, at the first address where it does, in address order.
  void NoteOverlaps(int line, std::size_t first, unsigned length) {
    struct Earlier {
      int line;
      std::size_t address;
    };
    std::array<Earlier, 255> found{};
    std::size_t count = 0;
    int previous = 0;
    for (std::size_t address = first; address < first + length; ++address) {
      const int writer = (*writer_)[address];
      if (writer != 0 && writer != previous) found[count++] = {writer, address};
      previous = writer;
    }
    // A line may come back after a gap or another line's bytes: keep its first address.
    const auto by_line = [](const Earlier& a, const Earlier& b) {
      return a.line != b.line ? a.line < b.line : a.address < b.address;
    };
    std::sort(found.begin(), found.begin() + count, by_line);
    const auto last = std::unique(found.begin(), found.begin() + count,
                                  [](const Earlier& a, const Earlier& b) { return a.line == b.line; });
    std::sort(found.begin(), last, [](const Earlier& a, const Earlier& b) { return a.address < b.address; });
    for (auto it = found.begin(); it != last; ++it) {
      ++overlaps_;
      if (warnings_.size() < kMaxHexWarnings) {
        warnings_.push_back("第 "_gbk + Decimal(static_cast<std::size_t>(line)) + " 行重写了第 "_gbk +
                            Decimal(static_cast<std::size_t>(it->line)) + " 行写过的字节（自地址 0x"_gbk +
                            HexByte(static_cast<unsigned>(it->address >> 8)) +
                            HexByte(static_cast<unsigned>(it->address)) + " 起），以第 "_gbk +
                            Decimal(static_cast<std::size_t>(line)) + " 行为准"_gbk);
      }
    }
  }

  // The index-th byte after the colon of a record known to be all hex.
  static unsigned ByteAt(std::string_view text, std::size_t index) {
    const std::size_t at = 1 + 2 * index;
    return static_cast<unsigned>(kDigitValue[static_cast<unsigned char>(text[at])] << 4 |
                                 kDigitValue[static_cast<unsigned char>(text[at + 1])]);
  }

  std::string_view file_;
  CodeImage& image_;
  std::uint64_t base_ = 0;

  // Where each data record wrote, kept only until a byte is written twice.
  struct Written {
    int line;
    std::uint32_t first;
    std::uint32_t length;
  };
  std::vector<Written> records_;
  // From the first byte written twice on: the line that last wrote each
  // address, 0 for none. A clean file, the usual kind, never needs it.
  std::unique_ptr<std::array<int, kCodeSpace>> writer_;
  std::vector<ByteText> warnings_;
  std::size_t overlaps_ = 0;
};

HexLoad Failure(int line, ByteText message) {
  HexLoad load;
  load.line = line;
  load.message = std::move(message);
  return load;
}

}  // namespace

HexLoad ReadIntelHex(std::string_view file) {
  if (file.size() > kMaxHexFileBytes) return Failure(0, "文件超过 1 MB"_gbk);

  // Windows editors may put a byte order mark before the first record.
  const std::size_t start = file.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t first_binary = std::string_view::npos;
  bool has_text = false;
  for (std::size_t i = start; i < file.size(); ++i) {
    const auto c = static_cast<unsigned char>(file[i]);
    if (IsBinary(c)) {
      first_binary = i;
      break;
    }
    if (!IsBlank(c) && !IsLineEnd(c)) has_text = true;
  }
  if (first_binary == std::string_view::npos && !has_text) return Failure(0, "文件为空"_gbk);

  auto image = std::make_unique<CodeImage>();
  Reader reader(file, *image);
  Outcome outcome = reader.Read(start);
  if (outcome.ok) {
    HexLoad load;
    load.ok = true;
    load.image = std::move(image);
    load.warnings = reader.TakeWarnings();
    return load;
  }
  // Binary bytes where the reading stopped are why it stopped: a program
  // image or some other file was opened by mistake, and its first "line" is
  // no more the fault than the rest of it. After the end record they would
  // not have mattered.
  if (first_binary < outcome.read_up_to) return Failure(0, "文件不是 Intel HEX 文本（含有二进制数据）"_gbk);
  return Failure(outcome.line, std::move(outcome.message));
}

}  // namespace mcs51
