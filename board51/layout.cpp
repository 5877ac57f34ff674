#include "board51/layout.h"

#include <map>
#include <string>

#include "board51/examples.h"
#include "board51/names.h"
#include "board51/views.h"
#include "seg7demo/decoding.h"
#include "seg7demo/lamps.h"

namespace board51 {

// Each row gives a control's kind, name, place and size, text, font and
// colours, then what its kind needs; a row leaves out every setting that
// keeps the toolkit's default. The display is the display demo's own, its
// lamps and labels moved to the board's left side.
//
// Two arrangements: the desktop's, the board on the left and the views in
// pages on the right; and a phone's held upright, 360 px wide, everything
// one under another.
namespace {

// Where the display demo's LED1 lamps land on the board.
constexpr int kDisplayDx = -256;
constexpr int kDisplayDy = 72;
// The same on a phone.
constexpr int kNarrowDisplayDx = -256 + 70;
constexpr int kNarrowDisplayDy = 245;

// The pages' area, and where the narrow arrangement puts it.
constexpr int kPageX = 346;
constexpr int kPageY = 104;
constexpr int kNarrowPageX = 8;
constexpr int kNarrowPageY = 676;

const tk::Font kDigitCaption{"宋体"_gbk, 16, true};
const tk::Font kViewFont{"宋体"_gbk, 12, false};

// A memory view: the row's address, then 16 bytes, each 18 px wide, which
// a byte's two digits fill; the scroll bar and the border beside them.
tk::Control MemoryGrid(const ByteText& name, int addressWidth, int rows, int height) {
  tk::Control grid{.kind = tk::Kind::Grid, .name = name, .x = 0, .y = 0,
                   .width = 2 + addressWidth + 16 * 18 + tk::kGridScrollBarWidth, .height = height, .font = kViewFont};
  grid.columns.push_back({.caption = "地址"_gbk, .width = addressWidth, .rowHeader = true});
  for (int column = 0; column < 16; ++column) {
    grid.columns.push_back({.caption = {"0123456789ABCDEF"[column]}, .width = 18, .alignment = tk::Alignment::Centre,
                            .editable = true});
  }
  grid.rows = rows;
  return grid;
}

tk::Control& On(tk::Control& control, const ByteText& tabBar, int page) {
  control.tabBar = tabBar;
  control.page = page;
  return control;
}

}  // namespace

tk::WindowLayout BoardWindowLayout() {
  using enum tk::Kind;
  const Names& names = ControlNames();
  tk::WindowLayout layout{.caption = "单片机实验板"_gbk, .outerWidth = 836, .outerHeight = 604};
  // The loaded program and the terminal's text are the learner's work: Esc
  // must not throw them away.
  layout.escCloses = false;
  layout.narrowWidth = 360;
  layout.narrowHeight = 1460;
  auto& c = layout.controls;
  // The narrow place of each control, by name.
  std::map<ByteText, tk::Rect> narrow;
  const auto place = [&narrow](const ByteText& name, int x, int y, int width, int height) {
    narrow[name] = {x, y, width, height};
  };

  // The first row: the program and the board's settings. The first
  // control gets the focus, so that keys 1-4 press the board's keys at once.
  c.push_back({.kind = Button, .name = names.loadButton, .x = 8, .y = 8, .width = 84, .height = 26,
               .text = "载入程序…"_gbk});
  c.push_back({.kind = Button, .name = names.reloadButton, .x = 96, .y = 8, .width = 72, .height = 26,
               .text = "重新载入"_gbk});
  c.push_back({.kind = Label, .name = names.crystalLabel, .x = 178, .y = 14, .width = 56, .height = 16,
               .text = "晶振(Hz)"_gbk});
  c.push_back({.kind = EditBox, .name = names.crystal, .x = 234, .y = 9, .width = 76, .height = 24, .text = "11059200",
               .backColor = tk::kWhite, .inputMode = tk::InputMode::IntegerText});
  c.push_back({.kind = Label, .name = names.baudLabel, .x = 318, .y = 14, .width = 42, .height = 16,
               .text = "波特率"_gbk});
  c.push_back({.kind = EditBox, .name = names.baud, .x = 360, .y = 9, .width = 56, .height = 24, .text = "9600",
               .backColor = tk::kWhite, .inputMode = tk::InputMode::IntegerText});
  c.push_back({.kind = CheckBox, .name = names.chip8052, .x = 426, .y = 8, .width = 60, .height = 26, .text = "8052"});
  c.push_back({.kind = CheckBox, .name = names.fullSpeed, .x = 494, .y = 8, .width = 80, .height = 26,
               .text = "全速运行"_gbk});
  c.push_back({.kind = CheckBox, .name = names.otherWiring, .x = 580, .y = 8, .width = 100, .height = 26,
               .text = "另一种接法"_gbk});
  place(names.loadButton, 8, 8, 84, 28);
  place(names.reloadButton, 96, 8, 72, 28);
  place(names.crystalLabel, 8, 110, 56, 16);
  place(names.crystal, 64, 106, 80, 26);
  place(names.baudLabel, 152, 110, 42, 16);
  place(names.baud, 194, 106, 60, 26);
  place(names.chip8052, 262, 104, 64, 28);
  place(names.fullSpeed, 8, 136, 84, 28);
  place(names.otherWiring, 100, 136, 104, 28);

  // The second row: running, the debugger's steps, going back.
  struct RowButton {
    const ByteText& name;
    const char* text;
    int x, width;
    int narrowX, narrowY, narrowWidth;
  };
  const RowButton buttons[] = {
      {names.runButton, "运行", 8, 52, 172, 8, 52},           {names.pauseButton, "暂停", 64, 52, 228, 8, 52},
      {names.resetButton, "复位", 120, 52, 284, 8, 56},       {names.stepButton, "单步", 184, 52, 8, 40, 52},
      {names.stepOverButton, "跳过", 240, 52, 64, 40, 52},    {names.stepOutButton, "跳出", 296, 52, 120, 40, 52},
      {names.runToButton, "运行到光标", 352, 84, 176, 40, 88}, {names.breakpointButton, "断点", 440, 52, 268, 40, 52},
      {names.stepBackButton, "后退一步", 504, 72, 8, 72, 76},  {names.runBackButton, "反向运行", 580, 72, 88, 72, 76},
  };
  for (const RowButton& button : buttons) {
    c.push_back({.kind = Button, .name = button.name, .x = button.x, .y = 40, .width = button.width, .height = 26,
                 .text = operator""_gbk(button.text, std::char_traits<char>::length(button.text))});
    place(button.name, button.narrowX, button.narrowY, button.narrowWidth, 28);
  }
  c.push_back({.kind = Slider, .name = names.timeSlider, .x = 658, .y = 40, .width = 170, .height = 26,
               .maximum = 0, .pageStep = 10, .lineStep = 1});
  place(names.timeSlider, 170, 72, 176, 28);

  // The display, as on the display demo's board.
  for (int n = 1; n <= kDigits; ++n) {
    std::vector<tk::Control> wide, other;
    seg7demo::AddDigitLamps(wide, n, kDisplayDx, kDisplayDy);
    seg7demo::AddDigitLamps(other, n, kNarrowDisplayDx, kNarrowDisplayDy);
    for (std::size_t at = 0; at < wide.size(); ++at) {
      place(wide[at].name, other[at].x, other[at].y, other[at].width, other[at].height);
      c.push_back(wide[at]);
    }
  }
  for (int n = 0; n < kDigits; ++n) {
    c.push_back({.kind = Label, .name = names.digitLabels[static_cast<std::size_t>(n)], .x = 269 + kDisplayDx + 48 * n,
                 .y = 85 + kDisplayDy, .width = 36, .height = 16, .text = "LED" + std::to_string(n + 1),
                 .font = kDigitCaption, .textColor = tk::kBlue});
    place(c.back().name, 269 + kNarrowDisplayDx + 48 * n, 85 + kNarrowDisplayDy, 36, 16);
  }

  // The LEDs on P1, P1.0 at the left.
  c.push_back({.kind = Label, .name = names.ledLabel, .x = 8, .y = 182, .width = 200, .height = 16,
               .text = "P1 发光二极管（低电平亮）"_gbk});
  place(names.ledLabel, 8, 352, 200, 16);
  for (int led = 0; led < kLeds; ++led) {
    const auto at = static_cast<std::size_t>(led);
    c.push_back({.kind = ShapeBox, .name = names.leds[at], .x = 14 + 28 * led, .y = 200, .width = 16, .height = 16,
                 .shape = tk::ShapeKind::Circle, .fill = seg7demo::kLampUnlit});
    place(names.leds[at], 14 + 28 * led, 370, 16, 16);
    c.push_back({.kind = Label, .name = names.ledBitLabels[at], .x = 8 + 28 * led, .y = 218, .width = 28,
                 .height = 14, .text = "P1." + std::to_string(led)});
    place(names.ledBitLabels[at], 8 + 28 * led, 388, 28, 14);
  }

  // The keys on P3.2-P3.5, held down by the mouse, a finger or keys 1-4.
  static const char* const kKeyCaptions[kKeys] = {"K1 P3.2", "K2 P3.3", "K3 P3.4", "K4 P3.5"};
  for (int key = 0; key < kKeys; ++key) {
    c.push_back({.kind = Button, .name = names.keys[static_cast<std::size_t>(key)], .x = 8 + 56 * key, .y = 240,
                 .width = 52, .height = 30, .text = kKeyCaptions[key]});
    place(c.back().name, 8 + 84 * key, 408, 72, 34);
  }

  // The terminal on the serial port.
  c.push_back({.kind = Label, .name = names.terminalLabel, .x = 8, .y = 280, .width = 250, .height = 16,
               .text = "串口终端（8 位数据，无校验，1 位停止）"_gbk});
  place(names.terminalLabel, 8, 452, 250, 16);
  c.push_back({.kind = Button, .name = names.clearButton, .x = 282, .y = 276, .width = 52, .height = 22,
               .text = "清屏"_gbk});
  place(names.clearButton, 282, 446, 64, 28);
  c.push_back({.kind = EditBox, .name = names.terminal, .x = 8, .y = 300, .width = 326, .height = 154,
               .font = {"宋体"_gbk, 14, false}, .backColor = tk::kWhite, .multiLine = true, .readOnly = true});
  place(names.terminal, 8, 478, 338, 120);
  c.push_back({.kind = EditBox, .name = names.sendLine, .x = 8, .y = 460, .width = 266, .height = 24,
               .backColor = tk::kWhite});
  place(names.sendLine, 8, 604, 270, 28);
  c.push_back({.kind = Button, .name = names.sendButton, .x = 282, .y = 460, .width = 52, .height = 24,
               .text = "发送"_gbk});
  place(names.sendButton, 286, 604, 60, 28);

  // The state and what the board has to say, read-only.
  c.push_back({.kind = EditBox, .name = names.status, .x = 8, .y = 492, .width = 820, .height = 24,
               .backColor = tk::kWhite, .readOnly = true});
  place(names.status, 8, 168, 338, 24);
  c.push_back({.kind = EditBox, .name = names.message, .x = 8, .y = 520, .width = 820, .height = 52,
               .backColor = tk::kWhite, .multiLine = true, .readOnly = true});
  place(names.message, 8, 196, 338, 52);

  // The pages of views, on the right.
  c.push_back({.kind = TabBar, .name = names.pages, .x = kPageX, .y = 76, .width = 482, .height = 24});
  c.back().pages = {"例程"_gbk, "编辑"_gbk, "调试"_gbk, "内存"_gbk, "SFR", "外部RAM"_gbk, "设置"_gbk};
  place(names.pages, kNarrowPageX, kNarrowPageY - 34, 338, 26);
  // Controls on a page: their place on the desktop's page area and on a
  // phone's, each relative to the area's corner.
  const auto onPage = [&](tk::Control control, int page, int narrowX, int narrowY, int narrowWidth, int narrowHeight) {
    control.x += kPageX;
    control.y += kPageY;
    On(control, names.pages, page);
    place(control.name, kNarrowPageX + narrowX, kNarrowPageY + narrowY, narrowWidth, narrowHeight);
    c.push_back(std::move(control));
  };

  // 例程: the examples, one click each, the source of the one chosen, and
  // a box to paste a HEX file's text into where no Ctrl+V is at hand.
  onPage({.kind = Label, .name = names.examplesLabel, .x = 0, .y = 0, .width = 120, .height = 16,
          .text = "例程（点击即运行）"_gbk},
         kExamplesPage, 0, 0, 200, 16);
  for (int example = 0; example < kExampleCount; ++example) {
    const auto at = static_cast<std::size_t>(example);
    onPage({.kind = Button, .name = names.examples[at], .x = 0, .y = 20 + 32 * example, .width = 120, .height = 28,
            .text = Examples().at(at).caption},
           kExamplesPage, (example % 2) * 170, 20 + 34 * (example / 2), 164, 30);
  }
  onPage({.kind = Label, .name = names.pasteLabel, .x = 0, .y = 216, .width = 120, .height = 16,
          .text = "或粘贴 HEX 文本："_gbk},
         kExamplesPage, 0, 128, 240, 16);
  onPage({.kind = EditBox, .name = names.pasteBox, .x = 0, .y = 234, .width = 120, .height = 102,
          .font = {"宋体"_gbk, 12, false}, .backColor = tk::kWhite, .multiLine = true, .wrap = false},
         kExamplesPage, 0, 148, 250, 64);
  onPage({.kind = Button, .name = names.pasteButton, .x = 0, .y = 342, .width = 120, .height = 28,
          .text = "载入文本"_gbk},
         kExamplesPage, 258, 148, 80, 30);
  onPage({.kind = EditBox, .name = names.source, .x = 128, .y = 0, .width = 354, .height = 384,
          .font = {"宋体"_gbk, 12, false}, .backColor = tk::kWhite, .multiLine = true, .wrap = false,
          .readOnly = true},
         kExamplesPage, 0, 220, 338, 300);

  // 编辑: the learner's own source, and the examples' to start from.
  struct EditorButton {
    const ByteText& name;
    const char* text;
    int x, width;
    int narrowX, narrowWidth;
  };
  const EditorButton editorButtons[] = {
      {names.newButton, "新建", 0, 48, 0, 58},         {names.openButton, "打开…", 52, 56, 62, 64},
      {names.saveButton, "保存", 112, 48, 130, 58},    {names.saveAsButton, "另存为…", 164, 64, 192, 72},
      {names.buildButton, "编译", 232, 64, 268, 70},
  };
  for (const EditorButton& button : editorButtons) {
    onPage({.kind = Button, .name = button.name, .x = button.x, .y = 0, .width = button.width, .height = 28,
            .text = operator""_gbk(button.text, std::char_traits<char>::length(button.text))},
           kEditorPage, button.narrowX, 0, button.narrowWidth, 30);
  }
  onPage({.kind = EditBox, .name = names.fileLabel, .x = 302, .y = 2, .width = 180, .height = 24,
          .text = "新文件（UTF-8）"_gbk, .backColor = tk::kWhite, .readOnly = true},
         kEditorPage, 0, 34, 338, 22);
  onPage({.kind = CodeBox, .name = names.editor, .x = 0, .y = 34, .width = 482, .height = 278,
          .font = {"宋体"_gbk, 14, false}, .backColor = tk::kWhite},
         kEditorPage, 0, 58, 338, 300);
  tk::Control files{.kind = Grid, .name = names.files, .x = 0, .y = 318, .width = 238, .height = 66, .font = kViewFont};
  files.columns = {{.caption = "例程源程序（点击打开）"_gbk, .width = 136, .rowHeader = true},
                   {.caption = "说明"_gbk, .width = 84}};
  files.rows = kExampleCount;
  onPage(files, kEditorPage, 0, 364, 338, 66);
  // The files opened and saved before, kept across runs (in the browser,
  // in its own storage): a click opens one, 移除 takes it off the list.
  tk::Control kept{.kind = Grid, .name = names.keptFiles, .x = 244, .y = 318, .width = 238, .height = 66,
                   .font = kViewFont};
  kept.columns = {{.caption = "我的文件（点击打开）"_gbk, .width = 176, .rowHeader = true},
                  {.caption = "移除"_gbk, .width = 44, .alignment = tk::Alignment::Centre}};
  onPage(kept, kEditorPage, 0, 436, 338, 84);

  // 调试: the code around the PC and the registers.
  tk::Control code{.kind = Grid, .name = names.code, .x = 0, .y = 0, .width = 338, .height = 370, .font = kViewFont};
  code.columns = {{.caption = "断"_gbk, .width = 16, .alignment = tk::Alignment::Centre},
                  {.caption = "地址"_gbk, .width = 34, .rowHeader = true},
                  {.caption = "字节"_gbk, .width = 56},
                  {.caption = "周期"_gbk, .width = 28, .alignment = tk::Alignment::Centre},
                  {.caption = "指令"_gbk, .width = 186}};
  onPage(code, kDebugPage, 0, 0, 338, 370);
  tk::Control registers{.kind = Grid, .name = names.registers, .x = 344, .y = 0, .width = 118, .height = 370,
                        .font = kViewFont};
  registers.columns = {{.caption = "寄存器"_gbk, .width = 58, .rowHeader = true},
                       {.caption = "值"_gbk, .width = 40, .alignment = tk::Alignment::Centre, .editable = true}};
  registers.rows = kRegisterRows;
  onPage(registers, kDebugPage, 0, 378, 118, 370);

  // 内存: internal RAM, 16 bytes a row.
  onPage(MemoryGrid(names.iram, 28, 8, 274), kMemoryPage, 0, 0, 334, 274);
  onPage({.kind = Button, .name = names.iramWatchButton, .x = 0, .y = 282, .width = 84, .height = 28,
          .text = "写入时停"_gbk},
         kMemoryPage, 0, 282, 88, 30);
  onPage({.kind = Label, .name = names.iramHint, .x = 92, .y = 288, .width = 336, .height = 16,
          .text = "红：已改变 黄：堆栈 粉：写入时停；暂停时可改写"_gbk},
         kMemoryPage, 0, 318, 338, 16);

  // SFR: by name, with the bits that are 1.
  tk::Control sfrs{.kind = Grid, .name = names.sfrs, .x = 0, .y = 0, .width = 338, .height = 338, .font = kViewFont};
  sfrs.columns = {{.caption = "名称"_gbk, .width = 74, .rowHeader = true},
                  {.caption = "值"_gbk, .width = 24, .alignment = tk::Alignment::Centre, .editable = true},
                  {.caption = "说明"_gbk, .width = 220}};
  onPage(sfrs, kSfrPage, 0, 0, 338, 338);
  onPage({.kind = Button, .name = names.sfrWatchButton, .x = 0, .y = 346, .width = 84, .height = 28,
          .text = "写入时停"_gbk},
         kSfrPage, 0, 346, 88, 30);
  onPage({.kind = Label, .name = names.sfrHint, .x = 92, .y = 352, .width = 240, .height = 16,
          .text = "“说明”列出值为 1 的位"_gbk},
         kSfrPage, 96, 354, 242, 16);

  // 外部RAM: 64 KB, 16 bytes a row.
  onPage(MemoryGrid(names.xram, 32, 4096, 338), kXramPage, 0, 0, 338, 338);
  onPage({.kind = Label, .name = names.xramGoLabel, .x = 0, .y = 352, .width = 56, .height = 16,
          .text = "跳到地址"_gbk},
         kXramPage, 0, 352, 56, 16);
  onPage({.kind = EditBox, .name = names.xramGo, .x = 60, .y = 348, .width = 60, .height = 24,
          .backColor = tk::kWhite, .label = names.xramGoLabel},
         kXramPage, 60, 346, 72, 28);
  onPage({.kind = Button, .name = names.xramGoButton, .x = 126, .y = 348, .width = 52, .height = 26,
          .text = "跳到"_gbk},
         kXramPage, 140, 346, 60, 30);

  // 设置: what else stops the board, and the history.
  for (int port = 0; port < 4; ++port) {
    onPage({.kind = CheckBox, .name = names.pinWatches[static_cast<std::size_t>(port)], .x = 0, .y = port * 28,
            .width = 200, .height = 26, .text = "P" + std::to_string(port) + " 的引脚变化时停"_gbk},
           kSettingsPage, 0, port * 30, 240, 28);
  }
  onPage({.kind = Label, .name = names.warningsLabel, .x = 0, .y = 118, .width = 300, .height = 16,
          .text = "程序出这些错时暂停并说明："_gbk},
         kSettingsPage, 0, 124, 300, 16);
  for (int kind = 0; kind < mcs51::kWarningKinds; ++kind) {
    onPage({.kind = CheckBox, .name = names.warnings[static_cast<std::size_t>(kind)], .x = 0, .y = 138 + kind * 28,
            .width = 300, .height = 26, .text = mcs51::WarningName(static_cast<mcs51::WarningKind>(kind))},
           kSettingsPage, 0, 144 + kind * 30, 300, 28);
  }
  onPage({.kind = CheckBox, .name = names.history, .x = 0, .y = 312, .width = 300, .height = 26,
          .text = "记录历史，可以后退（最近的几分钟）"_gbk},
         kSettingsPage, 0, 330, 300, 28);
  onPage({.kind = Label, .name = names.symbolsLabel, .x = 0, .y = 352, .width = 338, .height = 16,
          .text = "符号：同 HEX 一起载入 SDCC 的 .map/.noi/.sym/.cdb"_gbk},
         kSettingsPage, 0, 364, 338, 16);

  c.push_back({.kind = FrameTimer, .name = names.frames});
  c.push_back({.kind = Timer, .name = names.settle});
  c.push_back({.kind = Timer, .name = names.buildTimer});

  for (tk::Control& control : c) {
    const auto found = narrow.find(control.name);
    if (found != narrow.end()) control.narrow = found->second;
  }
  return layout;
}

}  // namespace board51
