#include "board51/board_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "board51/examples.h"
#include "board51/names.h"
#include "radixcore/text.h"
#include "seg7demo/decoding.h"
#include "seg7demo/names.h"

namespace board51 {
namespace {

std::unique_ptr<Session>& TheSession() {
  static std::unique_ptr<Session> session;
  return session;
}

// The range the fields take; anything else leaves the board as it was and
// says why.
constexpr long long kMinCrystal = 1000;
constexpr long long kMaxCrystal = 60000000;
constexpr long long kMinBaud = 50;
constexpr long long kMaxBaud = 1000000;

// A lamp lit for a share of the frame glows as the eye sees it: the share
// of light, in the screen's own (sRGB) brightness scale, between the unlit
// lamp's white and the lit lamp's red. Below one per cent it is dark.
constexpr double kDarkBelow = 0.01;
// From this share on a lamp reads as lit, as a segment of a four-digit scan
// (a quarter of the time) does to the eye.
constexpr double kLitFrom = 0.15;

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
  static const ByteText kLit = "亮"_gbk;
  static const ByteText kDim = "暗"_gbk;
  static const ByteText kDark = "灭"_gbk;
  if (share < kDarkBelow) {
    view = {};
    return {seg7demo::kLampUnlit, kDark};
  }
  const bool fresh = view.step == 0 || share >= 1;
  view.share = fresh ? share : view.share + (share - view.share) * kShadeFollows;
  const int step = share >= 1 ? kSteps : StepOf(view.share);
  if (fresh || share >= 1 || std::abs(step - view.step) > 1) view.step = step;
  const int other = 255 - view.step * 255 / kSteps;
  return {view.step == kSteps ? seg7demo::kLampLit : tk::Rgb(255, other, other), share >= kLitFrom ? kLit : kDim};
}

// Reads a field's whole number; false when it is not one in range.
bool ReadNumber(const ByteText& field, long long low, long long high, long long& value) {
  const ByteText text = tk::GetText(field);
  if (text.empty() || text.size() > 12) return false;
  long long number = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    number = number * 10 + (digit - '0');
  }
  if (number < low || number > high) return false;
  value = number;
  return true;
}

