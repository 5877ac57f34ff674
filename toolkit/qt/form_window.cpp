#include "toolkit/qt/form_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "toolkit/backend.h"
#include "toolkit/qt/key_codes.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/window_input.h"

namespace tk::detail {

FormWindow::FormWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
  // A file dropped anywhere on the window is the window's; the controls
  // that take no drops of their own leave it to the window.
  setAcceptDrops(true);
}

// Qt reads "[*]" in a title as a placeholder; doubled, it shows as written.
void FormWindow::setCaption(const std::string& caption) {
  setWindowTitle(ToQString(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

bool FormWindow::focusIsOnWindow() const {
  const QWidget* focus = focusWidget();
  return focus == nullptr || focus == this;
}

bool FormWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // A key a control left unused arrives here too; it is that control's
      // key, which the control has already delivered, Esc among them: the
      // core alone decides whether Esc closes the window.
      if (focusIsOnWindow()) {
        const Input input{.kind = InputKind::KeyDown,
                          .control = kWindowId,
                          .phase = Phase::BeforeControl,
                          .keyCode = KeyCodeOf(*key),
                          .modifiers = ModifierBitsOf(*key),
                          .autoRepeat = key->isAutoRepeat()};
        if (Deliver(input) == Verdict::Cancel) return true;
        if (IsWindowPaste(*key, this)) {
          DeliverClipboardPaste();
          return true;
        }
      }
      return QWidget::event(event);
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool result = QWidget::event(event);
      if (focusIsOnWindow()) {
        Deliver({.kind = InputKind::KeyUp,
                 .control = kWindowId,
                 .phase = Phase::AfterControl,
                 .keyCode = KeyCodeOf(*key),
                 .modifiers = ModifierBitsOf(*key),
                 .autoRepeat = key->isAutoRepeat()});
      }
      return result;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        const QPoint at = mouse->position().toPoint();
        Input input{.kind = InputKind::LeftButtonDown,
                    .control = kWindowId,
                    .phase = Phase::AfterControl,
                    .modifiers = ModifierBitsOf(mouse->modifiers()),
                    .x = at.x(),
                    .y = at.y()};
        if (event->type() == QEvent::MouseButtonRelease) input.kind = InputKind::LeftButtonUp;
        Deliver(input);
        // The second press of a double click is a press too (control_events.cpp).
        if (event->type() == QEvent::MouseButtonDblClick) {
          input.kind = InputKind::DoubleClick;
          Deliver(input);
        }
      }
      event->accept();
      return true;
    }
    default:
      if (RouteFileDrag(event)) return true;
      return QWidget::event(event);
  }
}

void FormWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  Deliver({.kind = InputKind::CloseRequested});
}

}  // namespace tk::detail
