// The board as a learner runs it: its start exactly as main does, then a
// click on 例2 (the multiplexed scan of "1234"), then 12000000 typed into
// 晶振频率(Hz) (the example sets 11059200; Enter applies the new crystal).
// The board then runs in real time on its frame timer, keeping its history
// unless the probe is told "nohistory". After a warm-up that outlasts the status line's load message, the
// probe measures the process's processor time, the frames and the board's
// own seconds over a stretch of wall time, prints them (frame_span.h) and
// closes the window.
//
// Usage: board51_cpu_probe [WARM_SECONDS SPAN_SECONDS [nohistory]]
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board51/board_window.h"
#include "board51/layout.h"
#include "board51/names.h"
#include "board51/program.h"
#include "frame_span.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

namespace {

constexpr double kCrystalHz = 12000000;

int Fail(const char* why) {
  std::fprintf(stderr, "board51_cpu_probe: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const double warm = argc > 2 ? std::atof(argv[1]) : 5;
  const double span = argc > 2 ? std::atof(argv[2]) : 5;
  tk::Start(argc, argv, board51::ProgramDefinition());
  if (!QTest::qWaitForWindowExposed(tk::testing::Window())) return Fail("the window was not shown");
  const board51::Names& names = board51::ControlNames();
  QTest::mouseClick(tk::testing::Widget(names.examples[1]), Qt::LeftButton);
  tk::SetText(names.crystal, "12000000");
  QTest::keyClick(tk::testing::Widget(names.crystal), Qt::Key_Return);
  board51::Session* session = board51::CurrentSession();
  if (session != nullptr && argc > 3 && std::string(argv[3]) == "nohistory") session->board.SetHistoryEnabled(false);
  if (session == nullptr || !session->running || session->board.crystal() != kCrystalHz) {
    return Fail("例2 is not running at 12 MHz");
  }
  FrameCount frames(names.frames);
  if (!frames.found()) return Fail("the window has no frame timer");

  RunEventLoopFor(warm);
  const int framesBefore = frames.frames();
  const double simulatedBefore = session->board.seconds();
  const double cpuBefore = ProcessCpuSeconds();
  const double wallBefore = WallSeconds();
  RunEventLoopFor(span);
  const double wall = WallSeconds() - wallBefore;
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  if (!session->running || session->board.halted()) return Fail("the board stopped");
  const tk::WindowLayout layout = board51::BoardWindowLayout();
  PrintSpan(cpu, wall, frames.frames() - framesBefore, session->board.seconds() - simulatedBefore, layout.outerWidth,
            layout.outerHeight);
  tk::testing::CloseWindow();
  return 0;
}
