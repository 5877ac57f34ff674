// The contract cases on the Qt backend, through real Qt events sent to the
// real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "driver.h"
#include "toolkit/qt/testing.h"

namespace conformance {
namespace {

Qt::Key QtKey(int keyCode) {
  switch (keyCode) {
    case 27: return Qt::Key_Escape;
    case 13: return Qt::Key_Return;
    case 8: return Qt::Key_Backspace;
    default: return static_cast<Qt::Key>(keyCode);  // digits and capital letters are their ASCII codes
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

 private:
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
