#pragma once
// A backend that keeps every control in memory and is driven by calls
// instead of a user: the toolkit's contract checked with no display at all.
// It behaves as a native toolkit would where the contract leans on one: a
// key types its text into the focused box after the core let it through, a
// shown window gives its recorded focus, timers tick on a virtual clock.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/backend.h"

namespace conformance {

class FakeBackend : public tk::Backend {
 public:
  void Initialise(int&, char**) override {}

  void CreateWindow(const std::string& caption, int clientWidth, int clientHeight, int narrowWidth,
                    int narrowHeight) override;
  void CreateControl(tk::ControlId id, const tk::Control& row) override;
  bool TakesFocus(tk::ControlId id) override;
  void SetFocus(tk::ControlId id) override;
  void ShowCentred(int outerWidth, int outerHeight) override;
  void HideWindow() override { shown_ = false; }
  void DestroyWindow() override;
  bool RunLoop() override { return true; }  // nothing to wait for: no user
  void QuitLoop() override {}
  void Post(std::function<void()> task) override { task(); }

  void SetCaption(const std::string& caption) override { caption_ = caption; }
  int ClientHeight() override { return clientHeight_; }
  void SetClientHeight(int height) override { clientHeight_ = height; }
  void SetVisualStyle(int) override {}

  std::string Text(tk::ControlId id) override { return control(id).text; }
  void SetText(tk::ControlId id, const std::string& text) override;
  void AppendText(tk::ControlId id, const std::string& text) override;
  void Select(tk::ControlId id, int from, int to) override;

  void SetFill(tk::ControlId id, tk::Color fill, const std::string& description) override;
  bool Checked(tk::ControlId id) override { return control(id).checked; }
  void SetChecked(tk::ControlId id, bool checked) override { control(id).checked = checked; }
  int SliderPosition(tk::ControlId id) override { return control(id).slider; }
  void StartTimer(tk::ControlId id, int period) override;
  void StopTimer(tk::ControlId id) override { control(id).due = -1; }
  void StartFrameTimer(tk::ControlId id) override { control(id).due = 0; }
  void StopFrameTimer(tk::ControlId id) override { control(id).due = -1; }
  void ChooseFile(const std::string&, const std::string&) override { dialogShown_ = true; }
  void ChooseFileAgain(const std::string& title, const std::string& patterns) override;
  void SaveFile(const std::string& title, const std::string& name, const std::string& bytes, bool ask) override;
  std::vector<std::string> KeptFiles() override { return kept_; }
  bool OpenKeptFile(const std::string& name) override;
  void ForgetKeptFile(const std::string& name) override;
  void SetSliderRange(tk::ControlId id, int minimum, int maximum) override;
  void SetSliderPosition(tk::ControlId id, int position) override;
  void SetGridRows(tk::ControlId id, int rows) override;
  void SetGridCell(tk::ControlId id, int row, int column, const std::string& text, int marks,
                   const std::string& description) override;
  void SetGridTop(tk::ControlId id, int row) override { control(id).top = row; }
  void SetGridCurrent(tk::ControlId id, int row, int column) override;
  void SetGridEditable(tk::ControlId id, bool editable) override { control(id).editable = editable; }
  void SetCodeLanguage(tk::ControlId id, tk::CodeLanguage language) override { control(id).language = language; }
  void SetLineMarks(tk::ControlId id, int line, int marks) override;
  int CaretLine(tk::ControlId id) override;
  void SetCaretLine(tk::ControlId id, int line) override;
  void SetTabPage(tk::ControlId id, int page) override { control(id).page = page; }
  void SetVisible(tk::ControlId id, bool visible) override { control(id).visible = visible; }

