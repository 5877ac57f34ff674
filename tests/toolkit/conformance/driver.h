#pragma once
// A user at the keyboard and mouse of the window the toolkit shows, on one
// backend. The contract cases act through this alone, so that the same
// cases run on every backend.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "radixcore/bytetext.h"

namespace conformance {

class Driver {
 public:
  virtual ~Driver() = default;

  virtual bool WindowShown() = 0;
  // Lets the backend deliver what is pending until the condition holds;
  // false when it never did.
  virtual bool WaitFor(const std::function<bool()>& condition) = 0;
  // Lets the given time pass with the event loop running.
  virtual void Wait(int milliseconds) = 0;

  // A key going down on the control, typing `typed` (UTF-8) if it types
  // anything, and coming up again. Auto-repeat marks the events a held key
  // generates.
  virtual void Press(const ByteText& control, int keyCode, const std::string& typed, bool autoRepeat) = 0;
  virtual void Release(const ByteText& control, int keyCode, bool autoRepeat) = 0;
  // The left button's press, release, double click and release at x, y of
  // the control.
  virtual void DoubleClick(const ByteText& control, int x, int y) = 0;
  // Replaces a single-line box's whole text the way a paste does: no typing
  // filter, no key events.
  virtual void Paste(const ByteText& control, const std::string& utf8) = 0;

  // The left button going down at x, y of the control, and coming up at
  // x, y of the same control's coordinates, which may lie outside it.
  virtual void PressButton(const ByteText& control, int x, int y) = 0;
  virtual void ReleaseButton(const ByteText& control, int x, int y) = 0;
  // Ctrl+V with the clipboard holding utf8, the focus on the control.
  virtual void PasteKey(const ByteText& control, const std::string& utf8) = 0;
  // The open-file dialog of ChooseFile: whether it is showing, and the user
  // choosing a file of this name and contents in it, or cancelling it. The
  // save dialog of SaveFile the same way: the name typed, the contents
  // unused.
  virtual bool FileDialogShown() = 0;
  virtual void ChooseInDialog(const std::string& name, const std::string& bytes) = 0;
  virtual void CancelDialog() = 0;
  // A file of this name and contents dragged from elsewhere and dropped on
  // the control.
  virtual void DropFile(const ByteText& control, const std::string& name, const std::string& bytes) = 0;

  virtual std::string SelectedText(const ByteText& control) = 0;  // UTF-8
  // Milliseconds until the timer's next tick; -1 while it is stopped.
  virtual int TimerRemaining(const ByteText& timer) = 0;

  // The file of that name, chosen or dropped before, is written anew with
  // these bytes (the learner rebuilt the program).
  virtual void RewriteChosenFile(const std::string& name, const std::string& bytes) = 0;
  // What the file of that name, chosen, dropped or saved before, holds on
  // disk now ("" when there is none).
  virtual std::string FileOnDisk(const std::string& name) = 0;
  // Whether SaveFile keeps the file in the browser's storage, and with
  // `ask` downloads it (FileOnDisk then reads the download), as a browser
  // does, where a desktop writes it on disk and asks with its dialog.
  virtual bool SavesInBrowser() { return false; }
  // The file of that name, chosen, dropped or saved before, deleted from
  // the disk behind the program's back; false where the user has no disk
  // the program reads (the browser).
  virtual bool RemoveFileOnDisk(const std::string&) { return false; }
  // Several files chosen at once in the open-file dialog, in this order.
  virtual void ChooseManyInDialog(const std::vector<std::pair<std::string, std::string>>& files) = 0;
  // Whether the control shows on the screen (timers never do).
  virtual bool Shown(const ByteText& control) = 0;
  // What a screen reader names the control by, UTF-8.
  virtual std::string HeardName(const ByteText& control) = 0;

  // Grids, as a user works them. The scroll bar dragged (or the wheel
  // turned) until `row` is the top row, as far as it goes.
  virtual void ScrollGrid(const ByteText& grid, int row) = 0;
  // A click or a tap on a cell in view.
  virtual void ClickCell(const ByteText& grid, int row, int column) = 0;
  // A new text typed into a cell in view: its edit opened (a double click),
  // the old text replaced by `typed`, and the edit ended by Enter (commit)
  // or Esc.
  virtual void EditCell(const ByteText& grid, int row, int column, const std::string& typed, bool commit) = 0;
  // What the grid shows: a cell's text in view (UTF-8, "" when its row is
  // not in view), what a screen reader says of it, and the top row.
  virtual std::string ShownCell(const ByteText& grid, int row, int column) = 0;
  virtual std::string HeardCell(const ByteText& grid, int row, int column) = 0;
  virtual int ShownTop(const ByteText& grid) = 0;
  // A tab bar's page chosen with a click on its tab.
  virtual void ChoosePage(const ByteText& tabBar, int page) = 0;
  // The page a tab bar shows as chosen.
  virtual int ShownPage(const ByteText& tabBar) = 0;

  // Code boxes, as a user works them. Text typed at the caret (UTF-8, "\n"
  // for Enter) as keys would type it; a key with modifiers (Ctrl+Z, Tab,
  // Shift+Tab) pressed in the box; a click on the margin beside a line.
  virtual void TypeCode(const ByteText& codeBox, const std::string& utf8) = 0;
  virtual void PressInCode(const ByteText& codeBox, int keyCode, int modifiers) = 0;
  virtual void ClickLineMargin(const ByteText& codeBox, int line) = 0;
  // What the box shows: its whole text (UTF-8, "\n" between lines), the
  // marks it draws beside a line, the line its caret is on, and whether the
  // words of the language stand out in a colour of their own (a keyword of
  // the given line and column, from 1, is drawn in another colour than
  // plain text).
  virtual std::string ShownCode(const ByteText& codeBox) = 0;
  virtual int ShownLineMarks(const ByteText& codeBox, int line) = 0;
  virtual int ShownCaretLine(const ByteText& codeBox) = 0;
  virtual bool ShownColoured(const ByteText& codeBox, int line, int column) = 0;
};

// The driver of the backend this test program runs on.
Driver& TheDriver();

}  // namespace conformance
