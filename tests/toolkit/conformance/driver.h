#pragma once
// A user at the keyboard and mouse of the window the toolkit shows, on one
// backend. The contract cases act through this alone, so that the same
// cases run on every backend.

#include <functional>
#include <string>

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
  // choosing a file of this name and contents in it, or cancelling it.
  virtual bool FileDialogShown() = 0;
  virtual void ChooseInDialog(const std::string& name, const std::string& bytes) = 0;
  virtual void CancelDialog() = 0;
  // A file of this name and contents dragged from elsewhere and dropped on
  // the control.
  virtual void DropFile(const ByteText& control, const std::string& name, const std::string& bytes) = 0;

  virtual std::string SelectedText(const ByteText& control) = 0;  // UTF-8
  // Milliseconds until the timer's next tick; -1 while it is stopped.
  virtual int TimerRemaining(const ByteText& timer) = 0;
};

// The driver of the backend this test program runs on.
Driver& TheDriver();

}  // namespace conformance
