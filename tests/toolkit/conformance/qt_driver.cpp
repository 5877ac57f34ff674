// The contract cases on the Qt backend, through real Qt events sent to the
// real widgets.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "driver.h"
#include "toolkit/qt/code_box.h"
#include "toolkit/qt/testing.h"

namespace conformance {
namespace {

Qt::Key QtKey(int keyCode) {
  switch (keyCode) {
    case 27: return Qt::Key_Escape;
    case 13: return Qt::Key_Return;
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 32: return Qt::Key_Space;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 46: return Qt::Key_Delete;
    default:
      if (keyCode >= 112 && keyCode <= 123) return static_cast<Qt::Key>(Qt::Key_F1 + (keyCode - 112));
      return static_cast<Qt::Key>(keyCode);  // digits and capital letters are their ASCII codes
  }
}

QTableView* GridView(const ByteText& grid) { return qobject_cast<QTableView*>(tk::testing::Widget(grid)); }

QModelIndex CellIndex(const ByteText& grid, int row, int column) {
  QTableView* view = GridView(grid);
  return view ? view->model()->index(row, column) : QModelIndex();
}

// The cell editor open in the grid, or nullptr.
QLineEdit* OpenEditor(QTableView* view) {
  return qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()));
}

// Types text into a widget: ASCII as keys, anything else as an input
// method commits it.
void TypeInto(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    if (character.unicode() < 0x80 && character.isPrint()) {
      QTest::keyClick(widget, static_cast<char>(character.unicode()));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(character);
      QApplication::sendEvent(widget, &commit);
    }
  }
}

// The open-file dialog showing, or nullptr.
QFileDialog* ShownFileDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

