/*
 * Implements the code editor control: a QPlainTextEdit whose document is coloured line by line by
 * a syntax highlighter for C or 8051 assembly, with a child margin widget that paints line numbers
 * and per-line marks and turns clicks into Clicked inputs carrying the line. Line marks live in
 * marks_, a map from 1-based line to bit flags; setLineMarks stores them, repaints the margin and
 * rebuilds the full-width line backgrounds. Programmatic writes set writing_ so textChanged raises
 * no Edited input, while user edits do. Key handling adds Tab indentation, auto-indent on Return
 * and a find bar over the base editor, and mouse button events on the viewport are routed to the
 * toolkit after the editor has handled them.
 */
#include "toolkit/qt/code_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/window_input.h"

namespace tk::detail {

// The words of the two languages, coloured by kind: C with the 8051's own
// qualifiers as SDCC and the textbooks write them, and the 8051's assembly
// with the directives of both assemblers a learner meets.
class CodeHighlighter : public QSyntaxHighlighter {
 public:
  // Each format is built once here; the highlight routines only apply them to spans.
  explicit CodeHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    keyword_.setForeground(QColor(0x00, 0x00, 0xC0));
    keyword_.setFontWeight(QFont::Bold);
    comment_.setForeground(QColor(0x00, 0x80, 0x00));
    text_.setForeground(QColor(0xA0, 0x40, 0x00));
    number_.setForeground(QColor(0x90, 0x00, 0x90));
    preprocessor_.setForeground(QColor(0x80, 0x40, 0x80));
    register_.setForeground(QColor(0x00, 0x70, 0x80));
  }

  // The early return skips rehighlight, which recolours every block, when nothing changes; since
  // language_ starts as C, a box created for C costs no extra pass.
  void setLanguage(CodeLanguage language) {
    if (language == language_) return;
    language_ = language;
    rehighlight();
  }

 protected:
  // Qt calls this once per block, that is once per line, whenever the block needs colouring; the
  // language picks one of two independent scanners.
  void highlightBlock(const QString& line) override {
    if (language_ == CodeLanguage::C) {
      highlightC(line);
    } else {
      highlightAssembly(line);
    }
  }

