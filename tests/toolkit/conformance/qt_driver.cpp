// The contract cases on the Qt backend, through real Qt events sent to the
// real widgets.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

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
  std::string SelectedText(const ByteText& control) override {
    return static_cast<QLineEdit*>(tk::testing::Widget(control))->selectedText().toStdString();
  }
  int TimerRemaining(const ByteText& timer) override {
    auto* native = tk::testing::Window()->findChild<QTimer*>(tk::testing::ToQString(timer));
    return native && native->isActive() ? native->remainingTime() : -1;
  }
};

}  // namespace

Driver& TheDriver() {
  static QtDriver driver;
  return driver;
}

}  // namespace conformance