class QtDriver : public Driver {
 public:
  bool WindowShown() override {
    QWidget* window = tk::testing::Window();
    return window && window->isVisible();
  }
  bool WaitFor(const std::function<bool()>& condition) override {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
      if (elapsed.elapsed() > 1000) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  void Wait(int milliseconds) override { QTest::qWait(milliseconds); }
  void Press(const ByteText& control, int keyCode, const std::string& typed, bool autoRepeat) override {
    QKeyEvent event(QEvent::KeyPress, QtKey(keyCode), Qt::NoModifier, QString::fromUtf8(typed), autoRepeat);
    QApplication::sendEvent(tk::testing::Widget(control), &event);
  }
  void Release(const ByteText& control, int keyCode, bool autoRepeat) override {
    QKeyEvent event(QEvent::KeyRelease, QtKey(keyCode), Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(tk::testing::Widget(control), &event);
  }
  void DoubleClick(const ByteText& control, int x, int y) override {
    QWidget* widget = tk::testing::Widget(control);
    const QPoint at(x, y);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
  }
  void Paste(const ByteText& control, const std::string& utf8) override {
    static_cast<QLineEdit*>(tk::testing::Widget(control))->setText(QString::fromUtf8(utf8));
  }
  void PressButton(const ByteText& control, int x, int y) override {
    QTest::mousePress(tk::testing::Widget(control), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  }
  // Qt's mouse grab sends the release to the widget pressed, wherever the
  // pointer is by then.
  void ReleaseButton(const ByteText& control, int x, int y) override {
    QTest::mouseRelease(tk::testing::Widget(control), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  }
  void PasteKey(const ByteText& control, const std::string& utf8) override {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8));
    QWidget* widget = tk::testing::Widget(control);
    widget->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
  }
  bool FileDialogShown() override { return ShownFileDialog() != nullptr; }
  void ChooseInDialog(const std::string& name, const std::string& bytes) override {
    QFileDialog* dialog = ShownFileDialog();
    if (dialog->acceptMode() == QFileDialog::AcceptSave) {
      // A new file's name typed in: nothing there to ask about overwriting.
      if (!folder_) folder_ = std::make_unique<QTemporaryDir>();
      dialog->selectFile(QDir(folder_->path()).filePath(QString::fromUtf8(name)));
      static_cast<QDialog*>(dialog)->accept();
      return;
    }
    dialog->selectFile(Write(name, bytes));
    // The dialog's own accept, as its Open button runs it.
    static_cast<QDialog*>(dialog)->accept();
  }
  void CancelDialog() override { ShownFileDialog()->reject(); }
  // Enter, move and drop, as a file manager's drag sends them; the drop
  // only where the move was accepted. Such a drag offers the file's path as
  // text too, which an edit box would take.
  void DropFile(const ByteText& control, const std::string& name, const std::string& bytes) override {
    const QString path = Write(name, bytes);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    data.setText(path);
    QWidget* widget = tk::testing::Widget(control);
    const QPoint at = widget->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted()) return;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    if (!move.isAccepted()) return;
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
  }
  std::string SelectedText(const ByteText& control) override {
    return static_cast<QLineEdit*>(tk::testing::Widget(control))->selectedText().toStdString();
  }
  int TimerRemaining(const ByteText& timer) override {
    auto* native = tk::testing::Window()->findChild<QTimer*>(tk::testing::ToQString(timer));
    return native && native->isActive() ? native->remainingTime() : -1;
  }
  // The file in the driver's folder, where the dialog or the drop took it
  // from, written anew.
  void RewriteChosenFile(const std::string& name, const std::string& bytes) override { Write(name, bytes); }
  bool RemoveFileOnDisk(const std::string& name) override {
    return folder_ && QFile::remove(QDir(folder_->path()).filePath(QString::fromUtf8(name)));
  }
  std::string FileOnDisk(const std::string& name) override {
    if (!folder_) return "";
    QFile file(QDir(folder_->path()).filePath(QString::fromUtf8(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }
  // Typed into the dialog's file name field, each name in quotes, as a
  // user choosing several files types or clicks them.
  void ChooseManyInDialog(const std::vector<std::pair<std::string, std::string>>& files) override {
    QFileDialog* dialog = ShownFileDialog();
    QString names;
    for (const auto& [name, bytes] : files) {
      const QString path = Write(name, bytes);
      dialog->setDirectory(QFileInfo(path).absolutePath());
      names += QStringLiteral("\"%1\" ").arg(QFileInfo(path).fileName());
    }
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    field->setText(names.trimmed());
    static_cast<QDialog*>(dialog)->accept();
  }
  bool Shown(const ByteText& control) override {
    const QWidget* widget = tk::testing::Widget(control);
    return widget && widget->isVisible();
  }
  std::string HeardName(const ByteText& control) override {
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(tk::testing::Widget(control));
    return heard ? heard->text(QAccessible::Name).toStdString() : "";
  }
  // The scroll bar's thumb dragged: held down, moved, let go.
  void ScrollGrid(const ByteText& grid, int row) override {
    QScrollBar* bar = GridView(grid)->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(row);
    bar->setSliderDown(false);
  }
  void ClickCell(const ByteText& grid, int row, int column) override {
    QTableView* view = GridView(grid);
    const QRect cell = view->visualRect(CellIndex(grid, row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }
  // From the keyboard: the cursor moved to the cell with the arrows, F2,
  // then the new text over the old. A double click would open the edit too,
  // but its first click chooses the cell (Clicked), which is not what the
  // cases count.
  void EditCell(const ByteText& grid, int row, int column, const std::string& typed, bool commit) override {
    QTableView* view = GridView(grid);
    view->setFocus(Qt::TabFocusReason);
    auto key = [view](Qt::Key code) { QTest::keyClick(view, code); };
    if (!view->currentIndex().isValid()) key(Qt::Key_Down);
    for (int guard = 0; guard < 1000 && view->currentIndex().row() != row; ++guard) {
      key(view->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
    }
    for (int guard = 0; guard < 100 && view->currentIndex().column() != column; ++guard) {
      key(view->currentIndex().column() < column ? Qt::Key_Right : Qt::Key_Left);
    }
    key(Qt::Key_F2);
    QLineEdit* editor = OpenEditor(view);
    if (!editor) return;  // the cell takes no typing
    editor->selectAll();
    TypeInto(editor, QString::fromUtf8(typed));
    QTest::keyClick(editor, commit ? Qt::Key_Return : Qt::Key_Escape);
  }
  // A cell shows while its row lies whole inside the view.
  std::string ShownCell(const ByteText& grid, int row, int column) override {
    QTableView* view = GridView(grid);
    const QModelIndex cell = CellIndex(grid, row, column);
    if (!cell.isValid()) return "";
    const QRect at = view->visualRect(cell);
    if (at.top() < 0 || at.bottom() >= view->viewport()->height()) return "";
    return cell.data(Qt::DisplayRole).toString().toStdString();
  }
  std::string HeardCell(const ByteText& grid, int row, int column) override {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(GridView(grid));
    if (!table || !table->tableInterface()) return "";
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
    return cell ? cell->text(QAccessible::Name).toStdString() : "";
  }
  int ShownTop(const ByteText& grid) override { return GridView(grid)->verticalScrollBar()->value(); }
  void ChoosePage(const ByteText& tabBar, int page) override {
    auto* bar = qobject_cast<QTabBar*>(tk::testing::Widget(tabBar));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
  }
  int ShownPage(const ByteText& tabBar) override {
    return qobject_cast<QTabBar*>(tk::testing::Widget(tabBar))->currentIndex();
  }
  void TypeCode(const ByteText& box, const std::string& utf8) override {
    tk::detail::CodeBox* code = Code(box);
    code->setFocus(Qt::OtherFocusReason);
    const QStringList lines = QString::fromUtf8(utf8).split(QLatin1Char('\n'));
    for (qsizetype at = 0; at < lines.size(); ++at) {
      if (at > 0) QTest::keyClick(code, Qt::Key_Return);
      if (!lines[at].isEmpty()) QTest::keyClicks(code, lines[at]);
    }
  }
  void PressInCode(const ByteText& box, int keyCode, int modifiers) override {
    Qt::KeyboardModifiers keys;
    if (modifiers & 1) keys |= Qt::ControlModifier;
    if (modifiers & 2) keys |= Qt::ShiftModifier;
    if (modifiers & 4) keys |= Qt::AltModifier;
    const Qt::Key key = keyCode == 9 && (modifiers & 2) ? Qt::Key_Backtab : QtKey(keyCode);
    Code(box)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Code(box), key, keys);
  }
  void ClickLineMargin(const ByteText& box, int line) override {
    tk::detail::CodeBox* code = Code(box);
    const QRect at = code->lineInMargin(line);
    QTest::mouseClick(code->margin(), Qt::LeftButton, Qt::NoModifier, QPoint(6, at.center().y()));
  }
  std::string ShownCode(const ByteText& box) override { return Code(box)->utf8Text(); }
  int ShownLineMarks(const ByteText& box, int line) override { return Code(box)->lineMarks(line); }
  int ShownCaretLine(const ByteText& box) override { return Code(box)->caretLine(); }
  bool ShownColoured(const ByteText& box, int line, int column) override { return Code(box)->coloured(line, column); }

 private:
  static tk::detail::CodeBox* Code(const ByteText& box) {
    return dynamic_cast<tk::detail::CodeBox*>(tk::testing::Widget(box));
  }

  // Writes a file of this name and contents in a folder of the driver's
  // own; returns its path.
  QString Write(const std::string& name, const std::string& bytes) {
    if (!folder_) folder_ = std::make_unique<QTemporaryDir>();
    const QString path = QDir(folder_->path()).filePath(QString::fromUtf8(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
      qFatal("cannot write %s", qPrintable(path));
    }
    return path;
  }

  std::unique_ptr<QTemporaryDir> folder_;
};

}  // namespace

Driver& TheDriver() {
  static QtDriver driver;
  return driver;
}

}  // namespace conformance
