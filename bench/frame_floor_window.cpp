// The floor for the board's processor use: the least a program on the
// toolkit does to keep a window open with a frame timer ticking. An empty
// window of the outer size given on the command line (the board's), its
// frame timer started and a handler that does nothing on its frames. Like
// board51_cpu_probe it warms up, then measures its processor time and
// frames over a stretch of wall time and prints them (frame_span.h).
//
// Usage: frame_floor_window WIDTH HEIGHT [WARM_SECONDS SPAN_SECONDS]
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "frame_span.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 400;
  const int height = argc > 2 ? std::atoi(argv[2]) : 300;
  const double warm = argc > 4 ? std::atof(argv[3]) : 1;
  const double span = argc > 4 ? std::atof(argv[4]) : 5;
  const ByteText kFrames = "frames";
  tk::Program program{
      .layout = {.caption = "floor", .outerWidth = width, .outerHeight = height,
                 .controls = {tk::Placed(tk::Kind::FrameTimer, kFrames, 0, 0, 0, 0)}},
      .bindings = {tk::On(kFrames, tk::EventKind::Tick, [] {})},
      .initialise = {},
      .exitRoutine = {},
  };
  tk::Start(argc, argv, program);
  if (!QTest::qWaitForWindowExposed(tk::testing::Window())) return 1;
  tk::SetFrameTimerRunning(kFrames, true);
  FrameCount frames(kFrames);
  if (!frames.found()) return 1;

  RunEventLoopFor(warm);
  const int framesBefore = frames.frames();
  const double cpuBefore = ProcessCpuSeconds();
  const double wallBefore = WallSeconds();
  RunEventLoopFor(span);
  const double wall = WallSeconds() - wallBefore;
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  PrintSpan(cpu, wall, frames.frames() - framesBefore, 0, width, height);
  tk::testing::CloseWindow();
  return 0;
}
