#pragma once
// What the board's processor-use probes share: the event loop run as a
// program runs it for a stretch of wall time, with the process's processor
// time and the frames its frame timer ticked over that stretch. The board
// and its floor (an empty toolkit window with a frame timer) measure alike,
// so their figures differ only in what the board does on its frames.

#include <QObject>

#include "radixcore/bytetext.h"

class QTimer;

// Processor time of the whole process, every thread counted, in seconds.
double ProcessCpuSeconds();
// Monotonic wall time in seconds.
double WallSeconds();

// The event loop as the program runs it, for the given time. (QTest::qWait
// would sleep between rounds of events and make the frames late.)
void RunEventLoopFor(double seconds);

// Counts the frames a frame timer of the window ticks. The count goes up
// after the window's own handler of the frame has run.
class FrameCount : public QObject {
 public:
  // frameTimer: the control's name in the window tk::Start built last.
  explicit FrameCount(const ByteText& frameTimer);
  bool found() const { return timer_ != nullptr; }
  int frames() const { return frames_; }

 private:
  QTimer* timer_ = nullptr;
  int frames_ = 0;
};

// The probe's one line for board51_cpu_bench:
//   cpu_s=<processor seconds> wall_s=<wall seconds> frames=<ticks>
//   simulated_s=<the board's seconds, 0 for the floor> width=<outer w> height=<outer h>
void PrintSpan(double cpuSeconds, double wallSeconds, int frames, double simulatedSeconds, int outerWidth,
               int outerHeight);
