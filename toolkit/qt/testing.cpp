#include "toolkit/qt/testing.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "radixcore/gbk.h"
#include "toolkit/backend.h"
#include "toolkit/qt/frame_timer.h"
#include "toolkit/qt/qt_backend.h"
#include "toolkit/qt/qt_text.h"

namespace tk::testing {
namespace {

detail::QtBackend* Backend() { return dynamic_cast<detail::QtBackend*>(RunningBackend()); }

}  // namespace

QWidget* Window() {
  detail::QtBackend* backend = Backend();
  return backend ? backend->window() : nullptr;
}

QWidget* Widget(const ByteText& control) {
  // A test reads the widget directly: show it everything written so far.
  detail::QtBackend* backend = Backend();
  return backend ? backend->settledWidget(ControlIdOf(control)) : nullptr;
}

void DeliverTick(const ByteText& timer) {
  GetTimerPeriod(timer);  // a programming error unless it names a timer
  Deliver({.kind = InputKind::Tick, .control = ControlIdOf(timer), .time = detail::ClockMilliseconds()});
}

void DeliverFrame(const ByteText& frameTimer) {
  GetFrameTimerRunning(frameTimer);  // a programming error unless it names a frame timer
  Deliver({.kind = InputKind::Tick, .control = ControlIdOf(frameTimer), .time = detail::ClockMilliseconds()});
}

void ReleaseSliderAt(const ByteText& control, int position) {
  auto* slider = qobject_cast<QSlider*>(Widget(control));
  if (!slider) {
    std::fprintf(stderr, "toolkit: ReleaseSliderAt: \"%s\" is no slider\n", Utf8FromGbk(control).c_str());
    std::abort();
  }
  slider->setValue(position);
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  const QPointF thumb =
      slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
  const QPointF global = slider->mapToGlobal(thumb);
  QMouseEvent press(QEvent::MouseButtonPress, thumb, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(slider, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, thumb, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(slider, &release);
}

void CloseWindow() { CloseForTest(); }

QString ToQString(const ByteText& text) { return detail::ToQString(Utf8FromGbk(text)); }
ByteText FromQString(const QString& text) { return GbkFromUtf8(detail::ToUtf8(text)); }

}  // namespace tk::testing
