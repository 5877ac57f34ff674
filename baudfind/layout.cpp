#include "baudfind/layout.h"

#include "baudfind/names.h"

namespace baudfind {

// Each row gives a control's kind, name, place and size, text, font ({} is
// the default GUI font) and colours, then what its kind needs. A row leaves
// out every setting that keeps the toolkit's default.
tk::WindowLayout BaudFindLayout() {
  using enum tk::Kind;
  const Names& names = ControlNames();
  tk::WindowLayout layout{.caption = "寻找波特率"_gbk, .outerWidth = 479, .outerHeight = 258};
  layout.controls = {
      {.kind = EditBox, .name = names.crystalBox, .x = 64, .y = 8, .width = 72, .height = 24, .text = "12000000",
       .font = {}, .textColor = tk::kBlack, .backColor = tk::kWhite, .alignment = tk::Alignment::Centre,
       .label = names.crystalLabel},
      {.kind = Label, .name = names.crystalLabel, .x = 8, .y = 8, .width = 64, .height = 24, .text = "晶振频率："_gbk,
       .font = {}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = CheckBox, .name = names.doublingBox, .x = 208, .y = 8, .width = 80, .height = 24,
       .text = "波特率倍增"_gbk, .font = {}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = Button, .name = names.listButton, .x = 352, .y = 8, .width = 104, .height = 24,
       .text = "开始列出波特率"_gbk, .font = {}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = EditBox, .name = names.outputBox, .x = 0, .y = 35, .width = 472, .height = 197, .text = "",
       .font = {}, .textColor = tk::kBlack, .backColor = tk::kWhite, .multiLine = true,
       .alignment = tk::Alignment::Left},
  };
  return layout;
}

}  // namespace baudfind
