// The contract cases on the in-memory backend: fast, and with no GUI
// library linked at all.
#include <gtest/gtest.h>


#include "driver.h"
#include "fake_backend.h"

namespace tk {

std::unique_ptr<Backend> CreatePlatformBackend() { return std::make_unique<conformance::FakeBackend>(); }

}  // namespace tk

namespace conformance {
namespace {

FakeBackend& Fake() { return *static_cast<FakeBackend*>(tk::RunningBackend()); }

// Decodes UTF-8 into code points, reading each character's length from its lead byte. For example,
// "é" is C3 A9: 0xC3 is below 0xE0, so the length is 2; the lead masked with 0x1F gives 0x03; then
// (0x03 << 6) | (0xA9 & 0x3F) gives 0xE9.
std::u32string Utf32(const std::string& utf8) {
  std::u32string text;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // Lead below 0x80 means one byte, below 0xE0 two, below 0xF0 three, and anything else four.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The lead keeps 7 bits for one byte, then 5, 4 or 3 bits for lengths 2, 3 and 4 (masks 0x1F,
    // 0x0F and 0x07).
    char32_t character = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int next = 1; next < length; ++next) {
      // Each continuation byte adds its low six bits below those already gathered.
      character = character << 6 | (static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(next)]) & 0x3F);
    }
    text += character;
    at += static_cast<std::size_t>(length);
  }
  return text;
}

// Routes every driver action and query to the in-memory backend, keyed by the control's id, so the
// shared contract cases run with no windowing system.
class FakeDriver : public Driver {
 public:
  bool WindowShown() override { return Fake().shown(); }
  // Nothing is pending on this backend between calls: the condition either
  // holds or moves the clock itself.
  bool WaitFor(const std::function<bool()>& condition) override {
    // The condition is only tested, never waited on: the clock does not move between attempts, so
    // a condition that needs time fails after 1000 checks.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      if (condition()) return true;
    }
    return false;
  }
  // Moves the fake clock instead of sleeping, so timers come due at once in real time.
  void Wait(int milliseconds) override { Fake().advance(milliseconds); }
  void Press(const ByteText& control, int keyCode, const std::string& typed, bool autoRepeat) override {
    // The fake backend takes typed text as code points, so the UTF-8 is decoded first.
    Fake().press(tk::ControlIdOf(control), keyCode, Utf32(typed), autoRepeat);
  }
  void Release(const ByteText& control, int keyCode, bool autoRepeat) override {
    Fake().release(tk::ControlIdOf(control), keyCode, autoRepeat);
  }
  void DoubleClick(const ByteText& control, int x, int y) override {
    Fake().doubleClick(tk::ControlIdOf(control), x, y);
  }
  void Paste(const ByteText& control, const std::string& utf8) override {
    Fake().paste(tk::ControlIdOf(control), utf8);
  }
  void PressButton(const ByteText& control, int x, int y) override { Fake().pressButton(tk::ControlIdOf(control), x, y); }
  void ReleaseButton(const ByteText& control, int x, int y) override {
    Fake().releaseButton(tk::ControlIdOf(control), x, y);
  }
  void PasteKey(const ByteText& control, const std::string& utf8) override {
    Fake().pasteKey(tk::ControlIdOf(control), utf8);
  }
  bool FileDialogShown() override { return Fake().dialogShown(); }
  void ChooseInDialog(const std::string& name, const std::string& bytes) override {
    // A chosen file is given by name and contents together. A cancel (below) passes false with
    // empty name and bytes.
    Fake().answerDialog(true, name, bytes);
  }
  void CancelDialog() override { Fake().answerDialog(false, "", ""); }
  // The drop goes to the backend as a whole, not to the named control.
  void DropFile(const ByteText&, const std::string& name, const std::string& bytes) override { Fake().drop(name, bytes); }
  bool RemoveFileOnDisk(const std::string& name) override {
    // Reports success whatever the backend did with the name.
    Fake().removeFile(name);
    return true;
  }
  std::string SelectedText(const ByteText& control) override { return Fake().selectedText(tk::ControlIdOf(control)); }
  int TimerRemaining(const ByteText& timer) override { return Fake().timerRemaining(tk::ControlIdOf(timer)); }
  void RewriteChosenFile(const std::string& name, const std::string& bytes) override {
    Fake().changeFile(name, bytes);
  }
  void ChooseManyInDialog(const std::vector<std::pair<std::string, std::string>>& files) override {
    Fake().answerDialogMany(files);
  }
  bool Shown(const ByteText& control) override { return Fake().visible(tk::ControlIdOf(control)); }
  std::string HeardName(const ByteText& control) override { return Fake().heardName(tk::ControlIdOf(control)); }
  void ScrollGrid(const ByteText& grid, int row) override { Fake().scrollGrid(tk::ControlIdOf(grid), row); }
  void ClickCell(const ByteText& grid, int row, int column) override {
    Fake().clickCell(tk::ControlIdOf(grid), row, column);
  }
  void EditCell(const ByteText& grid, int row, int column, const std::string& typed, bool commit) override {
    Fake().editCell(tk::ControlIdOf(grid), row, column, typed, commit);
  }
  std::string ShownCell(const ByteText& grid, int row, int column) override {
    return Fake().shownCell(tk::ControlIdOf(grid), row, column);
  }
  std::string HeardCell(const ByteText& grid, int row, int column) override {
    return Fake().heardCell(tk::ControlIdOf(grid), row, column);
  }
  int ShownTop(const ByteText& grid) override { return Fake().gridTop(tk::ControlIdOf(grid)); }
  void ChoosePage(const ByteText& tabBar, int page) override { Fake().choosePage(tk::ControlIdOf(tabBar), page); }
  int ShownPage(const ByteText& tabBar) override { return Fake().page(tk::ControlIdOf(tabBar)); }
  std::string FileOnDisk(const std::string& name) override { return Fake().fileOnDisk(name); }
  void TypeCode(const ByteText& box, const std::string& utf8) override { Fake().typeCode(tk::ControlIdOf(box), utf8); }
  void PressInCode(const ByteText& box, int keyCode, int modifiers) override {
    Fake().pressInCode(tk::ControlIdOf(box), keyCode, modifiers);
  }
  void ClickLineMargin(const ByteText& box, int line) override { Fake().clickMargin(tk::ControlIdOf(box), line); }
  // The code box's shown text, marks, caret and colouring are read straight from the backend's
  // state rather than from anything drawn.
  std::string ShownCode(const ByteText& box) override { return Fake().Text(tk::ControlIdOf(box)); }
  int ShownLineMarks(const ByteText& box, int line) override { return Fake().shownMarks(tk::ControlIdOf(box), line); }
  int ShownCaretLine(const ByteText& box) override { return Fake().CaretLine(tk::ControlIdOf(box)); }
  bool ShownColoured(const ByteText& box, int line, int column) override {
    return Fake().coloured(tk::ControlIdOf(box), line, column);
  }
};

}  // namespace

// One driver per process, made on the first call and shared by every case.
Driver& TheDriver() {
  static FakeDriver driver;
  return driver;
}

}  // namespace conformance

int main(int argc, char** argv) {
  // GoogleTest takes out its own flags first, so the toolkit gets only what is left of the
  // arguments.
  testing::InitGoogleTest(&argc, argv);
  tk::Initialise(argc, argv);
  // The cases run only after the toolkit has started, so Fake() finds the running backend.
  return RUN_ALL_TESTS();
}