 private:
  // A leading dot lets assembly directives such as .ORG be read as one word; a dot is not a word
  // part, so it can only begin a word.
  static bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('.'); }
  static bool IsWordPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

  // A number as C or either assembler writes it: 0x1F, 1FH, 0101B, 42.
  static qsizetype NumberEnd(const QString& line, qsizetype at) {
    // Letters count as well as digits so that hex digits and suffixes stay in one span: in "1FH,"
    // from 0 it stops at the comma and returns 3.
    qsizetype end = at;
    while (end < line.size() && (line.at(end).isLetterOrNumber() || line.at(end) == QLatin1Char('_'))) ++end;
    return end;
  }

  // A quoted text, its end past the closing quote (or the line's end).
  static qsizetype QuotedEnd(const QString& line, qsizetype at) {
    // A backslash steps over the next character, so an escaped quote does not close the text: for
    // "a\"b" from 0 the scan stops at 5 and returns 6. The min keeps the result at line.size()
    // when the text is unclosed or ends on a backslash.
    const QChar quote = line.at(at);
    qsizetype end = at + 1;
    while (end < line.size() && line.at(end) != quote) end += line.at(end) == QLatin1Char('\\') ? 2 : 1;
    return std::min<qsizetype>(end + 1, line.size());
  }

  void highlightC(const QString& line) {
    // Static, so the set is built once for all highlighters; bare and underscore-prefixed
    // spellings of the qualifiers are both keywords.
    static const QSet<QString> kKeywords = {
        "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
        "float", "for", "goto", "if", "inline", "int", "long", "register", "return", "short", "signed", "sizeof",
        "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "bool",
        "_Bool", "__sbit", "__sfr", "__sfr16", "__sfr32", "__bit", "__at", "__interrupt", "__using", "__code",
        "__data", "__idata", "__xdata", "__pdata", "__near", "__far", "__critical", "__naked", "__reentrant",
        "__asm", "__endasm", "__asm__", "sbit", "sfr", "sfr16", "bit", "interrupt", "using", "code", "data",
        "idata", "xdata", "pdata", "bdata", "reentrant", "_at_"};
    qsizetype at = 0;
    int state = previousBlockState() == 1 ? 1 : 0;
    if (state == 1) {
      const qsizetype close = line.indexOf(QLatin1String("*/"));
      const qsizetype end = close < 0 ? line.size() : close + 2;
      setFormat(0, static_cast<int>(end), comment_);
      if (close < 0) {
        setCurrentBlockState(1);
        return;
      }
      at = end;
    }
    // Reset before scanning so that a line which no longer opens a comment stops carrying state 1;
    // when a block's state changes Qt rehighlights the following block.
    setCurrentBlockState(0);
    const qsizetype firstText = [&] {
      qsizetype first = at;
      while (first < line.size() && line.at(first).isSpace()) ++first;
      return first;
    }();
    // Only a # at the line's first non-blank character counts, and only when no carried-over
    // comment ended on this line; the rest of the line gets the directive format, which later
    // spans for comments, texts, numbers and keywords overwrite.
    if (at == 0 && firstText < line.size() && line.at(firstText) == QLatin1Char('#')) {
      setFormat(static_cast<int>(firstText), static_cast<int>(line.size() - firstText), preprocessor_);
    }
    // Each branch colours one span and moves at past it; any other character advances by one.
    while (at < line.size()) {
      const QChar c = line.at(at);
      // A // comment runs to the line's end, and the state is already 0.
      if (c == QLatin1Char('/') && at + 1 < line.size() && line.at(at + 1) == QLatin1Char('/')) {
        setFormat(static_cast<int>(at), static_cast<int>(line.size() - at), comment_);
        return;
      }
      if (c == QLatin1Char('/') && at + 1 < line.size() && line.at(at + 1) == QLatin1Char('*')) {
        const qsizetype close = line.indexOf(QLatin1String("*/"), at + 2);
        const qsizetype end = close < 0 ? line.size() : close + 2;
        setFormat(static_cast<int>(at), static_cast<int>(end - at), comment_);
        if (close < 0) {
          setCurrentBlockState(1);
          return;
        }
        at = end;
      } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        const qsizetype end = QuotedEnd(line, at);
        setFormat(static_cast<int>(at), static_cast<int>(end - at), text_);
        at = end;
      } else if (c.isDigit()) {
        const qsizetype end = NumberEnd(line, at);
        setFormat(static_cast<int>(at), static_cast<int>(end - at), number_);
        at = end;
      } else if (c.isLetter() || c == QLatin1Char('_')) {
        qsizetype end = at;
        while (end < line.size() && IsWordPart(line.at(end))) ++end;
        if (kKeywords.contains(line.mid(at, end - at))) {
          setFormat(static_cast<int>(at), static_cast<int>(end - at), keyword_);
        }
        at = end;
      } else {
        ++at;
      }
    }
  }

  // Assembly has no multi-line comments, so every line sets state 0 and no line depends on the one
  // above.
  void highlightAssembly(const QString& line) {
    static const QSet<QString> kMnemonics = {
        "ACALL", "ADD", "ADDC", "AJMP", "ANL", "CALL", "CJNE", "CLR", "CPL", "DA", "DEC", "DIV", "DJNZ", "INC",
        "JB", "JBC", "JC", "JMP", "JNB", "JNC", "JNZ", "JZ", "LCALL", "LJMP", "MOV", "MOVC", "MOVX", "MUL", "NOP",
        "ORL", "POP", "PUSH", "RET", "RETI", "RL", "RLC", "RR", "RRC", "SETB", "SJMP", "SUBB", "SWAP", "XCH",
        "XCHD", "XRL"};
    static const QSet<QString> kDirectives = {
        "ORG", "DB", "DW", "DS", "EQU", "SET", "BIT", "DATA", "IDATA", "XDATA", "CODE", "END", "CSEG", "DSEG",
        "XSEG", "ISEG", "BSEG", "USING", "AT", "SEGMENT", "RSEG", "PUBLIC", "EXTRN", "NAME", "$INCLUDE"};
    // The @ forms match because @ may start a word: "@R0" is read as @ followed by the word part
    // R0.
    static const QSet<QString> kRegisters = {"A", "AB", "C", "DPTR", "PC", "R0", "R1", "R2", "R3",
                                             "R4", "R5", "R6", "R7", "@R0", "@R1", "@DPTR", "@A"};
    setCurrentBlockState(0);
    qsizetype at = 0;
    while (at < line.size()) {
      const QChar c = line.at(at);
      if (c == QLatin1Char(';')) {
        setFormat(static_cast<int>(at), static_cast<int>(line.size() - at), comment_);
        return;
      }
      if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        const qsizetype end = QuotedEnd(line, at);
        setFormat(static_cast<int>(at), static_cast<int>(end - at), text_);
        at = end;
      } else if (c.isDigit() || (c == QLatin1Char('#') && at + 1 < line.size() && line.at(at + 1).isDigit())) {
        const qsizetype end = NumberEnd(line, at + (c == QLatin1Char('#') ? 1 : 0));
        setFormat(static_cast<int>(at), static_cast<int>(end - at), number_);
        at = end;
      } else if (IsWordStart(c) || c == QLatin1Char('@') || c == QLatin1Char('$')) {
        qsizetype end = at + 1;
        while (end < line.size() && IsWordPart(line.at(end))) ++end;
        // Uppercasing makes every lookup case-insensitive, so mov, Mov and MOV all match; any word
        // starting with a dot takes the directive format whatever follows it.
        const QString word = line.mid(at, end - at).toUpper();
        if (word.startsWith(QLatin1Char('.'))) {
          setFormat(static_cast<int>(at), static_cast<int>(end - at), preprocessor_);
        } else if (kMnemonics.contains(word)) {
          setFormat(static_cast<int>(at), static_cast<int>(end - at), keyword_);
        } else if (kDirectives.contains(word)) {
          setFormat(static_cast<int>(at), static_cast<int>(end - at), preprocessor_);
        } else if (kRegisters.contains(word)) {
          setFormat(static_cast<int>(at), static_cast<int>(end - at), register_);
        }
        at = end;
      } else {
        ++at;
      }
    }
  }

  // Starts as C, so setLanguage(C) at construction does no extra rehighlight.
  CodeLanguage language_ = CodeLanguage::C;
  QTextCharFormat keyword_, comment_, text_, number_, preprocessor_, register_;
};

