/*
 * Builds the display window as one layout value. It holds the two port fields with their labels,
 * the two scan buttons, the speed slider, two stopped timers, the digit captions and the schematic
 * picture. The 32 lamps are appended after these, digit by digit.
 */
#include "seg7demo/layout.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "seg7demo/decoding.h"
#include "seg7demo/lamps.h"
#include "seg7demo/names.h"
#include "seg7demo/schematic.h"

namespace seg7demo {

// Each row gives a control's kind, name, place and size, text, font (face,
// character height, bold) and colours, then what its kind needs. A row
// leaves out every setting that keeps the toolkit's default.
tk::WindowLayout DisplayWindowLayout() {
  using enum tk::Kind;
  const Names& names = ControlNames();
  // The outer height 350 equals kTallWindowHeight, one of the two heights ToggleWindowHeight
  // switches between.
  tk::WindowLayout layout{.caption = "Velbrisk-数码管显示驱动演示"_gbk, .outerWidth = 500, .outerHeight = 350};
  // Both port fields start at FF, with every P0 and P2 bit high. Since both ports are active low,
  // no segment is driven and no digit is powered, which matches the unlit lamps. Period 0 leaves
  // each timer stopped, which is how the scan code tells that a timer is not running. The LED
  // captions sit 48 px apart starting at x 269, the A lamps' left edge, and at y 85, just under
  // the D lamps that end at y 83.
  layout.controls = {
      {.kind = EditBox, .name = names.segmentCode, .x = 56, .y = 8, .width = 64, .height = 32, .text = "FF",
       .font = {"宋体"_gbk, 29, true}, .textColor = tk::kBlack, .backColor = tk::kWhite,
       .alignment = tk::Alignment::Centre},
      {.kind = Label, .name = names.p0Label, .x = 8, .y = 13, .width = 48, .height = 24, .text = "P0=",
       .font = {"宋体"_gbk, 29, true}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = Label, .name = names.p2Label, .x = 8, .y = 53, .width = 48, .height = 24, .text = "P2=",
       .font = {"宋体"_gbk, 29, true}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = EditBox, .name = names.selectCode, .x = 56, .y = 48, .width = 64, .height = 32, .text = "FF",
       .font = {"宋体"_gbk, 29, true}, .textColor = tk::kBlack, .backColor = tk::kWhite,
       .alignment = tk::Alignment::Centre},
      {.kind = Button, .name = names.singleScanButton, .x = 128, .y = 8, .width = 96, .height = 32,
       .text = "单字扫描"_gbk, .font = {}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = Button, .name = names.dynamicScanButton, .x = 128, .y = 48, .width = 96, .height = 32,
       .text = "动态扫描"_gbk, .font = {}, .textColor = tk::kBlack, .backColor = tk::kDefaultColor},
      {.kind = Slider, .name = names.speedSlider, .x = 0, .y = 88, .width = 232, .height = 32,
       .minimum = 1, .maximum = 100, .position = 50, .tickInterval = 10, .pageStep = 5, .lineStep = 1},
      {.kind = Timer, .name = names.singleScanTimer, .x = 312, .y = 8, .width = 26, .height = 26, .period = 0},
      {.kind = Timer, .name = names.dynamicScanTimer, .x = 344, .y = 8, .width = 26, .height = 26, .period = 0},
      {.kind = Label, .name = names.digitLabels[0], .x = 269, .y = 85, .width = 36, .height = 16, .text = "LED1",
       .font = {"宋体"_gbk, 16, true}, .textColor = tk::kBlue, .backColor = tk::kDefaultColor},
      {.kind = Label, .name = names.digitLabels[1], .x = 317, .y = 85, .width = 36, .height = 16, .text = "LED2",
       .font = {"宋体"_gbk, 16, true}, .textColor = tk::kBlue, .backColor = tk::kDefaultColor},
      {.kind = Label, .name = names.digitLabels[2], .x = 365, .y = 85, .width = 36, .height = 16, .text = "LED3",
       .font = {"宋体"_gbk, 16, true}, .textColor = tk::kBlue, .backColor = tk::kDefaultColor},
      {.kind = Label, .name = names.digitLabels[3], .x = 413, .y = 85, .width = 36, .height = 16, .text = "LED4",
       .font = {"宋体"_gbk, 16, true}, .textColor = tk::kBlue, .backColor = tk::kDefaultColor},
      {.kind = PictureBox, .name = names.schematic, .x = 0, .y = 128, .width = 495, .height = 195,
       .picture = std::make_shared<const tk::Picture>(Schematic())},
  };
  // The lamps come after every other control and are added with no offset, so they take the places
  // the lamps header gives for this window.
  for (int n = 1; n <= kDigitCount; ++n) AddDigitLamps(layout.controls, n, 0, 0);
  return layout;
}

}  // namespace seg7demo
