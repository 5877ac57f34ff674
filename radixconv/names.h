#pragma once
// The names the converter window gives its controls and the prompts it puts
// in its caption. They are GBK texts made at run time, so the whole table is
// converted once, on first use; the layout, the handlers and the tests all
// read them from here.

#include <array>

#include "radixconv/fields.h"
#include "radixcore/bytetext.h"

namespace radixconv {

struct Names {
  ByteText decimalField;  // 输入10
  ByteText hexField;      // 输入16
  ByteText binaryField;   // 输入2
  ByteText decimalLabel;  // 标签9: "十:"
  ByteText hexLabel;      // 标签10: "十六:"
  ByteText binaryLabel;   // 标签11: "二:"
  // The bit lamp 外形框k and the label 标签k beside it at index k − 1, for
  // k from 1 (D0) to 8 (D7).
  std::array<ByteText, kBitLampCount> bitLamps;
  std::array<ByteText, kBitLampCount> bitLabels;
  // The captions that tell the user which base the focused field expects.
  ByteText decimalPrompt;  // 请输入十进制数
  ByteText hexPrompt;      // 请输入十六进制数
  ByteText binaryPrompt;   // 请输入二进制数
};

const Names& ControlNames();

}  // namespace radixconv