namespace {

// Spaces per indentation step; the tab stop is the same four space widths, so a tab character and
// a Tab key press line up.
constexpr int kIndent = 4;

// Sits over the box's left viewport margin and holds no state: size, painting and clicks all go
// back to the box.
class Margin : public QWidget {
 public:
  explicit Margin(CodeBox* box) : QWidget(box), box_(box) {
    // The margin is the box's: its clicks are breakpoints, not the window's.
    setAttribute(Qt::WA_NoMousePropagation);
    setCursor(Qt::PointingHandCursor);
  }
  // Only the width matters; the box sets the height when it places the margin.
  QSize sizeHint() const override { return {box_->marginWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { box_->paintMargin(event, this); }
  void mousePressEvent(QMouseEvent* event) override {
    // Only y is passed; the box maps it to a line using the same block walk as its painting.
    box_->marginClicked(static_cast<int>(event->position().y()));
    event->accept();
  }

 private:
  CodeBox* box_;
};

}  // namespace

// The highlighter is attached to the document in the initializer, so it colours any text set from
// then on.
CodeBox::CodeBox(ControlId control, CodeLanguage language, QWidget* parent)
    : ControlWidget<QPlainTextEdit>(control, parent),
      margin_(new Margin(this)),
      findBar_(new QLineEdit(this)),
      highlighter_(new CodeHighlighter(document())) {
  margin_->setObjectName(QStringLiteral("margin"));
  highlighter_->setLanguage(language);
  // Code keeps its lines whole, and Tab is indentation here.
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  setTabChangesFocus(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The tab stop uses the font the widget has at this point.
  setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * kIndent);
  findBar_->hide();
  findBar_->setAccessibleName(QStringLiteral("查找"));
  findBar_->setPlaceholderText(QStringLiteral("查找（Enter 下一个，Shift+Enter 上一个，Esc 关闭）"));
  // Plain Enter searches forward through returnPressed; Shift+Enter, Esc and F3 are taken earlier
  // by the event filter installed next.
  connect(findBar_, &QLineEdit::returnPressed, this, [this] { findNext(false); });
  findBar_->installEventFilter(this);
  // A new line count can need a wider margin, for example going from 99 to 100 lines adds a digit,
  // so the viewport margin is recomputed, keeping the bottom space while the find bar is open; the
  // backgrounds are rebuilt so each marked line number points at the block now holding it.
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] {
    setViewportMargins(marginWidth(), 0, 0, findBar_->isVisible() ? findBar_->height() : 0);
    updateLineGrounds();
  });
  // When the editor scrolls, dy is non-zero and the margin scrolls by the same pixels to keep
  // numbers beside their lines; otherwise only the margin strip beside the repainted area is
  // redrawn.
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy != 0) {
      margin_->scroll(0, dy);
    } else {
      margin_->update(0, rect.y(), margin_->width(), rect.height());
    }
  });
  // Only user edits reach the program; replaceText and append set writing_ around their own
  // writes.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (writing_) return;
    Deliver({.kind = InputKind::Edited, .control = controlId(), .phase = Phase::AfterControl});
  });
  setViewportMargins(marginWidth(), 0, 0, 0);
}

