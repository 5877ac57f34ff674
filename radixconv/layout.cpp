#include "radixconv/layout.h"

#include <string>

#include "radixconv/fields.h"
#include "radixconv/names.h"

namespace radixconv {

// Each row gives a control's kind, name, place and size, text, font (face,
// character height, bold) and colours, then what its kind needs. A row
// leaves out every setting that keeps the toolkit's default.
tk::WindowLayout ConverterLayout() {
  using enum tk::Kind;
  const Names& names = ControlNames();
  tk::WindowLayout layout{.caption = "进制转换"_gbk, .outerWidth = 223, .outerHeight = 163};
  layout.controls = {
      {.kind = EditBox, .name = names.decimalField, .x = 48, .y = 8, .width = 128, .height = 33, .text = "10",
       .font = {"宋体"_gbk, 29, false}, .textColor = tk::kBlack, .backColor = tk::kWhite,
       .alignment = tk::Alignment::Centre, .inputMode = tk::InputMode::Integer},
      {.kind = EditBox, .name = names.hexField, .x = 48, .y = 53, .width = 128, .height = 33, .text = "16",
       .font = {"宋体"_gbk, 29, false}, .textColor = tk::kBlack, .backColor = tk::kWhite,
       .alignment = tk::Alignment::Centre, .inputMode = tk::InputMode::Normal},
      {.kind = EditBox, .name = names.binaryField, .x = 48, .y = 96, .width = 128, .height = 33, .text = "10101010",
       .font = {"宋体"_gbk, 29, false}, .textColor = tk::kBlack, .backColor = tk::kWhite,
       .alignment = tk::Alignment::Centre, .inputMode = tk::InputMode::IntegerText},
      {.kind = Label, .name = names.decimalLabel, .x = 19, .y = 14, .width = 26, .height = 24, .text = "十:"_gbk,
       .font = {"宋体"_gbk, 19, false}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = Label, .name = names.hexLabel, .x = 0, .y = 58, .width = 48, .height = 24, .text = "十六:"_gbk,
       .font = {"宋体"_gbk, 19, false}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = Label, .name = names.binaryLabel, .x = 19, .y = 102, .width = 26, .height = 24, .text = "二:"_gbk,
       .font = {"宋体"_gbk, 19, false}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
  };
  // Lamp k and label k (k = 1 for D0 … 8 for D7) sit one 16 px step below
  // lamp and label k − 1. A lamp shows only its outline until the first
  // conversion.
  for (int k = 1; k <= kBitLampCount; ++k) {
    const auto index = static_cast<std::size_t>(k - 1);
    layout.controls.push_back(
        {.kind = ShapeBox, .name = names.bitLamps[index], .x = 184, .y = 8 + 16 * (k - 1), .width = 8, .height = 8,
         .shape = tk::ShapeKind::Rectangle, .fill = tk::kDefaultColor});
  }
  for (int k = 1; k <= kBitLampCount; ++k) {
    const auto index = static_cast<std::size_t>(k - 1);
    layout.controls.push_back(
        {.kind = Label, .name = names.bitLabels[index], .x = 197, .y = 6 + 16 * (k - 1), .width = 14, .height = 12,
         .text = "D" + std::to_string(k - 1), .font = {"宋体"_gbk, 12, true}, .textColor = tk::kBlue,
         .backColor = tk::kDefaultColor});
  }
  return layout;
}

}  // namespace radixconv
