#pragma once
// The code box: a plain-text editor for a program's source, with its lines
// numbered in a margin on the left (where the marks of the lines show too),
// the words of its language coloured, Tab indenting, and a find bar that
// Ctrl+F opens at its foot. Undo and redo are the editor's own.

#include <QPlainTextEdit>
#include <map>
#include <string>

#include "toolkit/qt/control_events.h"
#include "toolkit/qt/edit_box.h"

class QLineEdit;

namespace tk::detail {

class CodeHighlighter;

class CodeBox : public ControlWidget<QPlainTextEdit>, public EditBox {
 public:
  CodeBox(ControlId control, CodeLanguage language, QWidget* parent);

  QWidget* widget() override { return this; }
  std::string utf8Text() override;
  // A new text: no marks, nothing to undo, the caret on line 1.
  void replaceText(const QString& text) override;
  void append(const QString& text) override;
  void select(int from, int to) override;
  void makeReadOnly() override { setReadOnly(true); }

  void setLanguage(CodeLanguage language);
  void setLineMarks(int line, int marks);
  int lineMarks(int line) const;
  int caretLine() const;
  void setCaretLine(int line);
  // Whether the character at line, column (from 1) is drawn in a colour of
  // its own, for tests.
  bool coloured(int line, int column) const;
  // The margin, and where a line lies in it (an empty rectangle for a line
  // out of view), for tests.
  QWidget* margin() const { return margin_; }
  QRect lineInMargin(int line) const;

  // The margin's width and its painting, for the margin widget.
  int marginWidth() const;
  void paintMargin(QPaintEvent* event, QWidget* margin);
  void marginClicked(int y);

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void indent(bool inwards);
  void showFindBar();
  void findNext(bool backwards);
  void updateLineGrounds();
  void placeFindBar();

  QWidget* margin_;
  QLineEdit* findBar_;
  CodeHighlighter* highlighter_;
  std::map<int, int> marks_;
  // The program's own writes raise no Edited.
  bool writing_ = false;
  // Esc, then Tab, leaves the box: Tab itself indents.
  bool tabLeaves_ = false;
};

}  // namespace tk::detail
