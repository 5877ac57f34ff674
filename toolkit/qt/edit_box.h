#pragma once
// The two edit boxes: single-line (with the typing filter of the input
// modes) and multi-line. The backend sees both through EditBox.

#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>

#include "toolkit/qt/control_events.h"

namespace tk::detail {

class EditBox {
 public:
  virtual ~EditBox() = default;

  virtual QWidget* widget() = 0;
  // The text as the widget holds it, in UTF-8 (one '\n' per line break).
  virtual std::string utf8Text() = 0;
  // Replaces the whole text; the caret goes to the start.
  virtual void replaceText(const QString& text) = 0;
  // Caret to the end, selection dropped, text inserted there, caret shown.
  virtual void append(const QString& text) = 0;
  // Selects the characters from..to (to >= from); the caret ends at to.
  virtual void select(int from, int to) = 0;
  // Brings the widget up to date with every operation written so far.
  virtual void settle() {}
  // The user can still select and copy; typing and pasting change nothing.
  virtual void makeReadOnly() = 0;
};

class LineEditBox : public ControlWidget<QLineEdit>, public EditBox {
 public:
  LineEditBox(ControlId control, InputMode mode, QWidget* parent);

  QWidget* widget() override { return this; }
  std::string utf8Text() override;
  void replaceText(const QString& text) override;
  void append(const QString& text) override;
  void select(int from, int to) override;
  void makeReadOnly() override { setReadOnly(true); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  QString filtered(const QString& typed) const;

  InputMode mode_;
  // The text converted last: a handler may read a pasted million
  // characters once for every line it writes.
  QString convertedFrom_;
  std::string converted_;
};

// Appends are gathered and inserted in one go before the box next handles
// an event or an operation: inserting a line at the caret makes Qt lay the
// line out at once, which for a table of a few hundred lines written by one
// handler costs far more than the single insertion, and nothing of the box
// is shown before the handler returns anyway.
class TextEditBox : public ControlWidget<QPlainTextEdit>, public EditBox {
 public:
  // wrap false keeps each line whole, with a horizontal scroll bar where a
  // line is wider than the box (code).
  TextEditBox(ControlId control, bool wrap, QWidget* parent);

  QWidget* widget() override { return this; }
  std::string utf8Text() override;
  void replaceText(const QString& text) override;
  void append(const QString& text) override;
  void select(int from, int to) override;
  void settle() override;
  void makeReadOnly() override;

 protected:
  bool event(QEvent* event) override;
  // Clicks and drags land on the viewport; they are this control's.
  bool viewportEvent(QEvent* event) override;

 private:
  QString pendingAppend_;
};

}  // namespace tk::detail
