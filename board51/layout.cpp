#include "board51/layout.h"

#include "board51/examples.h"
#include "board51/names.h"
#include "seg7demo/decoding.h"
#include "seg7demo/lamps.h"

namespace board51 {

// Each row gives a control's kind, name, place and size, text, font and
// colours, then what its kind needs; a row leaves out every setting that
// keeps the toolkit's default. The display is the display demo's own, its
// lamps and labels moved to the board's left side.
namespace {

// Where the display demo's LED1 lamps land on the board.
constexpr int kDisplayDx = -256;
constexpr int kDisplayDy = 40;

const tk::Font kDigitCaption{"宋体"_gbk, 16, true};

}  // namespace

tk::WindowLayout BoardWindowLayout() {
  using enum tk::Kind;
  const Names& names = ControlNames();
  tk::WindowLayout layout{.caption = "单片机实验板"_gbk, .outerWidth = 800, .outerHeight = 548};
  auto& c = layout.controls;
  // The first row: the program and the board's settings. The first
  // control gets the focus, so that keys 1-4 press the board's keys at once.
  c.push_back({.kind = Button, .name = names.loadButton, .x = 8, .y = 8, .width = 84, .height = 26,
               .text = "载入程序…"_gbk});
  c.push_back({.kind = Button, .name = names.runButton, .x = 98, .y = 8, .width = 52, .height = 26, .text = "运行"_gbk});
  c.push_back({.kind = Button, .name = names.pauseButton, .x = 154, .y = 8, .width = 52, .height = 26,
               .text = "暂停"_gbk});
  c.push_back({.kind = Button, .name = names.stepButton, .x = 210, .y = 8, .width = 52, .height = 26, .text = "单步"_gbk});
  c.push_back({.kind = Button, .name = names.resetButton, .x = 266, .y = 8, .width = 52, .height = 26,
               .text = "复位"_gbk});
  c.push_back({.kind = Label, .name = names.crystalLabel, .x = 330, .y = 14, .width = 60, .height = 16,
               .text = "晶振(Hz)"_gbk});
  c.push_back({.kind = EditBox, .name = names.crystal, .x = 390, .y = 9, .width = 80, .height = 24, .text = "11059200",
               .backColor = tk::kWhite, .inputMode = tk::InputMode::IntegerText});
  c.push_back({.kind = Label, .name = names.baudLabel, .x = 480, .y = 14, .width = 42, .height = 16,
               .text = "波特率"_gbk});
  c.push_back({.kind = EditBox, .name = names.baud, .x = 522, .y = 9, .width = 60, .height = 24, .text = "9600",
               .backColor = tk::kWhite, .inputMode = tk::InputMode::IntegerText});
  c.push_back({.kind = CheckBox, .name = names.fullSpeed, .x = 594, .y = 8, .width = 80, .height = 26,
               .text = "全速运行"_gbk});
  c.push_back({.kind = CheckBox, .name = names.otherWiring, .x = 680, .y = 8, .width = 108, .height = 26,
               .text = "另一种接法"_gbk});

  // The display, as on the display demo's board.
  for (int n = 1; n <= kDigits; ++n) seg7demo::AddDigitLamps(c, n, kDisplayDx, kDisplayDy);
  for (int n = 0; n < kDigits; ++n) {
    c.push_back({.kind = Label, .name = names.digitLabels[static_cast<std::size_t>(n)], .x = 269 + kDisplayDx + 48 * n,
                 .y = 85 + kDisplayDy, .width = 36, .height = 16, .text = "LED" + std::to_string(n + 1),
                 .font = kDigitCaption, .textColor = tk::kBlue});
  }

  // The LEDs on P1, P1.0 at the left.
  c.push_back({.kind = Label, .name = names.ledLabel, .x = 8, .y = 150, .width = 200, .height = 16,
               .text = "P1 发光二极管（低电平亮）"_gbk});
  for (int led = 0; led < kLeds; ++led) {
    const auto at = static_cast<std::size_t>(led);
    c.push_back({.kind = ShapeBox, .name = names.leds[at], .x = 14 + 28 * led, .y = 168, .width = 16, .height = 16,
                 .shape = tk::ShapeKind::Circle, .fill = seg7demo::kLampUnlit});
    c.push_back({.kind = Label, .name = names.ledBitLabels[at], .x = 8 + 28 * led, .y = 186, .width = 28,
                 .height = 14, .text = "P1." + std::to_string(led)});
  }

  // The keys on P3.2-P3.5, held down by the mouse, a finger or keys 1-4.
  static const char* const kKeyCaptions[kKeys] = {"K1 P3.2", "K2 P3.3", "K3 P3.4", "K4 P3.5"};
  for (int key = 0; key < kKeys; ++key) {
    c.push_back({.kind = Button, .name = names.keys[static_cast<std::size_t>(key)], .x = 8 + 56 * key, .y = 208,
                 .width = 52, .height = 30, .text = kKeyCaptions[key]});
  }

  // The terminal on the serial port.
  c.push_back({.kind = Label, .name = names.terminalLabel, .x = 8, .y = 248, .width = 250, .height = 16,
               .text = "串口终端（8 位数据，无校验，1 位停止）"_gbk});
  c.push_back({.kind = Button, .name = names.clearButton, .x = 282, .y = 244, .width = 52, .height = 22,
               .text = "清屏"_gbk});
  c.push_back({.kind = EditBox, .name = names.terminal, .x = 8, .y = 268, .width = 326, .height = 180,
               .font = {"宋体"_gbk, 14, false}, .backColor = tk::kWhite, .multiLine = true, .readOnly = true});
  c.push_back({.kind = EditBox, .name = names.sendLine, .x = 8, .y = 454, .width = 266, .height = 24,
               .backColor = tk::kWhite});
  c.push_back({.kind = Button, .name = names.sendButton, .x = 282, .y = 454, .width = 52, .height = 24,
               .text = "发送"_gbk});

  // The examples, one click each, and the source of the one chosen.
  c.push_back({.kind = Label, .name = names.examplesLabel, .x = 346, .y = 44, .width = 120, .height = 16,
               .text = "例程（点击即运行）"_gbk});
  for (int example = 0; example < kExampleCount; ++example) {
    const auto at = static_cast<std::size_t>(example);
    c.push_back({.kind = Button, .name = names.examples[at], .x = 346, .y = 64 + 32 * example, .width = 120,
                 .height = 28, .text = Examples().at(at).caption});
  }
  c.push_back({.kind = EditBox, .name = names.source, .x = 474, .y = 44, .width = 312, .height = 434,
               .font = {"宋体"_gbk, 12, false}, .backColor = tk::kWhite, .multiLine = true, .readOnly = true});

  // The state, read-only.
  c.push_back({.kind = EditBox, .name = names.status, .x = 8, .y = 488, .width = 778, .height = 24,
               .backColor = tk::kWhite, .readOnly = true});
  c.push_back({.kind = FrameTimer, .name = names.frames});
  return layout;
}

}  // namespace board51
