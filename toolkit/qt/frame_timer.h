#pragma once
// The clock of the ticks and the timer that ticks once per frame.

#include <QObject>
#include <QTimer>

#include "toolkit/backend.h"

namespace tk::detail {

// Milliseconds since the first call (the backend's start); never goes back.
double ClockMilliseconds();

// A tick for every frame of a 60 Hz screen: frame n at n × 1000 / 60 ms on
// the clock above. Frames are counted on the clock, not by adding periods,
// so the ticks do not drift; a frame missed while the program was busy is
// skipped, not made up for with a burst of ticks.
class FrameTimer : public QObject {
 public:
  FrameTimer(ControlId control, QObject* parent);

  void start();
  void stop() { timer_.stop(); }

 private:
  void waitForFrame();
  void tick();

  ControlId control_;
  QTimer timer_;
  long long nextFrame_ = 0;
};

}  // namespace tk::detail