// The raw text keeps each block break as U+2029 and each soft break as U+2028; both become \n so
// the program sees plain lines.
std::string CodeBox::utf8Text() {
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return ToUtf8(text);
}

// Clearing marks follows the new text, since the old line numbers no longer apply; the empty
// grounds and margin repaint show that at once.
void CodeBox::replaceText(const QString& text) {
  writing_ = true;
  setPlainText(text);  // empties the undo history too
  writing_ = false;
  marks_.clear();
  moveCursor(QTextCursor::Start);
  updateLineGrounds();
  margin_->update();
}

// A separate cursor at the end leaves the user's caret and selection where they were; marks are
// kept, and the insertion joins the undo history.
void CodeBox::append(const QString& text) {
  writing_ = true;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  writing_ = false;
}

// characterCount() includes the final block separator, so the last valid position is one less: in
// a 10-character single line the count is 11 and positions run 0 to 10. from becomes the anchor
// and to the caret, so to below from selects backwards.
void CodeBox::select(int from, int to) {
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(from, 0, document()->characterCount() - 1));
  cursor.setPosition(std::clamp(to, 0, document()->characterCount() - 1), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

void CodeBox::setLanguage(CodeLanguage language) { highlighter_->setLanguage(language); }

// kLinePlain removes the entry, so marks_ holds marked lines only; a line past the end stays in
// marks_ but draws nothing until the text reaches it.
void CodeBox::setLineMarks(int line, int marks) {
  if (marks == kLinePlain) {
    marks_.erase(line);
  } else {
    marks_[line] = marks;
  }
  updateLineGrounds();
  margin_->update();
}

int CodeBox::lineMarks(int line) const {
  const auto found = marks_.find(line);
  return found == marks_.end() ? kLinePlain : found->second;
}

// Block numbers start at 0, lines at 1.
int CodeBox::caretLine() const { return textCursor().blockNumber() + 1; }

void CodeBox::setCaretLine(int line) {
  const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 1, blockCount()) - 1);
  QTextCursor cursor(block);
  setTextCursor(cursor);
  centerCursor();
}

