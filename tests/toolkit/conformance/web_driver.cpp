// The contract cases on the browser backend, in a real browser page. The
// page's event loop runs while a case waits (the program is built with
// Asyncify), and a user's input is dispatched to the very elements the
// backend made: a key down, the text it types inserted as the browser
// inserts typing (through beforeinput, which the typing filter sees) unless
// the key down was cancelled, the key up; the pointer's and the mouse's
// events of a click, a double click or a held button; Ctrl+V with its
// paste; the backend's own file input answered, with one file or several; a
// file dragged and dropped; a grid scrolled as a wheel or a finger scrolls
// it, its cells clicked and edited from the keyboard; a tab clicked. What
// the page shows is read as a user sees it (whether a control is laid out,
// a grid's rows in its view) and hears it (the accessible name as aria-label,
// aria-labelledby or the text give it).
//
// Opened with ?views, the page runs no case: it shows the views' window
// (a memory grid of 4096 rows, a tab bar, a field named by its label, a
// slider, a code box on the second page, and a narrow arrangement for a
// phone held upright) and keeps it, for the browser tests to look at,
// audit, scroll with a finger and time.
#include <emscripten.h>
#include <emscripten/bind.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "radixcore/gbk.h"
#include "toolkit/backend.h"
#include "toolkit/toolkit.h"

namespace conformance {
namespace {

EM_JS(int, WindowIsShown, (), { return conformanceUser.windowShown() ? 1 : 0; });

EM_JS(void, PressKey, (int id, int keyCode, const char* typed, bool autoRepeat),
      { conformanceUser.press(id, keyCode, UTF8ToString(typed), autoRepeat); });

EM_JS(void, ReleaseKey, (int id, int keyCode, bool autoRepeat), { conformanceUser.release(id, keyCode, autoRepeat); });

EM_JS(void, DoubleClickAt, (int id, int x, int y), { conformanceUser.doubleClick(id, x, y); });

EM_JS(void, PasteText, (int id, const char* text), { conformanceUser.paste(id, UTF8ToString(text)); });

EM_JS(void, PressAt, (int id, int x, int y), { conformanceUser.pressButton(id, x, y); });

EM_JS(void, ReleaseAt, (int id, int x, int y), { conformanceUser.releaseButton(id, x, y); });

EM_JS(void, PasteByKey, (int id, const char* text), { conformanceUser.pasteKey(id, UTF8ToString(text)); });

EM_JS(int, FileDialogIsOpen, (), { return tkDom.fileDialogOpen() ? 1 : 0; });

// The bytes are copied out of the module's memory at once.
EM_JS(void, ChooseFileNamed, (const char* name, const char* bytes, int length),
      { conformanceUser.chooseInDialog(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length)); });

EM_JS(void, CancelFileDialog, (), { conformanceUser.cancelDialog(); });

EM_JS(void, DropFileOn, (int id, const char* name, const char* bytes, int length),
      { conformanceUser.dropFile(id, UTF8ToString(name), HEAPU8.slice(bytes, bytes + length)); });

EM_JS(char*, SelectionOf, (int id), { return allocateUTF8(conformanceUser.selection(id)); });

EM_JS(int, RemainingOf, (int id), { return tkDom.timerRemaining(id); });

// Several files go into the dialog's answer one by one, then it is given.
EM_JS(void, StageFile, (const char* name, const char* bytes, int length),
      { conformanceUser.stageFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length)); });

EM_JS(void, ChooseStagedFiles, (), { conformanceUser.chooseStaged(); });

EM_JS(int, IsShown, (int id), { return conformanceUser.shown(id) ? 1 : 0; });

EM_JS(char*, NameHeard, (int id), { return allocateUTF8(conformanceUser.heardName(id)); });

EM_JS(void, ScrollGridTo, (int id, int row), { conformanceUser.scrollGrid(id, row); });

EM_JS(void, ClickGridCell, (int id, int row, int column), { conformanceUser.clickCell(id, row, column); });

EM_JS(void, EditGridCell, (int id, int row, int column, const char* typed, bool commit),
      { conformanceUser.editCell(id, row, column, UTF8ToString(typed), commit); });

