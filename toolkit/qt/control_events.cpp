#include "toolkit/qt/control_events.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "toolkit/qt/key_codes.h"
#include "toolkit/qt/window_input.h"

namespace tk::detail {
namespace {

Input KeyInput(InputKind kind, ControlId control, Phase phase, const QKeyEvent& event) {
  return {.kind = kind,
          .control = control,
          .phase = phase,
          .keyCode = KeyCodeOf(event),
          .modifiers = ModifierBitsOf(event),
          .autoRepeat = event.isAutoRepeat()};
}

bool IsPopupReason(const QEvent* event) {
  return static_cast<const QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
}

}  // namespace

bool IsMouseButtonEvent(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return true;
    default:
      return false;
  }
}

bool RouteMouseEvent(ControlId control, QWidget* controlWidget, QWidget* receiver, QEvent* event,
                     const std::function<bool(QEvent*)>& process) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  process(event);
  event->accept();
  if (mouse->button() != Qt::LeftButton) return true;
  const QPoint at = receiver->mapTo(controlWidget, mouse->position().toPoint());
  Input input{.kind = InputKind::LeftButtonDown,
              .control = control,
              .phase = Phase::AfterControl,
              .modifiers = ModifierBitsOf(mouse->modifiers()),
              .x = at.x(),
              .y = at.y()};
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
      // Qt's mouse grab sends the release to the widget pressed, wherever
      // the pointer is by then: the press's one release.
      input.kind = InputKind::LeftButtonUp;
      Deliver(input);
      break;
    case QEvent::MouseButtonDblClick:
      // The second press of a double click is a press too: a control held
      // like a key goes down with it and comes up with its release.
      Deliver(input);
      input.kind = InputKind::DoubleClick;
      Deliver(input);
      break;
    default:
      Deliver(input);
      break;
  }
  return true;
}

bool RouteControlEvent(ControlId control, QWidget* widget, QEvent* event,
                       const std::function<bool(QEvent*)>& process) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (Deliver(KeyInput(InputKind::KeyDown, control, Phase::BeforeControl, *key)) == Verdict::Cancel) {
        event->accept();
        return true;
      }
      // Seen before the widget, which would ignore it (a button) or pass it
      // on to the window as an unused key (a read-only box).
      if (IsWindowPaste(*key, widget)) {
        DeliverClipboardPaste();
        event->accept();
        return true;
      }
      return process(event);
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      const Input input = KeyInput(InputKind::KeyUp, control, Phase::AfterControl, *key);
      const bool result = process(event);
      Deliver(input);
      return result;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      const bool result = process(event);
      Deliver({.kind = event->type() == QEvent::FocusIn ? InputKind::FocusIn : InputKind::FocusOut,
               .control = control,
               .phase = Phase::AfterControl,
               .fromPopup = IsPopupReason(event)});
      return result;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return RouteMouseEvent(control, widget, widget, event, process);
    default:
      // A file dropped on a control is the window's, an edit box's too.
      if (RouteFileDrag(event)) return true;
      return process(event);
  }
}

}  // namespace tk::detail
