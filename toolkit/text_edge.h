#pragma once
// Where the programs' GBK byte text meets the UTF-8 text of the native
// controls, and where positions counted in GBK bytes (what the programs use)
// meet positions counted in UTF-16 units (what the native controls use).

#include <string>

#include "radixcore/bytetext.h"
#include "toolkit/color.h"

namespace tk::detail {

// The programs see a line break as "\r\n", two bytes; native multi-line
// boxes hold one "\n". A single-line box holds no line break at all: those a
// written text brings are dropped, the text around them kept.
std::string ToNativeText(const ByteText& text, bool multiLine);
ByteText FromNativeText(const std::string& native, bool multiLine);

enum class Rounding { Down, Up };

// The UTF-16 position in native text at GBK byte offset byteOffset. An offset
// inside a two-byte character rounds down to its start or up past its end;
// offsets beyond the text give its length. Linear in the text.
int UnitPositionAtByte(const std::string& native, int byteOffset, bool multiLine, Rounding rounding);
int UnitLength(const std::string& native);

// What a screen reader says for a lamp's fill, in UTF-8: the two colours the
// programs light and unlight lamps with by name, "no fill" as such, any
// other colour as its six hex digits.
std::string DescribeFill(Color fill);

}  // namespace tk::detail