// Numbers into ASCII text; the Chinese around them is joined as GBK.
ByteText Format(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

void ShowMessage(Session& session, const ByteText& message) {
  session.message = message;
  session.messageSince = -1;
}

ByteText StateText(const Session& session) {
  const Board& board = session.board;
  if (!board.has_program()) return "请载入程序：点“载入程序…”，把 HEX 文件拖到窗口上，按 Ctrl+V 粘贴 HEX 文本，或点一个例程。"_gbk;
  ByteText text = Format("PC=0x%04X  ", board.cpu().pc()) + board.NextInstruction() + "    周期 "_gbk +
                  Format("%llu", static_cast<unsigned long long>(board.cpu().cycles())) + "    时间 "_gbk +
                  Format("%.6f", board.seconds()) + " 秒"_gbk;
  if (board.halted()) return text + "    已停止"_gbk;
  if (!session.running) return text + "    已暂停"_gbk;
  if (session.speed > 0) text += "    速度 "_gbk + Format("%.2f", session.speed) + " 倍实时"_gbk;
  return text;
}

// The lamps, the terminal and the status line as the board stands.
void Show(Session& session, double now) {
  const Names& names = ControlNames();
  const Frame frame = session.board.TakeFrame();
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
  if (update.replace) {
    tk::SetText(names.terminal, update.text);
    tk::SetSelectionStart(names.terminal, -1);
  } else if (!update.text.empty()) {
    tk::AppendText(names.terminal, update.text);
  }
  // A message's time starts with the first frame that shows it: a load
  // restarts the frames, and the time it was given then is none.
  if (!session.message.empty() && session.messageSince < 0 && session.lastFrame >= 0) session.messageSince = now;
  const bool holdMessage = !session.message.empty() && (!session.running || session.messageSince < 0 ||
                                                        now - session.messageSince < kMessageMilliseconds);
  if (!holdMessage) session.message.clear();
  // While the board runs, its counters change on every frame: redrawing
  // the line that often costs the window more than the board itself, and
  // nobody reads sixty numbers a second.
  if (session.running && !holdMessage && session.statusAt >= 0 && now - session.statusAt < kStatusMilliseconds &&
      now >= session.statusAt) {
    return;
  }
  const ByteText status = holdMessage ? session.message : StateText(session);
  session.statusAt = now;
  if (status != session.shownStatus) {
    tk::SetText(names.status, status);
    session.shownStatus = status;
  }
}

double Now(const Session& session) { return session.lastFrame < 0 ? 0 : session.lastFrame; }

void SetRunning(Session& session, bool running) {
  session.running = running;
  session.lastFrame = -1;
  session.speed = session.speedWall = session.speedSimulated = 0;
  tk::SetFrameTimerRunning(ControlNames().frames, running);
}

void Run() {
  Session& session = *TheSession();
  session.message.clear();  // a new action: the old message has been read
  if (!session.board.has_program()) {
    ShowMessage(session, "还没有程序可运行：请先载入程序或点一个例程。"_gbk);
  } else if (session.board.halted()) {
    ShowMessage(session, session.board.cpu().HaltMessage() + "。按“复位”从头运行。"_gbk);
  } else {
    SetRunning(session, true);
  }
  Show(session, Now(session));
}

void Pause() {
  Session& session = *TheSession();
  session.message.clear();  // a new action: the old message has been read
  SetRunning(session, false);
  Show(session, Now(session));
}

void StepOnce() {
  Session& session = *TheSession();
  session.message.clear();  // a new action: the old message has been read
  SetRunning(session, false);
  if (session.board.has_program() && !session.board.halted()) {
    session.board.Step();
    if (session.board.halted()) ShowMessage(session, session.board.cpu().HaltMessage());
  }
  Show(session, Now(session));
}

void ResetBoard() {
  Session& session = *TheSession();
  session.message.clear();  // a new action: the old message has been read
  session.board.Reset();
  Show(session, Now(session));
}

void ApplyCrystal() {
  Session& session = *TheSession();
  long long hz = 0;
  if (ReadNumber(ControlNames().crystal, kMinCrystal, kMaxCrystal, hz)) {
    session.board.SetCrystal(static_cast<double>(hz));
  } else {
    ShowMessage(session, "晶振频率应是 1000 到 60000000 之间的整数（赫兹）；板子仍按 "_gbk +
                             Format("%.0f", session.board.crystal()) + " Hz 运行。"_gbk);
    Show(session, Now(session));
  }
}

void ApplyBaud() {
  Session& session = *TheSession();
  long long baud = 0;
  if (ReadNumber(ControlNames().baud, kMinBaud, kMaxBaud, baud)) {
    session.board.SetBaud(static_cast<double>(baud));
  } else {
    ShowMessage(session, "波特率应是 50 到 1000000 之间的整数；终端仍按 "_gbk +
                             Format("%.0f", session.board.baud()) + " 收发。"_gbk);
    Show(session, Now(session));
  }
}

void SendLine() {
  Session& session = *TheSession();
  const ByteText line = tk::GetText(ControlNames().sendLine);
  // Sent as a terminal sends a typed line: its bytes, then CR LF.
  session.board.Send(line + "\r\n");
  tk::SetText(ControlNames().sendLine, "");
}

void ClearTerminal() {
  Session& session = *TheSession();
  session.board.ClearTerminal();
  tk::SetText(ControlNames().terminal, "");
}

void ChooseExample(std::size_t index) {
  if (index >= Examples().size()) return;
  const Example& example = Examples()[index];
  Session& session = *TheSession();
  tk::SetText(ControlNames().crystal, Format("%.0f", example.crystalHz));
  session.board.SetCrystal(example.crystalHz);
  tk::SetText(ControlNames().source, example.source);
  LoadProgram(example.fileName, example.hex);
}

// Keys 1 to 4 of the keyboard hold the board's keys while the focus is
// anywhere but a field the user types into.
int BoardKeyOf(const tk::EventArgs& key) {
  return key.keyCode >= '1' && key.keyCode <= '0' + kKeys && key.modifiers == 0 ? key.keyCode - '1' : -1;
}

void OnWindowCreated() {
  tk::SetVisualStyle(2);
  TheSession() = std::make_unique<Session>();
  tk::SetText(ControlNames().source, "点右边的例程按钮，这里显示它的源程序。"_gbk);
  Show(*TheSession(), 0);
}

}  // namespace

const ByteText& SegmentLamp(int lamp) { return seg7demo::ControlNames().lamps[static_cast<std::size_t>(lamp)]; }

Session* CurrentSession() { return TheSession().get(); }

void ReleaseSession() {
  TheSession().reset();
}

void LoadProgram(const ByteText& name, std::string_view file) {
  Session& session = *TheSession();
  const Board::Loaded loaded = session.board.Load(file);
  if (!loaded.ok) {
    ShowMessage(session, "载入 "_gbk + name + " 失败："_gbk + loaded.message + "（原来的程序不变）"_gbk);
    Show(session, Now(session));
    return;
  }
  ShowMessage(session, "已载入 "_gbk + name + ("："_gbk + Format("%zu", loaded.bytes) + " 字节，"_gbk) + "从地址 0000H 开始运行。"_gbk);
  SetRunning(session, true);
  Show(session, Now(session));
}