EM_JS(char*, CellShown, (int id, int row, int column),
      { return allocateUTF8(conformanceUser.shownCell(id, row, column)); });

EM_JS(char*, CellHeard, (int id, int row, int column),
      { return allocateUTF8(conformanceUser.heardCell(id, row, column)); });

EM_JS(int, TopShown, (int id), { return conformanceUser.shownTop(id); });

EM_JS(void, ClickTab, (int id, int page), { conformanceUser.choosePage(id, page); });

EM_JS(int, PageShown, (int id), { return conformanceUser.shownPage(id); });

// What the browser saved as a download of that name, once it has read the
// bytes: a buffer the caller frees, its length through `length`.
EM_ASYNC_JS(char*, DownloadedAs, (const char* name, int* length), {
  const bytes = await conformanceUser.downloaded(UTF8ToString(name));
  const at = _malloc(bytes.length + 1);
  HEAPU8.set(bytes, at);
  HEAP32[length >> 2] = bytes.length;
  return at;
});

EM_JS(int, CodeEditorHasCome, (int id), { return tkDom.codeEditor(id) ? 1 : 0; });

// The editor lays its text out anew and measures it before the browser
// draws the next frame: what the box shows is what that frame shows.
EM_ASYNC_JS(void, NextFrame, (),
            { await new Promise(function (drawn) { requestAnimationFrame(function () { drawn(); }); }); });

EM_JS(void, TypeCodeCharacter, (int id, const char* character),
      { conformanceUser.typeCodeCharacter(id, UTF8ToString(character)); });

EM_JS(void, PressCodeKey, (int id, int keyCode, int modifiers),
      { conformanceUser.pressInCode(id, keyCode, modifiers); });

EM_JS(void, ClickMarginOf, (int id, int line), { conformanceUser.clickLineMargin(id, line); });

EM_JS(char*, CodeShown, (int id), { return allocateUTF8(conformanceUser.shownCode(id)); });

EM_JS(int, LineMarksShown, (int id, int line), { return conformanceUser.shownLineMarks(id, line); });

EM_JS(int, CaretLineShown, (int id), { return conformanceUser.shownCaretLine(id); });

EM_JS(int, ColouredShown, (int id, int line, int column),
      { return conformanceUser.shownColoured(id, line, column) ? 1 : 0; });

EM_JS(void, Report, (int failed), { globalThis.conformanceResult = failed; });

// A text the page made for the driver, freed once copied.
std::string Taken(char* text) {
  std::string copy(text);
  free(text);
  return copy;
}

