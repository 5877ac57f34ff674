#pragma once
// The board's window: the handlers that tie the controls to the board and
// its debugger, the loop that runs the program between the window's
// frames, and the views that show the state at each stop.

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "board51/board.h"
#include "board51/editor_window.h"
#include "board51/symbols.h"
#include "board51/views.h"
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
// How often the status line's counters are rewritten while the board runs.
inline constexpr double kStatusMilliseconds = 250;
// How often the views follow a running board: ten times a second at most.
inline constexpr double kViewsMilliseconds = 100;
// A crystal or a rate typed into its field takes effect this long after
// the last key, if Enter or leaving the field did not apply it before.
inline constexpr int kSettleMilliseconds = 800;
// The history slider's steps.
inline constexpr int kSliderSteps = 1000;

// A lamp as the window last drew it: the share its shade follows, and the
// step of light shown; step 0 is dark.
struct LampView {
  double share = 0;
  int step = 0;
};

// Everything the window's handlers share, alive while the window is open.
struct Session {
  Board board;
  Symbols symbols;
  std::vector<std::string> symbolFiles;  // the names they came from
  Listing listing;
  // The values at the board's last stop, and those the views mark changes
  // against: the stop before it while stopped, that stop while running.
  Values lastStop;
  Values compareWith;
  bool running = false;
  double lastFrame = -1;       // the frame time the board last ran to; -1 none yet
  double cycleDebt = 0;        // real time's cycles not yet run: the fractions
  std::array<LampView, kSegmentLamps> segmentViews{};
  std::array<LampView, kLeds> ledViews{};
  ByteText shownStatus;        // what the status line holds now
  double statusAt = -1;        // frame time the status line was last written
  double viewsAt = -1;         // frame time the views were last written
  // The speed against real time, over the last half second.
  double speedWall = 0;
  double speedSimulated = 0;
  double speed = 0;
  // The program: the file or example it came from. An example may set its
  // own crystal; the learner's own file runs at the learner's.
  ByteText programName;
  bool fromExample = false;
  double learnerCrystal = 11059200;
  // A crystal or rate typed but not applied yet.
  bool crystalTyped = false;
  bool baudTyped = false;
  // The editor's page.
  EditorState editor;
};

// The session of the open window; nullptr before it is created and after
// it has closed.
Session* CurrentSession();

// Loads an Intel HEX file's text as the program, or says what is wrong with
// it; the program loaded before stays then.
void LoadProgram(const ByteText& name, std::string_view file);
// Says something in the 消息 box.
void ShowBoardMessage(const ByteText& message);
// Loads a program the editor built, with its debug records, and runs it;
// false (the program before stays) when the board cannot load it.
bool LoadBuiltProgram(const ByteText& name, std::string_view ihx, std::string_view cdb);
// Runs the board until the PC reaches the address.
void RunBoardTo(std::uint16_t address);

// A file the learner chose or dropped: a program, its symbols, or a source
// for the editor.
void ReceiveFile(const ByteText& name, std::string_view bytes);
// One frame: the board runs for the time since the last, the lamps, the
// terminal, the status line and (ten times a second) the views show what
// it did.
void OnFrame(double milliseconds);

// The lamp of the display's segment, digit-major as the board counts them.
const ByteText& SegmentLamp(int lamp);

std::vector<tk::Binding> BoardBindings();
void ReleaseSession();

}  // namespace board51