void OnFrame(double milliseconds) {
  Session& session = *TheSession();
  if (session.running) {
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
    const auto slice = static_cast<std::uint64_t>(board.CyclesPerSecond() / 1000) + 1;
    const bool fullSpeed = tk::GetChecked(ControlNames().fullSpeed);
    const double budget = fullSpeed ? kFullSpeedBudgetMilliseconds : kRealTimeBudgetMilliseconds;
    const auto spent = [&] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    if (fullSpeed) {
      while (!board.halted() && spent() < budget) board.Run(slice);
    } else {
      session.cycleDebt += elapsed * board.CyclesPerSecond() / 1000;
      while (!board.halted() && session.cycleDebt >= 1 && spent() < budget) {
        const auto due = std::min(static_cast<std::uint64_t>(session.cycleDebt), slice);
        session.cycleDebt -= static_cast<double>(board.Run(due));
      }
      if (session.cycleDebt >= 1) session.cycleDebt = 0;
    }
    // A reset in between sets the clock back: that stretch counts as none.
    const double simulated = std::max(board.seconds() - before, 0.0);
    session.speedWall += elapsed;
    session.speedSimulated += simulated;
    if (session.speedWall >= 500) {
      session.speed = session.speedSimulated * 1000 / session.speedWall;
      session.speedWall = session.speedSimulated = 0;
    }
    if (board.halted()) {
      ShowMessage(session, board.cpu().HaltMessage());
      SetRunning(session, false);
    }
  }
  Show(session, milliseconds);
}

std::vector<tk::Binding> BoardBindings() {
  using tk::EventKind;
  const Names& names = ControlNames();
  std::vector<tk::Binding> bindings = {
      tk::On(tk::kWindow, EventKind::Created, OnWindowCreated),
      tk::On(names.loadButton, EventKind::Clicked, [] { tk::ChooseFile("载入程序"_gbk, "*.hex *.ihx"); }),
      tk::On(tk::kWindow, EventKind::FileReceived,
             [](const tk::EventArgs& file) { LoadProgram(file.text, file.bytes); }),
      tk::On(tk::kWindow, EventKind::Pasted,
             [](const tk::EventArgs& pasted) { LoadProgram("粘贴的文本"_gbk, pasted.text); }),
      tk::On(names.runButton, EventKind::Clicked, Run),
      tk::On(names.pauseButton, EventKind::Clicked, Pause),
      tk::On(names.stepButton, EventKind::Clicked, StepOnce),
      tk::On(names.resetButton, EventKind::Clicked, ResetBoard),
      tk::On(names.crystal, EventKind::KeyReleased, ApplyCrystal),
      tk::On(names.baud, EventKind::KeyReleased, ApplyBaud),
      tk::On(names.otherWiring, EventKind::Clicked,
             [] {
               Session& session = *TheSession();
               session.board.SetWiring(tk::GetChecked(ControlNames().otherWiring) ? Wiring::kInOrder
                                                                                   : Wiring::kDemoBoard);
               Show(session, Now(session));
             }),
      tk::On(names.fullSpeed, EventKind::Clicked, [] { SetRunning(*TheSession(), TheSession()->running); }),
      tk::OnKeyPressed(names.sendLine,
                       [](const tk::EventArgs& key) {
                         if (key.keyCode != 13) return true;
                         SendLine();
                         return false;
                       }),
      tk::On(names.sendButton, EventKind::Clicked, SendLine),
      tk::On(names.clearButton, EventKind::Clicked, ClearTerminal),
      tk::On(names.frames, EventKind::Tick, [](const tk::EventArgs& tick) { OnFrame(tick.time); }),
  };
  for (std::size_t example = 0; example < names.examples.size(); ++example) {
    bindings.push_back(tk::On(names.examples[example], EventKind::Clicked, [example] { ChooseExample(example); }));
  }
  for (int key = 0; key < kKeys; ++key) {
    const ByteText& button = names.keys[static_cast<std::size_t>(key)];
    bindings.push_back(tk::On(button, EventKind::LeftButtonPressed, [key] { TheSession()->board.SetKey(key, true); }));
    bindings.push_back(tk::On(button, EventKind::LeftButtonReleased, [key] { TheSession()->board.SetKey(key, false); }));
  }
  // The board's keyboard: everywhere but the three fields.
  std::vector<ByteText> boardFocus = {tk::kWindow,       names.loadButton,  names.runButton,   names.pauseButton,
                                      names.stepButton,  names.resetButton, names.fullSpeed,   names.otherWiring,
                                      names.clearButton, names.sendButton,  names.terminal,    names.source,
                                      names.status};
  boardFocus.insert(boardFocus.end(), names.keys.begin(), names.keys.end());
  boardFocus.insert(boardFocus.end(), names.examples.begin(), names.examples.end());
  for (const ByteText& control : boardFocus) {
    bindings.push_back(tk::OnKeyPressed(control, [](const tk::EventArgs& key) {
      const int board = BoardKeyOf(key);
      if (board >= 0) TheSession()->board.SetKey(board, true);
      return true;
    }));
    bindings.push_back(tk::On(control, EventKind::KeyReleased, [](const tk::EventArgs& key) {
      const int board = BoardKeyOf(key);
      if (board >= 0) TheSession()->board.SetKey(board, false);
    }));
  }
  return bindings;
}

}  // namespace board51
