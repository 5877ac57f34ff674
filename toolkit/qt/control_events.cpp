#include "toolkit/qt/control_events.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "toolkit/qt/key_codes.h"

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
  if (mouse->button() != Qt::LeftButton || event->type() == QEvent::MouseButtonPress) return true;
  const QPoint at = receiver->mapTo(controlWidget, mouse->position().toPoint());
  Deliver({.kind = event->type() == QEvent::MouseButtonRelease ? InputKind::LeftButtonUp : InputKind::DoubleClick,
           .control = control,
           .phase = Phase::AfterControl,
           .modifiers = ModifierBitsOf(mouse->modifiers()),
           .x = at.x(),
           .y = at.y()});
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
      return process(event);
  }
}

}  // namespace tk::detail
