#include "toolkit/text_edge.h"

#include <cstdio>

#include "radixcore/gbk.h"

namespace tk::detail {
namespace {

// The length of the UTF-8 sequence a lead byte starts; a stray continuation
// byte counts as one, as a decoder would replace it.
int SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string ToNativeText(const ByteText& text, bool multiLine) {
  const std::string utf8 = Utf8FromGbk(text);
  if (utf8.find_first_of("\r\n") == std::string::npos) return utf8;
  std::string native;
  native.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const char byte = utf8[at];
    if (byte != '\r' && byte != '\n') {
      native += byte;
    } else if (multiLine && !(byte == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n')) {
      // "\r\n", a lone "\r" and a lone "\n" are one break each.
      native += '\n';
    }
  }
  return native;
}

ByteText FromNativeText(const std::string& native, bool multiLine) {
  ByteText text = GbkFromUtf8(native);
  if (!multiLine || text.find('\n') == ByteText::npos) return text;
  ByteText withCrLf;
  withCrLf.reserve(text.size() + text.size() / 16);
  for (char byte : text) {
    if (byte == '\n') withCrLf += '\r';
    withCrLf += byte;
  }
  return withCrLf;
}

int UnitPositionAtByte(const std::string& native, int byteOffset, bool multiLine, Rounding rounding) {
  // The GBK form has exactly one character per code point (a character GBK
  // cannot hold becomes a one-byte "?"), so both texts can be walked side by
  // side; the width of each character is read off its GBK lead byte.
  const ByteText gbk = GbkFromUtf8(native);
  std::size_t at = 0;
  std::size_t gbkAt = 0;
  int units = 0;
  int bytes = 0;
  while (at < native.size() && bytes < byteOffset) {
    const int length = SequenceLength(static_cast<unsigned char>(native[at]));
    const int characterUnits = length == 4 ? 2 : 1;
    const auto lead = gbkAt < gbk.size() ? static_cast<unsigned char>(gbk[gbkAt]) : 0;
    const int gbkBytes = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    const int width = native[at] == '\n' && multiLine ? 2 : gbkBytes;
    if (bytes + width > byteOffset) return rounding == Rounding::Up ? units + characterUnits : units;
    bytes += width;
    gbkAt += static_cast<std::size_t>(gbkBytes);
    units += characterUnits;
    at += static_cast<std::size_t>(length);
  }
  return units;
}

int UnitLength(const std::string& native) {
  int units = 0;
  for (std::size_t at = 0; at < native.size();) {
    const int length = SequenceLength(static_cast<unsigned char>(native[at]));
    units += length == 4 ? 2 : 1;
    at += static_cast<std::size_t>(length);
  }
  return units;
}

std::string DescribeFill(Color fill) {
  if (fill == kRed) return "红";
  if (fill == kBlack) return "黑";
  if (fill == kDefaultColor) return "无";
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(fill));
  return hex;
}

}  // namespace tk::detail