  // The user's side.
  bool shown() const { return shown_; }
  void press(tk::ControlId id, int keyCode, const std::u32string& typed, bool autoRepeat);
  void release(tk::ControlId id, int keyCode, bool autoRepeat);
  void doubleClick(tk::ControlId id, int x, int y);
  void paste(tk::ControlId id, const std::string& text);
  void pressButton(tk::ControlId id, int x, int y);
  void releaseButton(tk::ControlId id, int x, int y);
  void pasteKey(tk::ControlId id, const std::string& text);
  bool dialogShown() const { return dialogShown_; }
  void answerDialog(bool chosen, const std::string& name, const std::string& bytes);
  void answerDialogMany(const std::vector<std::pair<std::string, std::string>>& files);
  bool visible(tk::ControlId id) { return shown_ && control(id).visible; }
  // The file of that name, chosen before, now holds these bytes.
  void changeFile(const std::string& name, const std::string& bytes);
  std::string heardName(tk::ControlId id);
  // The bytes of the file of that name as on disk now; "" when none.
  std::string fileOnDisk(const std::string& name);
  void scrollGrid(tk::ControlId id, int row);
  void clickCell(tk::ControlId id, int row, int column);
  void editCell(tk::ControlId id, int row, int column, const std::string& typed, bool commit);
  std::string shownCell(tk::ControlId id, int row, int column);
  std::string heardCell(tk::ControlId id, int row, int column);
  int gridTop(tk::ControlId id) { return control(id).top; }
  void choosePage(tk::ControlId id, int page);
  int page(tk::ControlId id) { return control(id).page; }
  void drop(const std::string& name, const std::string& bytes);
  // A file gone from the disk, as the user may delete one.
  void removeFile(const std::string& name) { disk_.erase(name); }
  // The name the open save dialog offers.
  const std::string& offeredName() const { return offeredName_; }
  std::string selectedText(tk::ControlId id);
  // What a screen reader hears of a lamp, UTF-8.
  const std::string& description(tk::ControlId id) { return control(id).description; }
  int timerRemaining(tk::ControlId id);
  void advance(int milliseconds);
  // Code boxes: typing at the caret, a key with modifiers (Ctrl+Z undoes,
  // Ctrl+Y redoes, Tab and Shift+Tab indent), a click on the margin.
  void typeCode(tk::ControlId id, const std::string& utf8);
  void pressInCode(tk::ControlId id, int keyCode, int modifiers);
  void clickMargin(tk::ControlId id, int line);
  int shownMarks(tk::ControlId id, int line);
  bool coloured(tk::ControlId id, int line, int column);

 private:
  struct Native {
    tk::Kind kind = tk::Kind::Label;
    tk::InputMode inputMode = tk::InputMode::Normal;
    bool readOnly = false;
    int width = 0, height = 0;
    std::u32string text32;  // what the box holds, one element per character
    std::string text;       // the same in UTF-8
    int selectionFrom = 0;  // in characters
    int selectionTo = 0;
    tk::Color fill = tk::kDefaultColor;
    std::string description;
    bool checked = false;
    int slider = 0;
    int period = 0;
    long long due = -1;  // the virtual time of the next tick; -1 stopped
    std::string name, label, caption;  // UTF-8
    bool visible = true;
    int minimum = 0, maximum = 100;     // sliders
    int pages = 0, page = 0;            // tab bars
    // Grids: the columns' editability, rows in all and in view, the view's
    // top, the current cell, and the cells as shown: text and what is heard.
    std::vector<bool> editableColumns;
    int rows = 0, rowsInView = 1, top = 0, currentRow = -1, currentColumn = 0;
    bool editable = false;
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> cells;
    // Code boxes: the language, the marks by line, and the texts to undo
    // and to redo.
    tk::CodeLanguage language = tk::CodeLanguage::C;
    std::map<int, int> marks;
    std::vector<std::u32string> undo, redo;
  };
  void editCode(tk::ControlId id, std::u32string text, int caret);
  void moveCurrent(Native& grid, tk::ControlId id, int row);
  // The frames of a 60 Hz screen on the virtual clock: frame n at n × 50 / 3 ms.
  static bool FrameAt(long long now) { return now * 3 / 50 != (now - 1) * 3 / 50; }
  Native& control(tk::ControlId id) { return controls_.at(static_cast<std::size_t>(id)); }
  void store(Native& box, std::u32string text);

  std::vector<Native> controls_;
  std::string caption_;
  int clientHeight_ = 0;
  bool shown_ = false;
  tk::ControlId focus_ = tk::kWindowId;
  long long now_ = 0;
  bool dialogShown_ = false;
  std::vector<std::pair<std::string, std::string>> lastFiles_;  // the last choice or drop, as on disk now
  std::map<std::string, std::string> disk_;  // every file chosen, dropped or saved, by name
  std::vector<std::string> kept_;            // the kept files' names, newest first, as a desktop keeps them
  void keep(const std::string& name);
  // The open dialog is a save dialog: what it would write.
  bool saving_ = false;
  std::string pendingSave_;
  std::string offeredName_;
};

}  // namespace conformance