// Reads the highlighter's output from the layout's format ranges: true if a range covering the
// 0-based position sets a foreground. Backgrounds from line marks are extra selections, not layout
// formats, so they do not count.
bool CodeBox::coloured(int line, int column) const {
  const QTextBlock block = document()->findBlockByNumber(line - 1);
  if (!block.isValid() || block.layout() == nullptr) return false;
  const int position = column - 1;
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    if (position >= range.start && position < range.start + range.length && range.format.hasProperty(QTextFormat::ForegroundBrush)) {
      return true;
    }
  }
  return false;
}

// Viewport coordinates serve as margin coordinates because both start at contentsRect().top();
// only a line past the document gives an empty rectangle.
QRect CodeBox::lineInMargin(int line) const {
  const QTextBlock block = document()->findBlockByNumber(line - 1);
  if (!block.isValid()) return {};
  const QRectF at = blockBoundingGeometry(block).translated(contentOffset());
  return QRect(0, qRound(at.top()), margin_->width(), qRound(at.height()));
}

// Two digit widths at least, and one more for each power of ten from 100: 99 lines give 2, 100
// give 3, 1000 give 4.
int CodeBox::marginWidth() const {
  int digits = 2;
  for (int count = std::max(1, blockCount()); count >= 100; count /= 10) ++digits;
  // The numbers, and a column for a mark's sign on their left.
  return 18 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits + 6;
}

// Walks the blocks from the first visible one, adding each block's height to find the next top,
// and stops once a top passes the dirty rectangle's bottom; signs are centred on one font line,
// not the whole block.
void CodeBox::paintMargin(QPaintEvent* event, QWidget* margin) {
  QPainter painter(margin);
  painter.fillRect(event->rect(), QColor(0xF0, 0xF0, 0xF0));
  painter.setRenderHint(QPainter::Antialiasing);
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  const int height = fontMetrics().height();
  while (block.isValid() && top <= event->rect().bottom()) {
    const int bottom = top + qRound(blockBoundingRect(block).height());
    if (block.isVisible() && bottom >= event->rect().top()) {
      const int line = block.blockNumber() + 1;
      const int marks = lineMarks(line);
      if (marks & kLineBreakpoint) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xD0, 0x20, 0x20));
        painter.drawEllipse(QRectF(3, top + (height - 11) / 2.0, 11, 11));
      }
      // The current-line arrow takes the sign column over the error "!", but an error still draws
      // the line number in red.
      if (marks & kLineCurrent) {
        painter.setPen(QPen(QColor(0x10, 0x50, 0xC0), 2));
        painter.setBrush(QColor(0x10, 0x50, 0xC0));
        const qreal middle = top + height / 2.0;
        const QPointF arrow[] = {{4, middle - 4}, {12, middle}, {4, middle + 4}};
        painter.drawPolygon(arrow, 3);
      } else if (marks & kLineError) {
        painter.setPen(QColor(0xC0, 0x00, 0x00));
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(QRect(2, top, 14, height), Qt::AlignCenter, QStringLiteral("!"));
        painter.setFont(font());
      }
      painter.setPen(marks & kLineError ? QColor(0xC0, 0x00, 0x00) : QColor(0x70, 0x70, 0x70));
      painter.drawText(QRect(18, top, margin->width() - 22, height), Qt::AlignRight, QString::number(line));
    }
    block = block.next();
    top = bottom;
  }
}

