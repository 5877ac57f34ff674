// The contract cases on the browser backend, in a real browser page. The
// page's event loop runs while a case waits (the program is built with
// Asyncify), and a user's input is dispatched to the very elements the
// backend made: a key down, the text it types inserted as the browser
// inserts typing (through beforeinput, which the typing filter sees) unless
// the key down was cancelled, the key up; the pointer's and the mouse's
// events of a click, a double click or a held button; Ctrl+V with its
// paste; the backend's own file input answered; a file dragged and dropped.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "driver.h"
#include "toolkit/backend.h"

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

EM_JS(void, Report, (int failed), { globalThis.conformanceResult = failed; });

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
    char* selected = SelectionOf(tk::ControlIdOf(control));
    std::string text(selected);
    free(selected);
    return text;
  }
  int TimerRemaining(const ByteText& timer) override { return RemainingOf(tk::ControlIdOf(timer)); }
  // Not yet driven on this backend: the views' controls.
  void ChooseManyInDialog(const std::vector<std::pair<std::string, std::string>>&) override { Pending(); }
  bool Shown(const ByteText&) override { return Pending(), false; }
  std::string HeardName(const ByteText&) override { return Pending(), ""; }
  void ScrollGrid(const ByteText&, int) override { Pending(); }
  void ClickCell(const ByteText&, int, int) override { Pending(); }
  void EditCell(const ByteText&, int, int, const std::string&, bool) override { Pending(); }
  std::string ShownCell(const ByteText&, int, int) override { return Pending(), ""; }
  std::string HeardCell(const ByteText&, int, int) override { return Pending(), ""; }
  int ShownTop(const ByteText&) override { return Pending(), -1; }
  void ChoosePage(const ByteText&, int) override { Pending(); }
  int ShownPage(const ByteText&) override { return Pending(), -1; }
  static void Pending() { ADD_FAILURE() << "not yet driven on this backend"; }
};

}  // namespace

Driver& TheDriver() {
  static WebDriver driver;
  return driver;
}

}  // namespace conformance

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  tk::Initialise(argc, argv);
  const int failed = RUN_ALL_TESTS();
  conformance::Report(failed);
  return failed;
}
