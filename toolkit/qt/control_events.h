#pragma once
// Qt's events of a control's widget, translated into the toolkit's neutral
// input. Every control widget routes its events through RouteControlEvent,
// which says to the core whether the widget has seen the event yet: a key
// press goes to the core before the widget sees it (so that a handler can
// cancel the key), a key release, a focus change and the mouse events after
// it (so that the handler sees the key's or the click's effect: a slider's
// final position, an edit box's new text). A paste outside a typing box and
// a dropped file go to the window (window_input.h).

#include <QEvent>
#include <QWidget>
#include <functional>
#include <utility>

#include "toolkit/backend.h"

namespace tk::detail {

// process hands the event to the widget itself; the result is what the
// widget's event() should return.
bool RouteControlEvent(ControlId control, QWidget* widget, QEvent* event, const std::function<bool(QEvent*)>& process);

// The mouse part alone, for widgets whose clicks arrive in a child (the
// viewport of a multi-line edit box); positions are mapped to the control.
bool IsMouseButtonEvent(const QEvent* event);
bool RouteMouseEvent(ControlId control, QWidget* controlWidget, QWidget* receiver, QEvent* event,
                     const std::function<bool(QEvent*)>& process);

// A widget carrying a control of the layout, routing its events as above.
template <class Base>
class ControlWidget : public Base {
 public:
  template <class... Args>
  explicit ControlWidget(ControlId control, Args&&... args)
      : Base(std::forward<Args>(args)...), control_(control) {
    // A click on a control belongs to the control, never to the window.
    this->setAttribute(Qt::WA_NoMousePropagation);
  }

  ControlId controlId() const { return control_; }

 protected:
  bool event(QEvent* event) override {
    return RouteControlEvent(control_, this, event, [this](QEvent* e) { return Base::event(e); });
  }

 private:
  ControlId control_;
};

}  // namespace tk::detail