// The same walk as paintMargin from the first visible block; a click below the last line matches
// no block and delivers nothing. The delivered y is the 1-based line, x is always 0.
void CodeBox::marginClicked(int y) {
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid()) {
    const int bottom = top + qRound(blockBoundingRect(block).height());
    if (y >= top && y < bottom) {
      Deliver({.kind = InputKind::Clicked, .control = controlId(), .phase = Phase::AfterControl, .x = 0,
               .y = block.blockNumber() + 1});
      return;
    }
    block = block.next();
    top = bottom;
  }
}

// Only error and current marks get a background, breakpoints showing in the margin alone; the
// current colour wins when both are set. setExtraSelections replaces the whole list, so each call
// rebuilds it from marks_.
void CodeBox::updateLineGrounds() {
  QList<QTextEdit::ExtraSelection> grounds;
  for (const auto& [line, marks] : marks_) {
    if (!(marks & (kLineError | kLineCurrent))) continue;
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (!block.isValid()) continue;
    QTextEdit::ExtraSelection ground;
    ground.format.setBackground((marks & kLineCurrent) ? QColor(0xCC, 0xE4, 0xFF) : QColor(0xFF, 0xD8, 0xD8));
    ground.format.setProperty(QTextFormat::FullWidthSelection, true);
    ground.cursor = QTextCursor(block);
    grounds.append(ground);
  }
  setExtraSelections(grounds);
}

// The base resize runs first so contentsRect is current; the margin covers the left strip for the
// full height and the find bar moves to the new bottom.
void CodeBox::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect inside = contentsRect();
  margin_->setGeometry(QRect(inside.left(), inside.top(), marginWidth(), inside.height()));
  placeFindBar();
}

// bottom() is the last pixel row, hence the + 1: with a top of 0, a height of 200 and a bar 24
// high, bottom is 199 and the bar spans rows 176 to 199.
void CodeBox::placeFindBar() {
  const QRect inside = contentsRect();
  const int height = findBar_->sizeHint().height();
  findBar_->setGeometry(inside.left(), inside.bottom() - height + 1, inside.width(), height);
}

// The bar is placed before it shows, and the viewport's bottom margin reserves its height so the
// last lines are not hidden under it.
void CodeBox::showFindBar() {
  placeFindBar();
  findBar_->show();
  setViewportMargins(marginWidth(), 0, 0, findBar_->height());
  const QString selected = textCursor().selectedText();
  // A selection spanning lines holds U+2029 and is not used to seed the search.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) findBar_->setText(selected);
  findBar_->selectAll();
  findBar_->setFocus(Qt::ShortcutFocusReason);
}

// An empty search does nothing. The search runs from the caret without case sensitivity; if
// nothing is found it starts again from the document's start, or its end when searching backwards,
// and if that fails too the selection stays.
void CodeBox::findNext(bool backwards) {
  const QString wanted = findBar_->text();
  if (wanted.isEmpty()) return;
  const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  if (!find(wanted, flags)) {
    // Round from the other end, as a find bar does.
    QTextCursor from(document());
    if (backwards) from.movePosition(QTextCursor::End);
    const QTextCursor found = document()->find(wanted, from, flags);
    if (!found.isNull()) setTextCursor(found);
  }
}

// Without a selection, Tab pads to the next multiple of four: at column 6 it inserts 2 spaces, at
// column 8 it inserts 4. Otherwise every line from the selection's first to its last is shifted,
// or the caret's line alone.
void CodeBox::indent(bool inwards) {
  QTextCursor cursor = textCursor();
  if (!cursor.hasSelection() && inwards) {
    const int column = cursor.positionInBlock();
    cursor.insertText(QString(kIndent - column % kIndent, QLatin1Char(' ')));
    return;
  }
  const int start = cursor.selectionStart();
  const int end = cursor.selectionEnd();
  QTextBlock block = document()->findBlock(start);
  // With end - 1, a selection ending at the start of a line does not take that line in.
  const QTextBlock last = document()->findBlock(cursor.hasSelection() && end > start ? end - 1 : end);
  // The edit block makes the shift of all lines one undo step.
  cursor.beginEditBlock();
  while (block.isValid()) {
    QTextCursor line(block);
    if (inwards) {
      line.insertText(QString(kIndent, QLatin1Char(' ')));
    } else {
      const QString text = block.text();
      int remove = 0;
      // Outdenting removes one leading tab, or else up to four leading spaces, and nothing from a
      // line without either.
      if (text.startsWith(QLatin1Char('\t'))) {
        remove = 1;
      } else {
        while (remove < kIndent && remove < text.size() && text.at(remove) == QLatin1Char(' ')) ++remove;
      }
      line.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, remove);
      line.removeSelectedText();
    }
    if (block == last) break;
    block = block.next();
  }
  cursor.endEditBlock();
}

