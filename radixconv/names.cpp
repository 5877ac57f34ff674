/*
 * Builds the control names and caption prompts once, in a function-local static, and returns a
 * reference to that one table; the numbered lamp and label names come from one helper that appends
 * 1 to 8 to a stem.
 */
#include "radixconv/names.h"

#include <string>

namespace radixconv {

namespace {

// Names 1 to 8 of a numbered family of controls, index 0 holding number 1.
std::array<ByteText, kBitLampCount> NumberedNames(const ByteText& stem) {
  std::array<ByteText, kBitLampCount> names;
  for (int number = 1; number <= kBitLampCount; ++number) {
    // Index 0 holds the stem followed by "1", index 7 the stem followed by "8".
    names[static_cast<std::size_t>(number - 1)] = stem + std::to_string(number);
  }
  return names;
}

}  // namespace

const Names& ControlNames() {
  static const Names names{
      .decimalField = "输入10"_gbk,
      .hexField = "输入16"_gbk,
      .binaryField = "输入2"_gbk,
      .decimalLabel = "标签9"_gbk,
      .hexLabel = "标签10"_gbk,
      .binaryLabel = "标签11"_gbk,
      .bitLamps = NumberedNames("外形框"_gbk),
      .bitLabels = NumberedNames("标签"_gbk),
      .decimalPrompt = "请输入十进制数"_gbk,
      .hexPrompt = "请输入十六进制数"_gbk,
      .binaryPrompt = "请输入二进制数"_gbk,
  };
  return names;
}

}  // namespace radixconv
