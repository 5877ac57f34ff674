#pragma once
// The board's window: the handlers that tie the controls to the board, and
// the loop that runs the program between the window's frames.

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "board51/board.h"
#include "board51/terminal_text.h"
#include "toolkit/toolkit.h"

namespace board51 {

// The longest stretch of time one frame catches up. A window that was
// hidden or stalled for longer lets the board lose that time rather than
// race through it.
inline constexpr double kMaxFrameMilliseconds = 100;
// At full speed, the share of each frame the board may run for, in
// milliseconds of the machine's time: the window stays responsive.
inline constexpr double kFullSpeedBudgetMilliseconds = 12;
// In real time, the most of the machine's time one frame's running may
// take: more than a frame's own 16.7 ms would leave the window behind.
inline constexpr double kRealTimeBudgetMilliseconds = 14;
// How long a message holds the status line while the board runs.
inline constexpr double kMessageMilliseconds = 4000;

// How often the status line's counters are rewritten while the board runs.
inline constexpr double kStatusMilliseconds = 250;

// A lamp as the window last drew it: the share its shade follows, and the
// step of light shown; step 0 is dark.
struct LampView {
  double share = 0;
  int step = 0;
};

// Everything the window's handlers share, alive while the window is open.
struct Session {
  Board board;
  bool running = false;
  double lastFrame = -1;       // the frame time the board last ran to; -1 none yet
  double cycleDebt = 0;        // real time's cycles not yet run: the fractions
  std::array<LampView, kSegmentLamps> segmentViews{};
  std::array<LampView, kLeds> ledViews{};
  ByteText message;            // held in the status line
  double messageSince = -1;    // frame time it was shown; -1 until a frame
  ByteText shownStatus;        // what the status line holds now
  double statusAt = -1;        // frame time the status line was last written
  // The speed against real time, over the last half second.
  double speedWall = 0;
  double speedSimulated = 0;
  double speed = 0;
};

// The session of the open window; nullptr before it is created and after
// it has closed.
Session* CurrentSession();

// Loads an Intel HEX file's text as the program, or says in the status
// line what is wrong with it; the program loaded before stays then.
void LoadProgram(const ByteText& name, std::string_view file);
// One frame: the board runs for the time since the last, the lamps, the
// terminal and the status line show what it did.
void OnFrame(double milliseconds);

// The lamp of the display's segment, digit-major as the board counts them.
const ByteText& SegmentLamp(int lamp);

std::vector<tk::Binding> BoardBindings();
void ReleaseSession();

}  // namespace board51
