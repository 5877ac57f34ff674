// The board's answer to a key, offscreen: K1 held down by the mouse, as a
// learner presses it, and the frames the window's frame timer ticks until
// the lamps show what the program made of it. The frame counts from the
// first tick after the press; the board runs each frame's slice before the
// lamps are set and painted, so a program that answers at once shows it on
// that first frame. The presses fall at phases spread over the frame.
//
// Two programs: 例4, which counts K1's presses on INT0 and shows the count
// on LED4 (the count goes up on the first falling edge; its debounce only
// ignores the edges after it); and a two-instruction program that copies P3
// to P1 for ever, so that the key-to-lamp path is the board's alone: K1 on
// P3.2 lights the LED on P1.2.
//
// A lamp counts as changed when its reading for a screen reader, 亮 or not,
// changes: a scanned digit's lamps glow at a share of the frame that varies
// a little from frame to frame, and the reading does not.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "board51/board_window.h"
#include "board51/names.h"
#include "board51/program.h"
#include "frame_span.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kPresses = 24;
constexpr double kFrameMs = 1000.0 / 60;
// Longer than any program here needs to see a key let go (例4 waits until it
// has been up for 20 ms).
constexpr double kReleasedSeconds = 0.15;
constexpr int kSteadyFrames = 3;

// Which of the lamps read 亮, one character each.
std::string Reading(const std::vector<ByteText>& lamps) {
  static const QString kLit = QString::fromUtf8("亮");
  std::string reading;
  for (const ByteText& lamp : lamps) reading += tk::testing::Widget(lamp)->accessibleDescription() == kLit ? '1' : '0';
  return reading;
}

// Runs the event loop until `done` holds after a frame, or `seconds` pass.
// Returns the frames ticked, -1 when it timed out.
int FramesUntil(const ByteText& frameTimer, double seconds, const std::function<bool()>& done) {
  QTimer* timer = tk::testing::Window()->findChild<QObject*>(tk::testing::ToQString(frameTimer))->findChild<QTimer*>();
  QEventLoop loop;
  int frames = 0;
  int result = -1;
  // Connected after the toolkit's own: runs once the frame's handler is done.
  const QMetaObject::Connection connection = QObject::connect(timer, &QTimer::timeout, &loop, [&] {
    ++frames;
    if (done()) {
      result = frames;
      loop.quit();
    }
  });
  QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(connection);
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Presses K1 kPresses times and counts the frames until `lamps` read
// otherwise than just before the press.
void PressK1(benchmark::State& state, const std::vector<ByteText>& lamps) {
  const board51::Names& names = board51::ControlNames();
  QWidget* key = tk::testing::Widget(names.keys[0]);
  for (auto _ : state) {
    std::vector<double> frames;
    std::vector<double> milliseconds;
    for (int press = 0; press < kPresses; ++press) {
      // The lamps have read the same for a few frames, the last just shown
      // (else a change would not be the press's); the press comes some way
      // into the next frame.
      std::string last;
      int same = 0;
      if (FramesUntil(names.frames, 1, [&] {
            const std::string now = Reading(lamps);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= kSteadyFrames;
          }) < 0) {
        state.SkipWithError("the lamps do not hold still without a key");
        return;
      }
      RunEventLoopFor(kFrameMs / 1000 * (press % 8) / 8);
      const std::string before = Reading(lamps);
      QElapsedTimer pressed;
      pressed.start();
      QTest::mousePress(key, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
      const int taken = FramesUntil(names.frames, 1, [&] { return Reading(lamps) != before; });
      const double ms = static_cast<double>(pressed.nsecsElapsed()) / 1e6;
      QTest::mouseRelease(key, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
      if (taken < 0) {
        state.SkipWithError("the lamps did not change within a second of the press");
        return;
      }
      frames.push_back(taken);
      milliseconds.push_back(ms);
      RunEventLoopFor(kReleasedSeconds);
    }
    state.SetIterationTime(Median(milliseconds) / 1000);
    state.counters["frames_median"] = Median(frames);
    state.counters["frames_max"] = *std::max_element(frames.begin(), frames.end());
    state.counters["ms_median"] = Median(milliseconds);
    state.counters["ms_max"] = *std::max_element(milliseconds.begin(), milliseconds.end());
  }
}

// Lets the program settle: its first frames, the display's first digits.
void Settle() { RunEventLoopFor(0.3); }

void BM_KeyToLampExample4(benchmark::State& state) {
  QTest::mouseClick(tk::testing::Widget(board51::ControlNames().examples[3]), Qt::LeftButton);
  Settle();
  std::vector<ByteText> led4;  // A4 … DP4
  for (int segment = 0; segment < board51::kSegments; ++segment) {
    led4.push_back(board51::SegmentLamp(3 * board51::kSegments + segment));
  }
  PressK1(state, led4);
}
BENCHMARK(BM_KeyToLampExample4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// loop: MOV P1,P3 ; SJMP loop
constexpr char kCopyP3ToP1[] = ":0500000085B09080FBBB\n:00000001FF\n";

void BM_KeyToLampP3ToP1(benchmark::State& state) {
  board51::LoadProgram("copy.hex", kCopyP3ToP1);
  Settle();
  PressK1(state, {board51::ControlNames().leds[2]});
}
BENCHMARK(BM_KeyToLampP3ToP1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  tk::Start(argc, argv, board51::ProgramDefinition());
  if (!QTest::qWaitForWindowExposed(tk::testing::Window())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tk::testing::CloseWindow();
  return 0;
}