class WebDriver : public Driver {
 public:
  bool WindowShown() override { return WindowIsShown() != 0; }
  bool WaitFor(const std::function<bool()>& condition) override {
    for (int waited = 0; waited < 1000; waited += 10) {
      if (condition()) return true;
      emscripten_sleep(10);
    }
    return condition();
  }
  void Wait(int milliseconds) override { emscripten_sleep(static_cast<unsigned>(milliseconds)); }
  void Press(const ByteText& control, int keyCode, const std::string& typed, bool autoRepeat) override {
    PressKey(tk::ControlIdOf(control), keyCode, typed.c_str(), autoRepeat);
  }
  void Release(const ByteText& control, int keyCode, bool autoRepeat) override {
    ReleaseKey(tk::ControlIdOf(control), keyCode, autoRepeat);
  }
  void DoubleClick(const ByteText& control, int x, int y) override { DoubleClickAt(tk::ControlIdOf(control), x, y); }
  void Paste(const ByteText& control, const std::string& utf8) override {
    PasteText(tk::ControlIdOf(control), utf8.c_str());
  }
  void PressButton(const ByteText& control, int x, int y) override { PressAt(tk::ControlIdOf(control), x, y); }
  void ReleaseButton(const ByteText& control, int x, int y) override { ReleaseAt(tk::ControlIdOf(control), x, y); }
  void PasteKey(const ByteText& control, const std::string& utf8) override {
    PasteByKey(tk::ControlIdOf(control), utf8.c_str());
  }
  bool FileDialogShown() override { return FileDialogIsOpen() != 0; }
  void ChooseInDialog(const std::string& name, const std::string& bytes) override {
    ChooseFileNamed(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  }
  void CancelDialog() override { CancelFileDialog(); }
  void DropFile(const ByteText& control, const std::string& name, const std::string& bytes) override {
    DropFileOn(tk::ControlIdOf(control), name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  }
  std::string SelectedText(const ByteText& control) override {
    return Taken(SelectionOf(tk::ControlIdOf(control)));
  }
  int TimerRemaining(const ByteText& timer) override { return RemainingOf(tk::ControlIdOf(timer)); }
  // A page keeps no path to a file the user chose, only what was read of
  // it then: the file written anew is had by choosing it again, in the
  // dialog the backend opens for that.
  void RewriteChosenFile(const std::string&, const std::string&) override {}
  // A page writes no file: it keeps it in its storage, or hands the bytes
  // to the browser as a download, which the driver keeps as the browser's
  // download folder would.
  bool SavesInBrowser() override { return true; }
  std::string FileOnDisk(const std::string& name) override {
    int length = 0;
    char* bytes = DownloadedAs(name.c_str(), &length);
    std::string copy(bytes, static_cast<std::size_t>(length));
    free(bytes);
    return copy;
  }
  void ChooseManyInDialog(const std::vector<std::pair<std::string, std::string>>& files) override {
    for (const auto& [name, bytes] : files) StageFile(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    ChooseStagedFiles();
  }
  bool Shown(const ByteText& control) override { return IsShown(tk::ControlIdOf(control)) != 0; }
  std::string HeardName(const ByteText& control) override { return Taken(NameHeard(tk::ControlIdOf(control))); }
  void ScrollGrid(const ByteText& grid, int row) override { ScrollGridTo(tk::ControlIdOf(grid), row); }
  void ClickCell(const ByteText& grid, int row, int column) override {
    ClickGridCell(tk::ControlIdOf(grid), row, column);
  }
  void EditCell(const ByteText& grid, int row, int column, const std::string& typed, bool commit) override {
    EditGridCell(tk::ControlIdOf(grid), row, column, typed.c_str(), commit);
  }
  std::string ShownCell(const ByteText& grid, int row, int column) override {
    return Taken(CellShown(tk::ControlIdOf(grid), row, column));
  }
  std::string HeardCell(const ByteText& grid, int row, int column) override {
    return Taken(CellHeard(tk::ControlIdOf(grid), row, column));
  }
  int ShownTop(const ByteText& grid) override { return TopShown(tk::ControlIdOf(grid)); }
  void ChoosePage(const ByteText& tabBar, int page) override { ClickTab(tk::ControlIdOf(tabBar), page); }
  int ShownPage(const ByteText& tabBar) override { return PageShown(tk::ControlIdOf(tabBar)); }

  // A code box's editor comes a moment after the box first shows; a user
  // waits for it as the driver does. Each keystroke is a task of its own,
  // as a keyboard's are, so that the editor reads what the last one typed
  // before the next comes.
  void TypeCode(const ByteText& box, const std::string& utf8) override {
    const int id = EditorOf(box);
    for (std::size_t at = 0; at < utf8.size();) {
      std::size_t length = 1;
      while (at + length < utf8.size() && (static_cast<unsigned char>(utf8[at + length]) & 0xC0) == 0x80) ++length;
      TypeCodeCharacter(id, utf8.substr(at, length).c_str());
      emscripten_sleep(0);
      at += length;
    }
  }
  void PressInCode(const ByteText& box, int keyCode, int modifiers) override {
    PressCodeKey(EditorOf(box), keyCode, modifiers);
    emscripten_sleep(0);
  }
  void ClickLineMargin(const ByteText& box, int line) override {
    const int id = EditorOf(box);
    NextFrame();
    ClickMarginOf(id, line);
    emscripten_sleep(0);
  }
  std::string ShownCode(const ByteText& box) override { return Taken(CodeShown(EditorOf(box))); }
  int ShownLineMarks(const ByteText& box, int line) override {
    const int id = EditorOf(box);
    NextFrame();
    return LineMarksShown(id, line);
  }
  int ShownCaretLine(const ByteText& box) override { return CaretLineShown(EditorOf(box)); }
  bool ShownColoured(const ByteText& box, int line, int column) override {
    const int id = EditorOf(box);
    NextFrame();
    return ColouredShown(id, line, column) != 0;
  }

 private:
  static int EditorOf(const ByteText& box) {
    const int id = tk::ControlIdOf(box);
    for (int waited = 0; CodeEditorHasCome(id) == 0; waited += 10) {
      if (waited >= 10000) {
        ADD_FAILURE() << "the code box's editor did not come within 10 s";
        break;
      }
      emscripten_sleep(10);
    }
    return id;
  }
};

// ---------------------------------------------------------------- the views

EM_JS(int, ViewsWanted, (), { return new URLSearchParams(location.search).has('views') ? 1 : 0; });

struct ViewsNames {
  ByteText step = "按钮1"_gbk;
  ByteText run = "按钮2"_gbk;
  ByteText tabs = "视图页"_gbk;
  ByteText memory = "内存表"_gbk;
  ByteText crystalCaption = "标签1"_gbk;
  ByteText crystal = "编辑框1"_gbk;
  ByteText codeCaption = "标签2"_gbk;
  ByteText code = "代码1"_gbk;
  ByteText speed = "滑块条1"_gbk;
};
const ViewsNames& Views() {
  static const ViewsNames names;
  return names;
}

constexpr int kMemoryRows = 4096;  // 64 KB, 16 bytes a row
constexpr int kMemoryColumns = 17;

// What the memory holds: a pattern that changes with each refresh, so that
// every refresh writes every cell shown.
int refreshes = 0;
int ByteAt(int address) { return (address * 7 + refreshes * 13) & 0xFF; }

std::string Hex(int value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The rows in view written as a board's view writes them: the address,
// then each byte with its marks and what a screen reader says of it.
void FillMemoryView() {
  const int top = tk::GetGridTop(Views().memory);
  const int rows = tk::GetGridRowsInView(Views().memory);
  for (int row = top; row < top + rows && row < kMemoryRows; ++row) {
    tk::SetGridCell(Views().memory, row, 0, Hex(row * 16, 4));
    for (int column = 1; column < kMemoryColumns; ++column) {
      const int address = row * 16 + column - 1;
      const std::string value = Hex(ByteAt(address), 2);
      int marks = tk::kCellPlain;
      if (address % 11 == 0) marks |= tk::kCellChanged;
      if (address >= 0x30 && address < 0x38) marks |= tk::kCellShaded;
      if (address == 0x12) marks |= tk::kCellCurrent;
      if (address == 0x25) marks |= tk::kCellFlagged;
      tk::SetGridCell(Views().memory, row, column, value, marks,
                      "地址 "_gbk + Hex(address, 4) + "H，值 "_gbk + value);
    }
  }
}

// A board's refresh of the memory view, timed from the program's side:
// milliseconds for the 16 × 17 cells.
double RefreshMemoryView() {
  ++refreshes;
  const double start = emscripten_get_now();
  FillMemoryView();
  return emscripten_get_now() - start;
}

tk::WindowLayout ViewsLayout() {
  using tk::Kind;
  tk::WindowLayout layout{.caption = "调试视图"_gbk, .outerWidth = 760, .outerHeight = 384, .controls = {}};
  layout.escCloses = false;
  // Upright on a phone: the slider below the grid, the window as wide as
  // the grid.
  layout.narrowWidth = 480;
  layout.narrowHeight = 430;
  auto& c = layout.controls;
  c.push_back({.kind = Kind::Button, .name = Views().step, .x = 8, .y = 8, .width = 72, .height = 28,
               .text = "单步"_gbk});
  c.back().narrow = {8, 8, 72, 28};
  c.push_back({.kind = Kind::Button, .name = Views().run, .x = 88, .y = 8, .width = 72, .height = 28,
               .text = "运行"_gbk});
  c.back().narrow = {88, 8, 72, 28};
  c.push_back({.kind = Kind::TabBar, .name = Views().tabs, .x = 8, .y = 44, .width = 738, .height = 28});
  c.back().pages = {"内存"_gbk, "设置"_gbk};
  c.back().narrow = {8, 44, 458, 28};
  // Sixteen rows in view: a one-pixel border, the captions' row, 16 × 16.
  c.push_back({.kind = Kind::Grid, .name = Views().memory, .x = 8, .y = 76, .width = 458, .height = 274});
  c.back().columns.push_back({.caption = "地址"_gbk, .width = 56, .rowHeader = true});
  for (int column = 0; column < 16; ++column) {
    c.back().columns.push_back({.caption = "+" + Hex(column, 1), .width = 24, .alignment = tk::Alignment::Centre,
                                .editable = true});
  }
  c.back().rows = kMemoryRows;
  c.back().tabBar = Views().tabs;
  c.back().narrow = {8, 76, 458, 274};
  c.push_back({.kind = Kind::Slider, .name = Views().speed, .x = 560, .y = 76, .width = 180, .height = 30,
               .maximum = 100, .tickInterval = 10});
  c.back().tabBar = Views().tabs;
  c.back().narrow = {8, 360, 200, 30};
  c.push_back({.kind = Kind::Label, .name = Views().crystalCaption, .x = 8, .y = 84, .width = 80, .height = 28,
               .text = "晶振频率："_gbk});
  c.back().tabBar = Views().tabs;
  c.back().page = 1;
  c.back().narrow = {8, 84, 80, 28};
  c.push_back({.kind = Kind::EditBox, .name = Views().crystal, .x = 92, .y = 84, .width = 120, .height = 28,
               .text = "11059200"});
  c.back().tabBar = Views().tabs;
  c.back().page = 1;
  c.back().label = Views().crystalCaption;
  c.back().narrow = {92, 84, 120, 28};
  // A learner's program on the second page: its editor is fetched only
  // once the page is chosen.
  c.push_back({.kind = Kind::Label, .name = Views().codeCaption, .x = 8, .y = 120, .width = 80, .height = 16,
               .text = "源程序："_gbk});
  c.back().tabBar = Views().tabs;
  c.back().page = 1;
  c.back().narrow = {8, 120, 80, 16};
  c.push_back({.kind = Kind::CodeBox, .name = Views().code, .x = 8, .y = 140, .width = 458, .height = 208,
               .text = "#include <8052.h>\r\n\r\nvoid main(void) {\r\n    while (1) {\r\n        P1 = 0x55; /* 灯 */\r\n"
                       "    }\r\n}\r\n"_gbk});
  c.back().tabBar = Views().tabs;
  c.back().page = 1;
  c.back().label = Views().codeCaption;
  c.back().narrow = {8, 140, 458, 208};
  return layout;
}

void ShowViews() {
  std::vector<tk::Binding> bindings;
  bindings.push_back(tk::On(Views().memory, tk::EventKind::Scrolled, [] { FillMemoryView(); }));
  // The program writes what the user typed, where it is a byte.
  bindings.push_back(tk::On(Views().memory, tk::EventKind::CellEdited, [](const tk::EventArgs& edit) {
    const int value = static_cast<int>(std::strtol(edit.text.c_str(), nullptr, 16));
    if (edit.text.empty() || value > 0xFF) return;
    tk::SetGridCell(Views().memory, edit.y, edit.x, Hex(value, 2), tk::kCellChanged);
  }));
  bindings.push_back(tk::On(Views().step, tk::EventKind::Clicked, [] {
    tk::SetGridEditable(Views().memory, true);
    RefreshMemoryView();
  }));
  tk::LoadWindow(ViewsLayout(), std::move(bindings));
  FillMemoryView();
  tk::SetGridCurrent(Views().memory, 1, 3);
}

}  // namespace

Driver& TheDriver() {
  static WebDriver driver;
  return driver;
}

}  // namespace conformance

EMSCRIPTEN_BINDINGS(conformance_views) { emscripten::function("conformanceRefresh", &conformance::RefreshMemoryView); }

int main(int argc, char** argv) {
  if (conformance::ViewsWanted() != 0) {
    tk::Initialise(argc, argv);
    conformance::ShowViews();
    return tk::RunEventLoop();
  }
  testing::InitGoogleTest(&argc, argv);
  tk::Initialise(argc, argv);
  const int failed = RUN_ALL_TESTS();
  conformance::Report(failed);
  return failed;
}
