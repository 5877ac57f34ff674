#include "frame_span.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

#include "toolkit/qt/testing.h"

double ProcessCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

double WallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void RunEventLoopFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// A frame timer is an object of the control's name holding the timer whose
// timeouts are the frames; this connection comes after the toolkit's own, so
// it runs once the frame's handler is done.
FrameCount::FrameCount(const ByteText& frameTimer) {
  QWidget* window = tk::testing::Window();
  QObject* control = window ? window->findChild<QObject*>(tk::testing::ToQString(frameTimer)) : nullptr;
  timer_ = control ? control->findChild<QTimer*>() : nullptr;
  if (timer_) connect(timer_, &QTimer::timeout, this, [this] { ++frames_; });
}

void PrintSpan(double cpuSeconds, double wallSeconds, int frames, double simulatedSeconds, int outerWidth,
               int outerHeight) {
  std::printf("cpu_s=%.6f wall_s=%.6f frames=%d simulated_s=%.6f width=%d height=%d\n", cpuSeconds, wallSeconds,
              frames, simulatedSeconds, outerWidth, outerHeight);
  std::fflush(stdout);
}
