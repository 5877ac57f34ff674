#pragma once
// What the terminal box shows of the bytes received: text as it reads, a
// line break for CR, LF or CR LF, and every other byte that does not print
// as its two hex digits in angle brackets, "<1B>", so that no byte a
// program (or a wrong baud rate) sends can disturb the box.

#include <cstddef>
#include <string_view>

#include "radixcore/bytetext.h"

namespace board51 {

class TerminalText {
 public:
  static constexpr std::size_t kLineBytes = 1000;

  // The box keeps at most this many lines; older ones scroll away.
  explicit TerminalText(std::size_t maxLines = 500) : maxLines_(maxLines) {}

  // Takes the bytes received and says how the box changes: the text to
  // append, or, once old lines had to go, the whole text to show instead.
  struct Update {
    bool replace = false;
    ByteText text;  // GBK, lines broken by "\r\n"
  };
  Update Feed(std::string_view bytes);

  const ByteText& shown() const { return shown_; }
  void Clear();

 private:
  void Put(ByteText& out, unsigned char byte);
  void PutByte(ByteText& out, unsigned char byte);

  std::size_t maxLines_;
  ByteText shown_;
  std::size_t lines_ = 1;
  std::size_t column_ = 0; // bytes on the last line: a line with no end is broken at kLineBytes
  bool afterCr_ = false;   // an LF right after a CR is the same break
  int lead_ = -1;          // the first byte of a two-byte GBK character, waiting
};

}  // namespace board51
