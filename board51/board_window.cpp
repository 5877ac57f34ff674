/*
 * Runs the simulated 8051/8052 board behind its window. One Session, kept in a function-local
 * static, owns the board, the code listing, the symbols and the view state, and every handler
 * reaches it through S(). BoardBindings ties the controls to these handlers, and OnWindowCreated
 * must run first because it creates the Session. While the board runs, each frame tick calls
 * OnFrame, which runs the board for a time budget; Show then draws the lamps, terminal and status,
 * and RefreshViews fills the grids of the page on screen. Stops from running, stepping or moving
 * in the history go through Stopped, and loads go through LoadHex and then Start.
 */
#include "board51/board_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "board51/examples.h"
#include "board51/format.h"
#include "board51/names.h"
#include "mcs51/hex.h"
#include "radixcore/text.h"
#include "seg7demo/decoding.h"
#include "seg7demo/names.h"

namespace board51 {
namespace {

// The pointer lives in a function-local static, so it is built on first use. It stays empty until
// OnWindowCreated fills it, and ReleaseSession empties it again.
std::unique_ptr<Session>& TheSession() {
  static std::unique_ptr<Session> session;
  return session;
}

// Dereferences without a check, so every handler that uses it may only run between OnWindowCreated
// and ReleaseSession.
Session& S() { return *TheSession(); }

// The range the fields take; anything else leaves the board as it was and
// says why.
constexpr long long kMinCrystal = 1000;
// The crystal is read in hertz. ReadNumber's twelve-digit cap keeps any accepted text well inside
// long long before this range is checked.
constexpr long long kMaxCrystal = 60000000;
constexpr long long kMinBaud = 50;
constexpr long long kMaxBaud = 1000000;

// Keys of the board's own: F5 runs, F6 pauses, F7 steps into, F8 over (with
// Shift out of), F9 sets or clears a breakpoint, F4 runs to the code view's
// line; Esc pauses. Keys 1-4 hold the board's keys.
constexpr int kEnter = 13, kEsc = 27, kShift = 2;
// DebuggerKey and the field handlers compare keyCode with these values. kShift is matched against
// modifiers with ==, so Shift held together with another modifier counts as neither plain nor
// shifted.
constexpr int kF4 = 115, kF5 = 116, kF6 = 117, kF7 = 118, kF8 = 119, kF9 = 120;

// A lamp lit for a share of the frame glows as the eye sees it: the share
// of light, in the screen's own (sRGB) brightness scale, between the unlit
// lamp's white and the lit lamp's red. Below one per cent it is dark.
constexpr double kDarkBelow = 0.01;
// From this share on a lamp reads as lit, as a segment of a four-digit scan
// (a quarter of the time) does to the eye.
constexpr double kLitFrom = 0.15;

// What one lamp shows: the colour put into its control and the word given as that control's
// description.
struct Shade {
  tk::Color fill;
  ByteText description;
};

// 32 steps of light: the eye sees no finer ones.
constexpr int kSteps = 32;
// How far a lamp's shade moves toward a new frame's share: a frame holds
// two or three of a fast scan's slots by turns, and the shade would
// shimmer with them where the eye sees a steady glow.
constexpr double kShadeFollows = 0.25;

int StepOf(double share) {
  const double light = share <= 0.0031308 ? 12.92 * share : 1.055 * std::pow(share, 1 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(std::lround(light * kSteps)), 1, kSteps);
}

// What a lamp shows after a frame in which it was lit for `share` of the
// time. Dark, dim or lit is the frame's own share, at once, so that a key
// shows on the next frame and a slow scan flickers as it does on a real
// board; within lit and dim, the shade follows over a few frames and is
// redrawn only when it has moved by more than a step.
Shade Present(LampView& view, double share) {
  // The three descriptions are built once and kept as statics.
  static const ByteText kLit = "亮"_gbk;
  static const ByteText kDim = "暗"_gbk;
  static const ByteText kDark = "灭"_gbk;
  // A dark frame clears the view back to its defaults, so step 0 marks the next lit frame as fresh
  // and it jumps straight to its own shade instead of easing in.
  if (share < kDarkBelow) {
    view = {};
    return {seg7demo::kLampUnlit, kDark};
  }
  // When the frame is fresh, or the lamp was lit for the whole frame, the new share replaces the
  // smoothed one. Otherwise the smoothed share moves a quarter of the way toward the new one: held
  // 0.2 and new 0.6 give 0.2 + 0.4 * 0.25 = 0.3.
  const bool fresh = view.step == 0 || share >= 1;
  view.share = fresh ? share : view.share + (share - view.share) * kShadeFollows;
  // A lamp lit for the whole frame is forced to the top step, so a steady lamp shows exactly
  // kLampLit rather than a near shade.
  const int step = share >= 1 ? kSteps : StepOf(view.share);
  // Keeps the step unless it is fresh or more than one step away. A lamp held at 17 stays there
  // for 16 or 18 and moves at 19, which stops the lamp from flickering between neighbouring steps.
  if (fresh || share >= 1 || std::abs(step - view.step) > 1) view.step = step;
  // Green and blue fall from 255 toward 0 as the step rises, using integer division: step 16 gives
  // 255 - 4080 / 32 = 255 - 127 = 128, so Rgb(255, 128, 128).
  const int other = 255 - view.step * 255 / kSteps;
  // Only the top step uses the lit colour. The word comes from this frame's raw share, not the
  // smoothed one, so lit or dim changes on the very next frame.
  return {view.step == kSteps ? seg7demo::kLampLit : tk::Rgb(255, other, other), share >= kLitFrom ? kLit : kDim};
}

// Reads a field's whole number; false when it is not one in range.
bool ReadNumber(const ByteText& field, long long low, long long high, long long& value) {
  const ByteText text = tk::GetText(field);
  // Empty text fails, and so does text longer than 12 characters. Twelve digits reach at most
  // 999999999999, so the loop below cannot overflow.
  if (text.empty() || text.size() > 12) return false;
  long long number = 0;
  for (const char digit : text) {
    // Any character that is not a digit fails the whole field, so "-5", " 100" or "1e6" are all
    // rejected.
    if (digit < '0' || digit > '9') return false;
    number = number * 10 + (digit - '0');
  }
  // On any failure `value` is left as it was; callers print the board's current setting instead.
  if (number < low || number > high) return false;
  value = number;
  return true;
}

// Every variant other than k8052 is shown as 8051.
const char* ChipName(const Board& board) { return board.variant() == mcs51::Variant::k8052 ? "8052" : "8051"; }

void ShowMessage(const ByteText& message) { tk::SetText(ControlNames().message, message); }

// Without a program, the status is a prompt to load one. Otherwise it gives the chip, PC, next
// instruction, cycles, seconds and held keys, then ends with halted, paused, or the measured
// speed, in that order of precedence. The speed appears only once it is above zero, which needs a
// first 500 ms window to pass in OnFrame.
ByteText StateText(const Session& session) {
  const Board& board = session.board;
  if (!board.has_program()) {
    return "请载入程序：点“载入程序…”，把 HEX 文件拖到窗口上，按 Ctrl+V 或在“例程”页粘贴 HEX 文本，或点一个例程。"_gbk;
  }
  ByteText text = ByteText(ChipName(board)) + "  " + Format("PC=0x%04X  ", board.cpu().pc()) + board.NextInstruction() +
                  "    周期 "_gbk + Format("%llu", static_cast<unsigned long long>(board.cpu().cycles())) +
                  "    时间 "_gbk + Format("%.6f", board.seconds()) + " 秒"_gbk;
  ByteText held;
  for (int key = 0; key < kKeys; ++key) {
    // Keys are numbered from 1 as on the board, so keys 0 and 2 held give " K1 K3".
    if (board.key(key)) held += Format(" K%d", key + 1);
  }
  if (!held.empty()) text += "    按着"_gbk + held;
  // Halted wins over paused, and neither shows a speed.
  if (board.halted()) return text + "    已停止"_gbk;
  if (!session.running) return text + "    已暂停"_gbk;
  if (session.speed > 0) text += "    速度 "_gbk + Format("%.2f", session.speed) + " 倍实时"_gbk;
  return text;
}

// ---------------------------------------------------------------- views

bool PageShown(Page page) { return tk::GetTabPage(ControlNames().pages) == page; }

// Fills only the rows in view plus one more, capped at the listing's row count, so a long listing
// costs one screenful per redraw. The grid's Scrolled binding calls this again. With top 100 and
// 20 rows in view, rows 100 to 120 are filled.
void FillCode(Session& session) {
  const Names& names = ControlNames();
  const int top = tk::GetGridTop(names.code);
  const int rows = std::min(top + tk::GetGridRowsInView(names.code) + 1, session.listing.rows());
  for (int row = top; row < rows; ++row) {
    const auto cells = session.listing.Row(session.board, session.symbols, row);
    for (int column = 0; column < kCodeColumns; ++column) {
      const ViewCell& cell = cells[static_cast<std::size_t>(column)];
      tk::SetGridCell(names.code, row, column, cell.text, cell.marks, cell.description);
    }
  }
}

// Column 0 holds the row header and columns 1 to 16 hold the bytes, so cell (row, column) is
// address row * 16 + column - 1. Its 4096 rows cover the 64 KiB that a 16-bit address reaches, and
// XramEdited and GoToXram use the same mapping.
void FillXram(Session& session) {
  const Names& names = ControlNames();
  const int top = tk::GetGridTop(names.xram);
  const int rows = std::min(top + tk::GetGridRowsInView(names.xram) + 1, 4096);
  for (int row = top; row < rows; ++row) {
    const ViewCell header = MemoryRowHeader(static_cast<unsigned>(row * 16), 4);
    tk::SetGridCell(names.xram, row, 0, header.text, header.marks, header.description);
    for (int column = 0; column < 16; ++column) {
      const ViewCell cell = XramCell(session.board, session.compareWith, session.symbols,
                                     static_cast<std::uint16_t>(row * 16 + column));
      tk::SetGridCell(names.xram, row, column + 1, cell.text, cell.marks, cell.description);
    }
  }
}

// The views of the page that shows, as the board stands. At a stop the
// code view follows the PC.
void RefreshViews(Session& session, bool stopped) {
  const Names& names = ControlNames();
  Board& board = session.board;
  // With no program loaded, no grid and no slider is touched.
  if (!board.has_program()) return;
  const mcs51::Cpu& cpu = board.cpu();
  // Only the page on screen is filled. Clicking the page tabs calls RefreshViews again, so a page
  // shown later is never stale.
  if (PageShown(kDebugPage)) {
    if (stopped || !session.running) {
      // Only at a stop or while paused is the listing made to cover the PC and scrolled to it. A
      // running board does not pull the code view under the user's hand. When Ensure reports a
      // change, the grid's row count follows.
      if (session.listing.Ensure(cpu, cpu.pc())) tk::SetGridRows(names.code, session.listing.rows());
      const int row = session.listing.RowOf(cpu.pc());
      const int top = tk::GetGridTop(names.code);
      // Scrolls only when the PC's row is out of view, and then puts it three rows below the top:
      // row 50 with rows 10 to 29 in view gives top 47.
      if (row < top || row >= top + tk::GetGridRowsInView(names.code)) tk::SetGridTop(names.code, std::max(row - 3, 0));
    }
    FillCode(session);
    for (int row = 0; row < kRegisterRows; ++row) {
      const auto cells = RegisterRow(cpu, session.compareWith, row);
      for (int column = 0; column < kRegisterColumns; ++column) {
        const ViewCell& cell = cells[static_cast<std::size_t>(column)];
        tk::SetGridCell(names.registers, row, column, cell.text, cell.marks, cell.description);
      }
    }
  } else if (PageShown(kMemoryPage)) {
    // Internal RAM is 16 rows of 16 bytes (256) on the 8052 and 8 rows (128) on the 8051. The row
    // count is set on every redraw because the chip can change between redraws.
    const int rows = cpu.is8052() ? 16 : 8;
    tk::SetGridRows(names.iram, rows);
    for (int row = 0; row < rows; ++row) {
      const ViewCell header = MemoryRowHeader(static_cast<unsigned>(row * 16), 2);
      tk::SetGridCell(names.iram, row, 0, header.text, header.marks, header.description);
      for (int column = 0; column < 16; ++column) {
        const ViewCell cell =
            IramCell(board, session.compareWith, session.symbols, static_cast<std::uint8_t>(row * 16 + column));
        tk::SetGridCell(names.iram, row, column + 1, cell.text, cell.marks, cell.description);
      }
    }
  } else if (PageShown(kSfrPage)) {
    const int rows = SfrRowCount(cpu);
    tk::SetGridRows(names.sfrs, rows);
    for (int row = 0; row < rows; ++row) {
      const auto cells = SfrRow(board, session.compareWith, row);
      for (int column = 0; column < kSfrColumns; ++column) {
        const ViewCell& cell = cells[static_cast<std::size_t>(column)];
        tk::SetGridCell(names.sfrs, row, column, cell.text, cell.marks, cell.description);
      }
    }
  } else if (PageShown(kXramPage)) {
    FillXram(session);
  }
  // The history's slider: its end is now, its start the oldest point kept.
  const Position oldest = board.oldest(), newest = board.newest(), here = board.position();
  // A span of zero (one point in the history, or none kept) puts the slider at its end. Otherwise
  // the slider sits at the same fraction of kSliderSteps as `here` sits between oldest and newest,
  // rounded down; SlideTime maps the slider back the same way.
  const std::uint64_t span = newest.time - oldest.time;
  tk::SetSliderPosition(names.timeSlider,
                        span == 0 ? kSliderSteps
                                  : static_cast<int>((here.time - oldest.time) * kSliderSteps / span));
}

// What may be typed into the views: only while the board stands still.
void AllowEditing(bool allowed) {
  const Names& names = ControlNames();
  // These are the four grids that accept typed values; the code grid is not among them.
  for (const ByteText* grid : {&names.registers, &names.iram, &names.sfrs, &names.xram}) tk::SetGridEditable(*grid, allowed);
}

// ---------------------------------------------------------------- showing

// The lamps, the terminal and the status line as the board stands. A board
// that stands still shows its lamps as an eye saw them at that moment.
void Show(Session& session, double now, bool still) {
  const Names& names = ControlNames();
  // TakeFrame is called in every case. When the board stands still, its result is set aside for
  // SeenFrame.
  Frame frame = session.board.TakeFrame();
  if (still) {
    frame = session.board.SeenFrame();
    // Clearing the views makes every lamp fresh in Present, so a still board shows its shades at
    // once instead of easing toward them.
    session.segmentViews = {};
    session.ledViews = {};
  }
  for (int lamp = 0; lamp < kSegmentLamps; ++lamp) {
    const auto at = static_cast<std::size_t>(lamp);
    const Shade shade = Present(session.segmentViews[at], frame.segments[at]);
    tk::SetFillColor(SegmentLamp(lamp), shade.fill, shade.description);
  }
  for (int led = 0; led < kLeds; ++led) {
    const auto at = static_cast<std::size_t>(led);
    const Shade shade = Present(session.ledViews[at], frame.leds[at]);
    tk::SetFillColor(names.leds[at], shade.fill, shade.description);
  }
  const TerminalText::Update update = session.board.TakeTerminalUpdate();
  // A replacing update rewrites the whole terminal text; any other non-empty update is appended at
  // the end.
  if (update.replace) {
    tk::SetText(names.terminal, update.text);
    tk::SetSelectionStart(names.terminal, -1);
  } else if (!update.text.empty()) {
    tk::AppendText(names.terminal, update.text);
  }
  // While the board runs, its counters change on every frame: redrawing
  // the line that often costs the window more than the board itself, and
  // nobody reads sixty numbers a second.
  if (session.running && session.statusAt >= 0 && now - session.statusAt < kStatusMilliseconds &&
      now >= session.statusAt) {
    // While running, the status is skipped if it was drawn less than kStatusMilliseconds ago. A
    // statusAt of -1 forces a redraw, and so does a `now` earlier than statusAt, which happens
    // when the clock restarts.
    return;
  }
  const ByteText status = StateText(session);
  session.statusAt = now;
  // The control is written only when the text differs from what it already shows.
  if (status != session.shownStatus) {
    tk::SetText(names.status, status);
    session.shownStatus = status;
  }
}

// Gives the last frame's timer time, or 0 when no frame has come since the last start or stop.
// Callers set statusAt to -1 first, so the 0 never holds the status back.
double Now(const Session& session) { return session.lastFrame < 0 ? 0 : session.lastFrame; }

void SetRunning(Session& session, bool running) {
  // Starting a run makes the change marks compare against the values at the last stop.
  if (running && !session.running) session.compareWith = session.lastStop;
  session.running = running;
  session.statusAt = -1;  // the next frame says at once that it runs, or not
  // With lastFrame at -1, the first OnFrame after this counts an elapsed time of 0. Time spent
  // paused is therefore never charged as cycle debt.
  session.lastFrame = -1;
  // The speed measurement starts over, so the status shows no speed until a fresh 500 ms window
  // has passed.
  session.speed = session.speedWall = session.speedSimulated = 0;
  // The frame timer ticks only while running, and the grids accept edits only while stopped.
  tk::SetFrameTimerRunning(ControlNames().frames, running);
  AllowEditing(!running);
}

// The settings as the board has them: a board gone back in its history
// may have had another chip, wiring, crystal or rate then.
void ShowSettings(const Session& session) {
  const Names& names = ControlNames();
  const Board& board = session.board;
  tk::SetChecked(names.chip8052, board.variant() == mcs51::Variant::k8052);
  tk::SetChecked(names.otherWiring, board.wiring() == Wiring::kInOrder);
  // A value typed into a field and not yet applied is not overwritten by the board's own setting.
  if (!session.crystalTyped) tk::SetText(names.crystal, Format("%.0f", board.crystal()));
  if (!session.baudTyped) tk::SetText(names.baud, Format("%.0f", board.baud()));
}

// The board stopped, for whatever reason: it says why and where, and the
// views show it as it stands, marking what changed since the stop before.
void Stopped(Session& session) {
  SetRunning(session, false);
  // Only a rewind can bring back another chip, wiring, crystal or rate, so only then are the
  // settings shown again.
  if (session.board.stop().kind == Stop::Kind::kRewound) ShowSettings(session);
  // The order matters: compareWith takes the previous stop's values before lastStop is overwritten
  // with the current ones. The marks then show what changed between the two stops.
  session.compareWith = session.lastStop;
  session.lastStop = Values::Of(session.board.cpu());
  ShowMessage(StopText(session.board.stop(), session.board, session.symbols));
  session.statusAt = -1;
  Show(session, Now(session), true);
  // Passing stopped = true makes the code view follow the PC.
  RefreshViews(session, true);
  ShowEditorLine(session);
}

// After a change of the board's state by hand (a reset, an edit, a key
// while paused): the views follow, the stop's marks stay.
void Changed(Session& session) {
  session.statusAt = -1;
  // Passing stopped = false keeps the code view where the user left it. compareWith and lastStop
  // are left alone, so the stop's marks stay.
  Show(session, Now(session), !session.running);
  RefreshViews(session, false);
}

// ---------------------------------------------------------------- running

bool Ready(Session& session) {
  if (!session.board.has_program()) {
    ShowMessage("还没有程序可运行：请先载入程序或点一个例程。"_gbk);
    return false;
  }
  // A halted board refuses to run or step until it is reset.
  if (session.board.halted()) {
    ShowMessage(session.board.cpu().HaltMessage() + "。按“复位”从头运行。"_gbk);
    return false;
  }
  return true;
}

void Run() {
  Session& session = S();
  if (!Ready(session)) return;
  ShowMessage("运行中。"_gbk);
  SetRunning(session, true);
  // Draws at once; the board itself only advances on frame ticks through OnFrame.
  Show(session, Now(session), false);
}

void Pause() {
  Session& session = S();
  if (!session.board.has_program()) return;
  // There is no check that the board was running, so pausing a paused board just redraws it and
  // restates its stop.
  session.board.Pause();
  Stopped(session);
}

// Declared here because StepInto uses it before it is defined.
void RunToGoal(bool started);

void StepInto() {
  Session& session = S();
  if (!Ready(session)) return;
  // On the editor's page a C program steps by its lines.
  if (StepByLine(session)) {
    RunToGoal(true);
    return;
  }
  session.board.Step();
  Stopped(session);
}

// The goals that run until they are reached: over a call, out of a
// routine, to a line.
void RunToGoal(bool started) {
  Session& session = S();
  // Does nothing when `started` is false.
  if (!started) return;
  // A board that already stopped while its goal was being set is reported at once. Otherwise it
  // runs with the goal pending, and OnFrame calls Stopped when board.stop() is no longer kNone.
  if (session.board.stop().kind != Stop::Kind::kNone) {
    Stopped(session);
    return;
  }
  ShowMessage("运行中，到达目标时停下。"_gbk);
  SetRunning(session, true);
}

void StepOver() {
  Session& session = S();
  if (!Ready(session)) return;
  session.board.StepOver();
  RunToGoal(true);
}

void StepOut() {
  Session& session = S();
  if (!Ready(session)) return;
  session.board.StepOut();
  RunToGoal(true);
}

std::uint16_t CodeLineAddress(Session& session) {
  const int row = tk::GetGridCurrentRow(ControlNames().code);
  // Without a current row in the code grid, the PC is used, so F9 with nothing chosen toggles a
  // breakpoint at the PC.
  return row >= 0 ? session.listing.AddressOf(row) : session.board.cpu().pc();
}

void RunToLine() {
  Session& session = S();
  if (!Ready(session)) return;
  // Unlike ToggleBreakpoint, running to a line needs a chosen row. The debug page is brought up
  // and refreshed so the user can pick one.
  if (tk::GetGridCurrentRow(ControlNames().code) < 0) {
    ShowMessage("先在“调试”页的代码里点一行，再点“运行到光标”。"_gbk);
    tk::SetTabPage(ControlNames().pages, kDebugPage);
    RefreshViews(session, true);
    return;
  }
  session.board.RunTo(CodeLineAddress(session));
  RunToGoal(true);
}

void ToggleBreakpoint() {
  Session& session = S();
  if (!session.board.has_program()) return;
  const std::uint16_t address = CodeLineAddress(session);
  const bool on = !session.board.breakpoint(address);
  session.board.SetBreakpoint(address, on);
  ShowMessage((on ? "已在 "_gbk : "已去掉 "_gbk) + CodePlace(address, session.symbols) + (on ? " 设断点。"_gbk : " 的断点。"_gbk));
  // Only the code grid is redrawn, since it is the only view of breakpoints here.
  if (PageShown(kDebugPage)) FillCode(session);
}

void StepBack() {
  Session& session = S();
  if (!session.board.has_program()) return;
  // Moving in the history needs a paused board; otherwise the next frame would run on from
  // wherever the step back landed.
  if (session.running) session.board.Pause();
  if (!session.board.StepBack()) {
    ShowMessage(session.board.history_enabled() ? "已经是记录的最早一步，不能再后退。"_gbk
                                                : "没有记录历史：在“设置”页打开“记录历史”。"_gbk);
    Stopped(session);
    return;
  }
  Stopped(session);
}

void RunBack() {
  Session& session = S();
  if (!session.board.has_program()) return;
  if (session.running) session.board.Pause();
  if (!session.board.RunBack()) {
    ShowMessage(session.board.history_enabled() ? "已经是记录的最早一步。"_gbk
                                                : "没有记录历史：在“设置”页打开“记录历史”。"_gbk);
    return;
  }
  Stopped(session);
}

void SlideTime() {
  Session& session = S();
  if (!session.board.has_program() || !session.board.history_enabled()) return;
  if (session.running) session.board.Pause();
  const Position oldest = session.board.oldest(), newest = session.board.newest();
  const int step = std::clamp(tk::GetSliderPosition(ControlNames().timeSlider), 0, kSliderSteps);
  // Maps the slider step to a time: oldest + span * step / kSliderSteps, rounded down. This is the
  // reverse of how RefreshViews places the slider, and the clamp keeps the step inside 0 to
  // kSliderSteps.
  session.board.GoTo(oldest.time + (newest.time - oldest.time) * static_cast<std::uint64_t>(step) / kSliderSteps);
  Stopped(session);
}

void ResetBoard() {
  Session& session = S();
  session.board.Reset();
  ShowMessage("已复位：程序从地址 0000H 重新开始。"_gbk);
  // Goes through Changed, not Stopped, so a running board keeps running from 0000H after the
  // reset.
  Changed(session);
}

// ---------------------------------------------------------------- settings

void ApplyCrystal() {
  Session& session = S();
  // The typed flag is cleared before the field is read. A rejected value is therefore not retried
  // on every later focus change, though the field keeps the rejected text.
  session.crystalTyped = false;
  long long hz = 0;
  if (ReadNumber(ControlNames().crystal, kMinCrystal, kMaxCrystal, hz)) {
    // Only a real change touches the board. It is also remembered as the learner's crystal with
    // fromExample cleared, so a later load of the learner's program does not put back an older
    // value.
    if (static_cast<double>(hz) != session.board.crystal()) {
      session.board.SetCrystal(static_cast<double>(hz));
      session.learnerCrystal = static_cast<double>(hz);
      session.fromExample = false;
      ShowMessage("晶振改为 "_gbk + Format("%lld", hz) + " Hz。"_gbk);
    }
    // Called for any valid value, whether or not it changed the board.
    Changed(session);
  } else {
    ShowMessage("晶振频率“"_gbk + tk::GetText(ControlNames().crystal) +
                "”不对：应是 1000 到 60000000 之间的整数（赫兹）；板子仍按 "_gbk +
                Format("%.0f", session.board.crystal()) + " Hz 运行。"_gbk);
  }
}

void ApplyBaud() {
  Session& session = S();
  session.baudTyped = false;
  long long baud = 0;
  if (ReadNumber(ControlNames().baud, kMinBaud, kMaxBaud, baud)) {
    // Unlike ApplyCrystal, a new rate calls no Changed, and a valid but unchanged rate shows no
    // message.
    if (static_cast<double>(baud) != session.board.baud()) {
      session.board.SetBaud(static_cast<double>(baud));
      ShowMessage("终端的波特率改为 "_gbk + Format("%lld", baud) + "。"_gbk);
    }
  } else {
    ShowMessage("波特率“"_gbk + tk::GetText(ControlNames().baud) + "”不对：应是 50 到 1000000 之间的整数；终端仍按 "_gbk +
                Format("%.0f", session.board.baud()) + " 收发。"_gbk);
  }
}

// A value typed and not applied yet takes effect when the field is left,
// on Enter, or after a pause in typing; never on each key, which would run
// the board at every crystal on the way to the one meant.
void ApplyTyped() {
  Session& session = S();
  // Zeroes the settle timer's period before applying, and each field is applied only if it has a
  // value waiting.
  tk::SetTimerPeriod(ControlNames().settle, 0);
  if (session.crystalTyped) ApplyCrystal();
  if (session.baudTyped) ApplyBaud();
}

void Typed(bool crystal) {
  Session& session = S();
  (crystal ? session.crystalTyped : session.baudTyped) = true;
  // Setting the period to 0 and then to the full time restarts the wait on each key. A value
  // therefore applies kSettleMilliseconds after the last key, not the first.
  tk::SetTimerPeriod(ControlNames().settle, 0);
  tk::SetTimerPeriod(ControlNames().settle, kSettleMilliseconds);
}

void ChooseChip() {
  Session& session = S();
  const bool is8052 = tk::GetChecked(ControlNames().chip8052);
  session.board.SetVariant(is8052 ? mcs51::Variant::k8052 : mcs51::Variant::k8051);
  ShowMessage(is8052 ? "换成 8052：256 字节内部 RAM 和定时器 2，已复位。"_gbk
                     : "换成 8051：128 字节内部 RAM，没有定时器 2，已复位。"_gbk);
  Changed(session);
}

void SendLine() {
  Session& session = S();
  const ByteText line = tk::GetText(ControlNames().sendLine);
  // Sent as a terminal sends a typed line: its bytes, then CR LF.
  session.board.Send(line + "\r\n");
  tk::SetText(ControlNames().sendLine, "");
}

void ClearTerminal() {
  Session& session = S();
  session.board.ClearTerminal();
  tk::SetText(ControlNames().terminal, "");
}

// ---------------------------------------------------------------- loading

// Whether the text is a program's source rather than its HEX file: what a
// learner pastes or picks by mistake.
bool LooksLikeSource(std::string_view text) {
  // Searches only the first 4096 bytes. Matches are case-sensitive substrings, so "END" inside a
  // longer word also counts. It is only consulted after a load has failed, so it never rejects a
  // HEX file that loads.
  const std::string_view head = text.substr(0, 4096);
  for (const char* sign : {"#include", "#define", "void ", "main(", "main (", "sbit ", "sfr ", "interrupt", ".area",
                           "ORG ", "org ", "MOV ", "mov ", "LJMP", "ljmp", "SJMP", "sjmp", "END", ".module"}) {
    if (head.find(sign) != std::string_view::npos) return true;
  }
  return false;
}

void Loaded(Session& session) {
  session.listing.Rebuild(session.board.cpu(), session.board.loaded(), session.symbols);
  // Both are set to the freshly loaded values, so right after a load nothing is marked as changed.
  session.lastStop = session.compareWith = Values::Of(session.board.cpu());
  tk::SetGridRows(ControlNames().code, session.listing.rows());
  // Row -1 leaves no current line, so RunToLine asks for one and CodeLineAddress falls back to the
  // PC.
  tk::SetGridCurrent(ControlNames().code, -1, 1);
}

void Start(Session& session, const ByteText& message) {
  ShowMessage(message);
  Loaded(session);
  // Every successful load starts running at once. The status is forced, the lamps and terminal are
  // drawn, and the views follow the PC.
  SetRunning(session, true);
  session.statusAt = -1;
  Show(session, Now(session), false);
  RefreshViews(session, true);
}

bool SameStem(const ByteText& a, const ByteText& b) {
  // The stem is everything before the last dot, or the whole name when it has no dot. So
  // "prog.ihx" and "prog.cdb" match, and "a.b.hex" has the stem "a.b". Any directory part is
  // compared too.
  const auto stem = [](const ByteText& name) { return name.substr(0, name.rfind('.')); };
  return stem(a) == stem(b);
}

void LoadSymbols(const ByteText& name, std::string_view bytes) {
  Session& session = S();
  const SymbolsRead read = ReadSymbolFile(name, bytes);
  if (!read.ok) {
    ShowMessage("读符号文件 "_gbk + name + " 失败："_gbk + read.message);
    return;
  }
  // Another program's names go; this one's add up.
  if (!session.symbolFiles.empty() && !SameStem(session.symbolFiles.front(), name)) {
    session.symbols = {};
    session.symbolFiles.clear();
  }
  session.symbols.Merge(read.symbols);
  session.symbolFiles.push_back(name);
  ByteText files;
  // The files read so far are listed in order, joined by a separator.
  for (const std::string& file : session.symbolFiles) files += (files.empty() ? ByteText() : "、"_gbk) + file;
  ShowMessage("已读入符号文件 "_gbk + files + "："_gbk + Format("%zu", read.symbols.symbols().size()) + " 个名字"_gbk +
              (session.board.has_program() && !SameStem(name, session.programName)
                   ? "（注意：它和程序 "_gbk + session.programName + " 的名字不同）"_gbk
                   : ByteText("。")));
  // With a program loaded, the listing is rebuilt so the new names show in the code view at once.
  if (session.board.has_program()) {
    session.listing.Rebuild(session.board.cpu(), session.board.loaded(), session.symbols);
    tk::SetGridRows(ControlNames().code, session.listing.rows());
    RefreshViews(session, !session.running);
  }
}

// The load messages say what runs: the chip, the crystal, and where.
ByteText RunsAs(const Session& session) {
  return "，按 "_gbk + ByteText(ChipName(session.board)) + "、晶振 "_gbk + Format("%.0f", session.board.crystal()) +
         " Hz，从地址 0000H 开始运行。"_gbk;
}

bool LoadHex(const ByteText& name, std::string_view file, ByteText& extra) {
  Session& session = S();
  const Board::Loaded loaded = session.board.Load(file);
  if (!loaded.ok) {
    ByteText message = "载入 "_gbk + name + " 失败："_gbk + loaded.message + "（原来的程序不变）"_gbk;
    // The source check only replaces the message; the load has already failed either way.
    if (LooksLikeSource(file)) {
      message = name + " 是一段源程序，不是 HEX 文件（原来的程序不变）。把它存成 .c 或 .asm 文件，在“编辑”页按"
                       "“打开…”，再按“编译”就在板子上运行。"_gbk;
    }
    ShowMessage(message);
    session.statusAt = -1;
    Show(session, Now(session), !session.running);
    return false;
  }
  session.programName = name;
  // Names read for another program are dropped, so they do not label this one's addresses.
  if (!session.symbolFiles.empty() && !SameStem(session.symbolFiles.front(), name)) {
    session.symbols = {};
    session.symbolFiles.clear();
  }
  // The size text comes first and each warning follows after CR LF. LoadProgram splits at the
  // first CR LF to place its own text between the two.
  extra = "："_gbk + Format("%zu", loaded.bytes) + " 字节"_gbk;
  for (const ByteText& warning : loaded.warnings) extra += "\r\n" + warning;
  return true;
}

}  // namespace

// The index is not checked; callers pass 0 to kSegmentLamps - 1.
const ByteText& SegmentLamp(int lamp) { return seg7demo::ControlNames().lamps[static_cast<std::size_t>(lamp)]; }

// Unlike S(), this gives null before the window is created and after ReleaseSession.
Session* CurrentSession() { return TheSession().get(); }

void ReleaseSession() { TheSession().reset(); }

namespace {

// The learner's own program runs at the learner's crystal, not at the one
// an example set: what the load message says of it ("" for nothing).
ByteText LearnersCrystalBack(Session& session) {
  // Acts only when the last program came from an example and the crystal now differs from the
  // learner's. It sets back both the board and the field.
  if (!session.fromExample || session.board.crystal() == session.learnerCrystal) return {};
  session.board.SetCrystal(session.learnerCrystal);
  tk::SetText(ControlNames().crystal, Format("%.0f", session.learnerCrystal));
  return "（例程用的晶振已换回）"_gbk;
}

}  // namespace

void LoadProgram(const ByteText& name, std::string_view file) {
  Session& session = S();
  // The crystal is set back before loading, so RunsAs reports it. It is set back even when the
  // load then fails.
  const ByteText crystal = LearnersCrystalBack(session);
  ByteText extra;
  if (!LoadHex(name, file, extra)) return;
  session.fromExample = false;
  tk::SetText(ControlNames().source, "这里显示例程的源程序；载入的是 HEX 文件 "_gbk + name +
                                         "，没有它的源程序。"_gbk);
  // Splits `extra` into the size and the warnings, so the message reads: size, how it runs,
  // crystal note, warnings.
  const std::size_t firstBreak = extra.find("\r\n");
  const ByteText size = extra.substr(0, firstBreak);
  const ByteText warnings = firstBreak == ByteText::npos ? ByteText() : extra.substr(firstBreak);
  Start(session, "已载入 "_gbk + name + size + RunsAs(session) + crystal + warnings);
}

void ShowBoardMessage(const ByteText& message) { ShowMessage(message); }

bool LoadBuiltProgram(const ByteText& name, std::string_view ihx, std::string_view cdb) {
  Session& session = S();
  const ByteText crystal = LearnersCrystalBack(session);
  ByteText extra;
  if (!LoadHex(name, ihx, extra)) return false;
  session.fromExample = false;
  // A built program always replaces the symbols. The symbol text is read under the fixed name
  // "main.cdb", and a failed read leaves no names without saying so.
  session.symbols = {};
  session.symbolFiles.clear();
  if (!cdb.empty()) {
    const SymbolsRead read = ReadSymbolFile("main.cdb", cdb);
    if (read.ok) session.symbols = read.symbols;
  }
  tk::SetText(ControlNames().source, "这里显示例程的源程序；运行的是编辑器里编译的 "_gbk + name + "。"_gbk);
  Start(session, "编译成功，已载入 "_gbk + name + extra + RunsAs(session) + crystal);
  return true;
}

void RunBoardTo(std::uint16_t address) {
  Session& session = S();
  if (!Ready(session)) return;
  session.board.RunTo(address);
  RunToGoal(true);
}

void ReceiveFile(const ByteText& name, std::string_view bytes) {
  // Every file opened joins the kept files, a program as well as a source.
  ShowKeptFiles(S());
  // Files are sorted by their names alone: source files to the editor, symbol files to the
  // symbols, and anything else is loaded as a program.
  if (IsSourceFileName(name)) {
    OpenInEditor(S(), name, bytes);
  } else if (IsSymbolFileName(name)) {
    LoadSymbols(name, bytes);
  } else {
    LoadProgram(name, bytes);
  }
}

namespace {

void ChooseExample(std::size_t index) {
  if (index >= Examples().size()) return;
  const Example& example = Examples()[index];
  Session& session = S();
  // The learner's crystal is saved only when coming from the learner's own program. Going from one
  // example to another keeps the learner's original value.
  if (!session.fromExample) session.learnerCrystal = session.board.crystal();
  // Compared before the crystal is changed, so the message can say whether this example needed its
  // own crystal.
  const bool ownCrystal = example.crystalHz != session.board.crystal();
  tk::SetText(ControlNames().crystal, Format("%.0f", example.crystalHz));
  session.board.SetCrystal(example.crystalHz);
  session.crystalTyped = false;
  ByteText extra;
  if (!LoadHex(example.caption, example.hex, extra)) return;
  session.fromExample = true;
  tk::SetText(ControlNames().source, example.source);
  session.symbols = {};
  session.symbolFiles.clear();
  Start(session, "已载入 "_gbk + example.caption + "（"_gbk + example.fileName + "）"_gbk + extra + RunsAs(session) +
                     (ownCrystal ? "这个例程要求这个晶振，已把晶振设为 "_gbk + Format("%.0f", example.crystalHz) +
                                       " Hz；载入自己的程序时会换回。"_gbk
                                 : ByteText()));
}

// ---------------------------------------------------------------- the views' input

void CodeClicked(const tk::EventArgs& cell) {
  // A click in column 0 toggles the breakpoint of the current row, which CodeLineAddress reads.
  if (cell.x == 0) ToggleBreakpoint();
}

void EditFailed(const ByteText& why) {
  ShowMessage(why);
  RefreshViews(S(), false);
}

bool Paused(Session& session) {
  if (!session.running) return true;
  ShowMessage("先暂停，再改写。"_gbk);
  return false;
}

void IramEdited(const tk::EventArgs& cell) {
  Session& session = S();
  if (!Paused(session) || cell.x < 1) return;
  // Column 0 is the row header. Cell (row, x) is row * 16 + x - 1, so row 8, column 1 is 0x80,
  // which the 8051 refuses.
  const int address = cell.y * 16 + cell.x - 1;
  const std::optional<std::uint8_t> value = ParseByte(cell.text);
  if (!value) return EditFailed("请输入 00 到 FF 之间的十六进制数，例如 5A。"_gbk);
  if (address >= 0x80 && !session.board.cpu().is8052()) return EditFailed("8051 没有 80H 以上的内部 RAM。"_gbk);
  session.board.SetIram(static_cast<std::uint8_t>(address), *value);
  Changed(session);
}

void XramEdited(const tk::EventArgs& cell) {
  Session& session = S();
  if (!Paused(session) || cell.x < 1) return;
  const std::optional<std::uint8_t> value = ParseByte(cell.text);
  if (!value) return EditFailed("请输入 00 到 FF 之间的十六进制数，例如 5A。"_gbk);
  session.board.SetXram(static_cast<std::uint16_t>(cell.y * 16 + cell.x - 1), *value);
  Changed(session);
}

void SfrEdited(const tk::EventArgs& cell) {
  Session& session = S();
  if (!Paused(session)) return;
  const std::optional<std::uint8_t> sfr = SfrOfRow(session.board.cpu(), cell.y);
  // SfrOfRow gives nothing for the timer count rows, so those rows take no edits.
  if (!sfr) return EditFailed("定时器的计数请在 TH 和 TL 两行里改。"_gbk);
  const std::optional<std::uint8_t> value = ParseByte(cell.text);
  if (!value) return EditFailed("请输入 00 到 FF 之间的十六进制数，例如 5A。"_gbk);
  session.board.SetSfr(*sfr, *value);
  Changed(session);
}

void RegisterEdited(const tk::EventArgs& cell) {
  Session& session = S();
  if (!Paused(session)) return;
  ByteText why;
  if (!EditRegister(session.board, cell.y, cell.text, why)) return EditFailed(why);
  Changed(session);
}

void ToggleIramWatch() {
  Session& session = S();
  const Names& names = ControlNames();
  const int row = tk::GetGridCurrentRow(names.iram), column = tk::GetGridCurrentColumn(names.iram);
  if (row < 0 || column < 1) {
    ShowMessage("先在内部 RAM 里点一个字节，再点“写入时停”。"_gbk);
    return;
  }
  const auto address = static_cast<std::uint8_t>(row * 16 + column - 1);
  // The flag picks the address space: false for internal RAM here and true for SFRs in
  // ToggleSfrWatch, so 0x90 can be watched in either one separately.
  const bool on = !session.board.write_watch(address, false);
  session.board.SetWriteWatch(address, false, on);
  ShowMessage((on ? "程序写内部 RAM "_gbk : "不再在写内部 RAM "_gbk) + Format("%02XH", address) +
              (on ? " 时停下。"_gbk : " 时停下。"_gbk));
  RefreshViews(session, false);
}

void ToggleSfrWatch() {
  Session& session = S();
  const int row = tk::GetGridCurrentRow(ControlNames().sfrs);
  const std::optional<std::uint8_t> sfr = row >= 0 ? SfrOfRow(session.board.cpu(), row) : std::nullopt;
  if (!sfr) {
    ShowMessage("先在 SFR 里点一行（定时器的计数行除外），再点“写入时停”。"_gbk);
    return;
  }
  const bool on = !session.board.write_watch(*sfr, true);
  session.board.SetWriteWatch(*sfr, true, on);
  ShowMessage((on ? "程序写 SFR "_gbk : "不再在写 SFR "_gbk) + Format("%02XH", *sfr) + " 时停下。"_gbk);
  RefreshViews(session, false);
}

void GoToXram() {
  const Names& names = ControlNames();
  const std::optional<unsigned> address = ParseHex(tk::GetText(names.xramGo), 4);
  if (!address) {
    ShowMessage("外部 RAM 的地址请输入 0000 到 FFFF 之间的十六进制数。"_gbk);
    return;
  }
  // Puts the current cell on the address: 0x1234 gives row 0x123 (291) and column 4 + 1 = 5.
  tk::SetGridCurrent(names.xram, static_cast<int>(*address / 16), static_cast<int>(*address % 16) + 1);
  FillXram(S());
}

// Keys 1 to 4 of the keyboard hold the board's keys while the focus is
// anywhere but a field the user types into.
int BoardKeyOf(const tk::EventArgs& key) {
  // Compares keyCode with the characters '1' to '0' + kKeys, and only with no modifier held. With
  // kKeys = 4, '3' gives board key 2 and '5' gives -1.
  return key.keyCode >= '1' && key.keyCode <= '0' + kKeys && key.modifiers == 0 ? key.keyCode - '1' : -1;
}

// The debugger's keys, wherever the focus is; false: the key was one.
bool DebuggerKey(const tk::EventArgs& key) {
  // Returns true to let a key go on. Any modifier other than Shift alone lets the key through.
  // Shift is only taken with F8; other shifted keys go on untouched.
  const bool shift = key.modifiers == kShift;
  if (key.modifiers != 0 && !shift) return true;
  switch (key.keyCode) {
    case kF5: if (!shift) Run(); return shift;
    case kF6: if (!shift) Pause(); return shift;
    case kF7: if (!shift) StepInto(); return shift;
    // F8 is always taken: plain F8 steps over, Shift+F8 steps out.
    case kF8: shift ? StepOut() : StepOver(); return false;
    case kF9: if (!shift) ToggleBreakpoint(); return shift;
    case kF4: if (!shift) RunToLine(); return shift;
    case kEsc: if (!shift) Pause(); return shift;
    default: return true;
  }
}

void OnWindowCreated() {
  const Names& names = ControlNames();
  tk::SetVisualStyle(2);
  // The Session must exist before anything below calls S().
  TheSession() = std::make_unique<Session>();
  tk::SetText(names.source, "点左边的例程按钮，这里显示它的源程序。"_gbk);
  // Every warning kind and the history start switched on, with the slider at its end.
  for (const ByteText& warning : names.warnings) tk::SetChecked(warning, true);
  tk::SetChecked(names.history, true);
  tk::SetSliderRange(names.timeSlider, 0, kSliderSteps);
  tk::SetSliderPosition(names.timeSlider, kSliderSteps);
  tk::SetGridRows(names.code, 0);
  AllowEditing(true);
  EditorCreated(S());
  // First drawing at time 0, treated as still, so the lamps show the unlit board without easing.
  Show(S(), 0, true);
}

}  // namespace

void OnFrame(double milliseconds) {
  Session& session = S();
  if (session.running) {
    // The first frame after a start counts 0 ms. A clock that went backwards counts 0, and a long
    // stall is capped at kMaxFrameMilliseconds so it cannot pile up a huge debt.
    const double elapsed =
        session.lastFrame < 0 ? 0 : std::min(std::max(milliseconds - session.lastFrame, 0.0), kMaxFrameMilliseconds);
    session.lastFrame = milliseconds;
    Board& board = session.board;
    const double before = board.seconds();
    // Simulated milliseconds, one after another: at full speed until the
    // frame's share of the machine's time is used, in real time until the
    // board has caught up with the clock. A machine too slow for the crystal
    // lets the board fall behind rather than the window stall.
    const auto start = std::chrono::steady_clock::now();
    // One simulated millisecond of cycles, plus one, so even the slowest crystal runs at least one
    // cycle per round: 1000000 cycles per second gives 1001.
    const auto slice = static_cast<std::uint64_t>(board.CyclesPerSecond() / 1000) + 1;
    const bool fullSpeed = tk::GetChecked(ControlNames().fullSpeed);
    const double budget = fullSpeed ? kFullSpeedBudgetMilliseconds : kRealTimeBudgetMilliseconds;
    const auto spent = [&] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    bool stopped = false;
    const auto run = [&](std::uint64_t cycles) {
      const std::uint64_t ran = board.Run(cycles);
      stopped = board.stop().kind != Stop::Kind::kNone || board.halted();
      return ran;
    };
    // At full speed the board runs slices until the budget is spent or it stops.
    if (fullSpeed) {
      while (!stopped && spent() < budget) run(slice);
    } else {
      // In real time each frame adds its elapsed milliseconds' worth of cycles: 16 ms at 1000000
      // per second adds 16000. The loop then pays them off at most one slice at a time,
      // subtracting what Run actually ran.
      session.cycleDebt += elapsed * board.CyclesPerSecond() / 1000;
      while (!stopped && session.cycleDebt >= 1 && spent() < budget) {
        const auto due = std::min(static_cast<std::uint64_t>(session.cycleDebt), slice);
        session.cycleDebt -= static_cast<double>(run(due));
      }
      // Debt left over means the budget ran out. It is dropped, so the board falls behind rather
      // than racing later to catch up.
      if (session.cycleDebt >= 1) session.cycleDebt = 0;
    }
    // A reset in between sets the clock back: that stretch counts as none.
    const double simulated = std::max(board.seconds() - before, 0.0);
    session.speedWall += elapsed;
    session.speedSimulated += simulated;
    if (session.speedWall >= 500) {
      // Speed is simulated time over wall time, taken every 500 ms of wall time: 250 ms simulated
      // in 500 ms gives 0.5.
      session.speed = session.speedSimulated * 1000 / session.speedWall;
      session.speedWall = session.speedSimulated = 0;
    }
    // A stop skips the views here because Stopped redraws everything as a stop.
    if (stopped) {
      Stopped(session);
      return;
    }
    // The views are redrawn at most every kViewsMilliseconds. A timer time below viewsAt means the
    // clock restarted, and that forces a redraw.
    if (session.viewsAt < 0 || milliseconds - session.viewsAt >= kViewsMilliseconds || milliseconds < session.viewsAt) {
      session.viewsAt = milliseconds;
      RefreshViews(session, false);
    }
  }
  // Runs on every tick, so the lamps, terminal and status follow even a board that only just
  // stopped or is not running.
  Show(session, milliseconds, false);
}

std::vector<tk::Binding> BoardBindings() {
  using tk::EventKind;
  const Names& names = ControlNames();
  std::vector<tk::Binding> bindings = {
      tk::On(tk::kWindow, EventKind::Created, OnWindowCreated),
      tk::On(names.loadButton, EventKind::Clicked,
             [] { tk::ChooseFile("载入程序"_gbk, "*.hex *.ihx *.map *.noi *.sym *.cdb"); }),
      tk::On(names.reloadButton, EventKind::Clicked,
             [] { tk::ChooseFileAgain("载入程序"_gbk, "*.hex *.ihx *.map *.noi *.sym *.cdb"); }),
      tk::On(tk::kWindow, EventKind::FileReceived,
             [](const tk::EventArgs& file) { ReceiveFile(file.text, file.bytes); }),
      tk::On(tk::kWindow, EventKind::Pasted,
             [](const tk::EventArgs& pasted) { LoadProgram("粘贴的文本"_gbk, pasted.text); }),
      tk::On(names.pasteButton, EventKind::Clicked,
             [] { LoadProgram("粘贴的文本"_gbk, tk::GetText(ControlNames().pasteBox)); }),
      tk::On(names.runButton, EventKind::Clicked, Run),
      tk::On(names.pauseButton, EventKind::Clicked, Pause),
      tk::On(names.stepButton, EventKind::Clicked, StepInto),
      tk::On(names.stepOverButton, EventKind::Clicked, StepOver),
      tk::On(names.stepOutButton, EventKind::Clicked, StepOut),
      tk::On(names.runToButton, EventKind::Clicked, RunToLine),
      tk::On(names.breakpointButton, EventKind::Clicked, ToggleBreakpoint),
      tk::On(names.stepBackButton, EventKind::Clicked, StepBack),
      tk::On(names.runBackButton, EventKind::Clicked, RunBack),
      tk::On(names.timeSlider, EventKind::LeftButtonReleased, SlideTime),
      tk::On(names.timeSlider, EventKind::KeyReleased,
             [](const tk::EventArgs& key) {
               if (key.keyCode >= 33 && key.keyCode <= 40) SlideTime();
             }),
      tk::On(names.resetButton, EventKind::Clicked, ResetBoard),
      tk::On(names.crystal, EventKind::KeyReleased,
             [](const tk::EventArgs& key) {
               // Enter is left out, since the key-press handler applies it at once.
               if (key.keyCode != kEnter) Typed(true);
             }),
      tk::OnKeyPressed(names.crystal,
                       [](const tk::EventArgs& key) {
                         // Other keys go on into the field. Enter marks the value typed, applies
                         // it at once and is taken.
                         if (key.keyCode != kEnter) return true;
                         S().crystalTyped = true;
                         ApplyTyped();
                         return false;
                       }),
      tk::On(names.baud, EventKind::KeyReleased,
             [](const tk::EventArgs& key) {
               if (key.keyCode != kEnter) Typed(false);
             }),
      tk::OnKeyPressed(names.baud,
                       [](const tk::EventArgs& key) {
                         if (key.keyCode != kEnter) return true;
                         S().baudTyped = true;
                         ApplyTyped();
                         return false;
                       }),
      tk::On(names.settle, EventKind::Tick, ApplyTyped),
      tk::On(names.chip8052, EventKind::Clicked, ChooseChip),
      tk::On(names.otherWiring, EventKind::Clicked,
             [] {
               Session& session = S();
               session.board.SetWiring(tk::GetChecked(ControlNames().otherWiring) ? Wiring::kInOrder : Wiring::kDemoBoard);
               Changed(session);
             }),
      tk::On(names.fullSpeed, EventKind::Clicked, [] { SetRunning(S(), S().running); }),
      tk::OnKeyPressed(names.sendLine,
                       [](const tk::EventArgs& key) {
                         if (key.keyCode != kEnter) return true;
                         SendLine();
                         return false;
                       }),
      tk::On(names.sendButton, EventKind::Clicked, SendLine),
      tk::On(names.clearButton, EventKind::Clicked, ClearTerminal),
      tk::On(names.frames, EventKind::Tick, [](const tk::EventArgs& tick) { OnFrame(tick.time); }),
      tk::On(names.pages, EventKind::Clicked, [] { RefreshViews(S(), !S().running); }),
      tk::On(names.code, EventKind::Clicked, CodeClicked),
      tk::On(names.code, EventKind::Scrolled, [] { FillCode(S()); }),
      tk::On(names.registers, EventKind::CellEdited, RegisterEdited),
      tk::On(names.iram, EventKind::CellEdited, IramEdited),
      tk::On(names.iramWatchButton, EventKind::Clicked, ToggleIramWatch),
      tk::On(names.sfrs, EventKind::CellEdited, SfrEdited),
      tk::On(names.sfrWatchButton, EventKind::Clicked, ToggleSfrWatch),
      tk::On(names.xram, EventKind::CellEdited, XramEdited),
      tk::On(names.xram, EventKind::Scrolled, [] { FillXram(S()); }),
      tk::On(names.xramGoButton, EventKind::Clicked, GoToXram),
      tk::OnKeyPressed(names.xramGo,
                       [](const tk::EventArgs& key) {
                         if (key.keyCode != kEnter) return true;
                         GoToXram();
                         return false;
                       }),
      tk::On(names.history, EventKind::Clicked,
             [] {
               S().board.SetHistoryEnabled(tk::GetChecked(ControlNames().history));
               ShowMessage(tk::GetChecked(ControlNames().history) ? "从现在起记录历史。"_gbk
                                                                   : "不再记录历史，也不能后退。"_gbk);
             }),
  };
  for (std::size_t example = 0; example < names.examples.size(); ++example) {
    bindings.push_back(tk::On(names.examples[example], EventKind::Clicked, [example] { ChooseExample(example); }));
  }
  for (int port = 0; port < 4; ++port) {
    bindings.push_back(tk::On(names.pinWatches[static_cast<std::size_t>(port)], EventKind::Clicked, [port] {
      // A port's watch covers all eight pins (0xFF) or none.
      S().board.SetPinWatch(port, tk::GetChecked(ControlNames().pinWatches[static_cast<std::size_t>(port)]) ? 0xFF : 0);
    }));
  }
  for (int kind = 0; kind < mcs51::kWarningKinds; ++kind) {
    bindings.push_back(tk::On(names.warnings[static_cast<std::size_t>(kind)], EventKind::Clicked, [kind] {
      S().board.SetWarningEnabled(static_cast<mcs51::WarningKind>(kind),
                                  tk::GetChecked(ControlNames().warnings[static_cast<std::size_t>(kind)]));
    }));
  }
  for (int key = 0; key < kKeys; ++key) {
    const ByteText& button = names.keys[static_cast<std::size_t>(key)];
    bindings.push_back(tk::On(button, EventKind::LeftButtonPressed, [key] {
      S().board.SetKey(key, true);
      // While paused, the key shows at once; while running, the next frame shows it.
      if (!S().running) Changed(S());
    }));
    bindings.push_back(tk::On(button, EventKind::LeftButtonReleased, [key] {
      S().board.SetKey(key, false);
      if (!S().running) Changed(S());
    }));
  }
  // The board's keyboard: everywhere but the fields the user types into;
  // the debugger's keys everywhere. A field left applies what was typed.
  const std::vector<ByteText> fields = {names.crystal, names.baud, names.sendLine, names.pasteBox, names.xramGo,
                                       names.editor};
  std::vector<ByteText> everywhere = {tk::kWindow,          names.loadButton,     names.reloadButton,
                                      names.runButton,      names.pauseButton,    names.stepButton,
                                      names.stepOverButton, names.stepOutButton,  names.runToButton,
                                      names.breakpointButton, names.stepBackButton, names.runBackButton,
                                      names.timeSlider,     names.resetButton,    names.chip8052,
                                      names.fullSpeed,      names.otherWiring,    names.clearButton,
                                      names.sendButton,     names.terminal,       names.source,
                                      names.status,         names.message,        names.pages,
                                      names.pasteButton,    names.code,           names.registers,
                                      names.iram,           names.iramWatchButton, names.sfrs,
                                      names.sfrWatchButton, names.xram,           names.xramGoButton,
                                      names.history,        names.newButton,      names.openButton,
                                      names.saveButton,     names.saveAsButton,   names.buildButton,
                                      names.files};
  everywhere.insert(everywhere.end(), names.keys.begin(), names.keys.end());
  everywhere.insert(everywhere.end(), names.examples.begin(), names.examples.end());
  everywhere.insert(everywhere.end(), names.pinWatches.begin(), names.pinWatches.end());
  everywhere.insert(everywhere.end(), names.warnings.begin(), names.warnings.end());
  for (const ByteText& control : everywhere) {
    // A board key is pressed and still let through, like any key that is not the debugger's.
    bindings.push_back(tk::OnKeyPressed(control, [](const tk::EventArgs& key) {
      const int board = BoardKeyOf(key);
      if (board >= 0) {
        S().board.SetKey(board, true);
        if (!S().running) Changed(S());
        return true;
      }
      return DebuggerKey(key);
    }));
    bindings.push_back(tk::On(control, EventKind::KeyReleased, [](const tk::EventArgs& key) {
      const int board = BoardKeyOf(key);
      if (board < 0) return;
      S().board.SetKey(board, false);
      if (!S().running) Changed(S());
    }));
    // Focus moving to any control but the window applies what was typed, which is how leaving the
    // crystal or baud field takes effect.
    if (control != tk::kWindow) bindings.push_back(tk::On(control, EventKind::GotFocus, ApplyTyped));
  }
  for (const ByteText& field : fields) {
    // Focus on the crystal or baud field itself does not apply them; other fields apply on focus
    // as controls do.
    if (field != names.crystal && field != names.baud) bindings.push_back(tk::On(field, EventKind::GotFocus, ApplyTyped));
    // In the editor F4 and F9 act on its own lines (EditorBindings).
    const bool editor = field == names.editor;
    bindings.push_back(tk::OnKeyPressed(field, [editor](const tk::EventArgs& key) {
      // In the editor, F4 and F9 go on to the editor's own handlers.
      if (editor && (key.keyCode == kF4 || key.keyCode == kF9)) return true;
      // In a field the function keys and Esc still work the debugger.
      return key.keyCode >= kF4 && key.keyCode <= kF9 ? DebuggerKey(key) : key.keyCode == kEsc ? DebuggerKey(key) : true;
    }));
  }
  // The editor's bindings are appended after the board's.
  for (tk::Binding& binding : EditorBindings()) bindings.push_back(std::move(binding));
  return bindings;
}

}  // namespace board51
