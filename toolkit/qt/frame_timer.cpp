#include "toolkit/qt/frame_timer.h"

#include <QElapsedTimer>
#include <algorithm>

namespace tk::detail {
namespace {

constexpr long long kFramesPerSecond = 60;
constexpr long long kNanosecondsPerSecond = 1'000'000'000;

long long ClockNanoseconds() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.nsecsElapsed();
}

long long FrameStart(long long frame) { return frame * kNanosecondsPerSecond / kFramesPerSecond; }

// The last frame that has begun by the given time.
long long FrameAt(long long nanoseconds) { return nanoseconds * kFramesPerSecond / kNanosecondsPerSecond; }

}  // namespace

double ClockMilliseconds() { return static_cast<double>(ClockNanoseconds()) / 1e6; }

FrameTimer::FrameTimer(ControlId control, QObject* parent) : QObject(parent), control_(control), timer_(this) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void FrameTimer::start() {
  nextFrame_ = FrameAt(ClockNanoseconds()) + 1;
  waitForFrame();
}

void FrameTimer::waitForFrame() {
  const long long wait = FrameStart(nextFrame_) - ClockNanoseconds();
  // Rounded up: a tick never comes before its frame.
  timer_.start(static_cast<int>(std::max(0LL, (wait + 999'999) / 1'000'000)));
}

void FrameTimer::tick() {
  const long long frame = std::max(nextFrame_, FrameAt(ClockNanoseconds()));
  nextFrame_ = frame + 1;
  // The next frame is waited for before the handler runs, so that a handler
  // that stops the timer or closes the window has the last word.
  waitForFrame();
  Deliver({.kind = InputKind::Tick, .control = control_, .time = static_cast<double>(FrameStart(frame)) / 1e6});
}

}  // namespace tk::detail
