#pragma once
// Numbers into ASCII text with printf's formats, for the board's views, its
// status line and the logic view's readings; the Chinese around them is
// joined as GBK. Longer text is cut at 159 bytes, which none of those reach.

#include <cstdio>

#include "radixcore/bytetext.h"

namespace board51 {

template <typename... Values>
ByteText Format(const char* format, Values... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace board51