void CodeBox::keyPressEvent(QKeyEvent* event) {
  // Shift is allowed in a plain key, so Shift+Tab arrives as Backtab and outdents.
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (event->matches(QKeySequence::Find)) {
    showFindBar();
    return;
  }
  if (event->key() == Qt::Key_F3) {
    findNext(event->modifiers() & Qt::ShiftModifier);
    return;
  }
  // Esc arms tabLeaves_ for the next key and still reaches the base editor.
  if (event->key() == Qt::Key_Escape) {
    tabLeaves_ = true;
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && plain) {
    // The flag is cleared whether or not it was set, so only a Tab straight after Esc moves focus;
    // every other key also clears it below, except Find and F3, which return first.
    if (std::exchange(tabLeaves_, false)) {
      focusNextPrevChild(event->key() == Qt::Key_Tab);
      return;
    }
    if (isReadOnly()) {
      focusNextPrevChild(event->key() == Qt::Key_Tab);
      return;
    }
    indent(event->key() == Qt::Key_Tab);
    return;
  }
  tabLeaves_ = false;
  // Copies the line's leading spaces and tabs, but no more than the caret's column: with the caret
  // at column 2 in "    x", two spaces are copied.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain && !isReadOnly()) {
    // The new line starts where the one above did.
    const QString above = textCursor().block().text();
    qsizetype spaces = 0;
    while (spaces < above.size() && (above.at(spaces) == QLatin1Char(' ') || above.at(spaces) == QLatin1Char('\t'))) {
      ++spaces;
    }
    const int column = textCursor().positionInBlock();
    textCursor().insertText(QStringLiteral("\n") + above.left(std::min<qsizetype>(spaces, column)));
    ensureCursorVisible();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// Accepting the override keeps the window's shortcuts from taking these keys, so they arrive as
// key presses through the control routing and keyPressEvent.
bool CodeBox::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // The box's own keys before the window's shortcuts.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Find) || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      event->accept();
      return true;
    }
  }
  return ControlWidget<QPlainTextEdit>::event(event);
}

// Only key presses in the find bar are handled here; plain Enter passes on to the bar's
// returnPressed.
bool CodeBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == findBar_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Esc closes the bar, gives back its bottom space and returns focus to the text.
    if (key->key() == Qt::Key_Escape) {
      findBar_->hide();
      setViewportMargins(marginWidth(), 0, 0, 0);
      setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
      findNext(true);
      return true;
    }
    if (key->key() == Qt::Key_F3) {
      findNext(key->modifiers() & Qt::ShiftModifier);
      return true;
    }
  }
  return QPlainTextEdit::eventFilter(watched, event);
}

// Clicks land on the viewport, a child, so they are routed here with positions mapped to the box;
// file drags go to the window first, and other events reach the editor unchanged.
bool CodeBox::viewportEvent(QEvent* event) {
  if (RouteFileDrag(event)) return true;
  if (!IsMouseButtonEvent(event)) return QPlainTextEdit::viewportEvent(event);
  return RouteMouseEvent(controlId(), this, viewport(), event,
                         [this](QEvent* e) { return QPlainTextEdit::viewportEvent(e); });
}

}  // namespace tk::detail
