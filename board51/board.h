#pragma once
// The board the window shows: the machine (machine.h) with its history, so
// that the learner can go back through what the program did, and a
// debugger's controls: stepping into, over and out of calls, running to a
// line, breakpoints on code, on writes and on pins, and the teaching
// warnings. Pure logic: the window says how many cycles pass.
//
// The history is the shape of an editor's undo: snapshots of the whole
// machine every so many cycles, and the learner's inputs at their cycles.
// Going back restores the nearest snapshot and runs forward again to the
// point, which the machine, doing the same with the same inputs, reaches
// exactly. Running on from a point gone back to does the recorded inputs
// again at their cycles; a new input there starts a new history.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board51/machine.h"
#include "board51/terminal_text.h"
#include "radixcore/bytetext.h"

namespace board51 {

// A moment of the board's history: its time, and how many of the learner's
// inputs had been given by then (several may come at one cycle).
struct Position {
  std::uint64_t time = 0;
  std::size_t inputs = 0;
  bool operator==(const Position&) const = default;
};

// Why the board stopped.
struct Stop {
  enum class Kind {
    kNone,
    kPaused,      // the learner paused it
    kStepped,     // one step done
    kSteppedOver, // a call stepped over
    kSteppedOut,  // the routine returned
    kReached,     // the line run to
    kBreakpoint,  // a code breakpoint
    kWrite,       // a watched address written
    kPins,        // a watched pin changed
    kWarning,     // a teaching warning
    kHalted,      // the reserved opcode
    kRewound,     // gone back in the history
  };
  Kind kind = Kind::kNone;
  std::uint16_t at = 0;      // the instruction it concerns (a breakpoint's address, the writer)
  std::uint8_t address = 0;  // kWrite
  bool sfr = false;          // kWrite
  int port = 0;              // kPins
  std::uint8_t before = 0, after = 0;
  mcs51::WarningKind warning{};
  ByteText text{};           // kWarning: the warning's words; kHalted: the halt's
};

// How much history is kept, and how finely.
inline constexpr std::uint64_t kSnapshotCycles = 1 << 18;
inline constexpr std::size_t kHistoryBytes = std::size_t{48} << 20;

class Board {
 public:
  Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Puts an Intel HEX file's program in the chip in place of the one there,
  // and resets: a new history begins. A faulty file changes nothing; the
  // reader's message says what is wrong.
  struct Loaded {
    bool ok = false;
    ByteText message;        // the fault, when not ok
    std::size_t bytes = 0;   // the program's size, when ok
    std::vector<ByteText> warnings;  // the reader's, when ok: overlapping records
  };
  Loaded Load(std::string_view file);
  bool has_program() const { return machine_.has_program(); }
  // The addresses the program's file wrote; nullptr before a program.
  const mcs51::Cpu::LoadedMap* loaded() const { return loaded_.get(); }

  // ---- The learner's input, recorded in the history.
  // The reset key: the program starts again; RAM keeps what it held.
  void Reset();
  void SetCrystal(double hz);
  void SetBaud(double baud);
  void SetWiring(Wiring wiring);
  void SetVariant(mcs51::Variant variant);
  // A key held down (key 0 is K1 on P3.2) or let go.
  void SetKey(int key, bool held);
  // Text typed at the terminal, sent on RXD at the terminal's rate.
  void Send(std::string_view bytes);
  // The debugger's writes, while the board is paused.
  void SetIram(std::uint8_t address, std::uint8_t value);
  void SetSfr(std::uint8_t address, std::uint8_t value);
  void SetXram(std::uint16_t address, std::uint8_t value);
  void ClearTerminal();

  // ---- Running. Run goes on for at least `cycles` machine cycles unless
  // something stops it: the program's end, a breakpoint, a warning, or the
  // goal of a StepOver, StepOut or RunTo begun before. Returns the cycles
  // that passed; stop() says why it stopped, if it did.
  std::uint64_t Run(std::uint64_t cycles);
  // One instruction, interrupt call or idle cycle. Returns its cycles.
  int Step();
  // Goals for Run: over the call at the PC (a plain step for any other
  // instruction: done at once), out of the routine the PC is in, to an
  // address. A breakpoint or warning on the way stops first.
  void StepOver();
  void StepOut();
  void RunTo(std::uint16_t address);
  // To the first of several addresses reached: the start of any source
  // line other than the one the PC is on, for a step by line.
  void RunToAny(const std::vector<std::uint16_t>& addresses);
  // Whether a goal is set that Run has not reached yet.
  bool has_goal() const { return goal_ != Goal::kNone; }
  // The learner paused, or the window stops running for another reason.
  void Pause();
  const Stop& stop() const { return stop_; }
  bool halted() const { return machine_.halted(); }

  // ---- Breakpoints, and what else stops a run.
  void SetBreakpoint(std::uint16_t address, bool on);
  bool breakpoint(std::uint16_t address) const { return watch_.code[address]; }
  std::vector<std::uint16_t> Breakpoints() const;
  // A write to internal RAM (0x00-0xFF) or to an SFR (0x80-0xFF).
  void SetWriteWatch(std::uint8_t address, bool sfr, bool on);
  bool write_watch(std::uint8_t address, bool sfr) const {
    return sfr ? address >= 0x80 && watch_.sfr[address - 0x80] : watch_.iram[address];
  }
  // A change of any pin of the port's `pins`.
  void SetPinWatch(int port, std::uint8_t pins);
  std::uint8_t pin_watch(int port) const { return watch_.pins[static_cast<std::size_t>(port & 3)]; }
  void SetWarningEnabled(mcs51::WarningKind kind, bool enabled);
  bool warning_enabled(mcs51::WarningKind kind) const { return warnings_on_[static_cast<std::size_t>(kind)]; }

  // ---- The history.
  void SetHistoryEnabled(bool enabled);
  bool history_enabled() const { return history_; }
  Position position() const { return {machine_.time(), inputs_applied_}; }
  // The oldest point that can be gone back to, and the latest reached.
  Position oldest() const;
  Position newest() const { return head_; }
  // Goes back one step: to the instruction boundary before this one. False
  // when the history holds none.
  bool StepBack();
  // Goes back to the last moment before this one where a breakpoint would
  // have stopped the board, or where it stopped; to the oldest point if
  // there is none. False when already there.
  bool RunBack();
  // Goes to the first instruction boundary at or after `time`, within the
  // history.
  void GoTo(std::uint64_t time);
  // Roughly what the history holds, in bytes.
  std::size_t HistoryBytes() const;

  // ---- What the window shows.
  // The lamps over the cycles since the last call, as TakeFrame of the
  // machine; a board gone back or stopped shows the lamps an eye would
  // have seen then.
  Frame TakeFrame() { return machine_.TakeFrame(); }
  Frame SeenFrame() const { return machine_.SeenFrame(); }
  // What the terminal box shows, and what changed in it since the last
  // call: bytes to append, or (after going back) the whole text.
  const TerminalText& terminal() const { return terminal_; }
  TerminalText::Update TakeTerminalUpdate();
  const mcs51::Cpu& cpu() const { return machine_.cpu(); }
  double crystal() const { return machine_.crystal(); }
  double baud() const { return machine_.baud(); }
  Wiring wiring() const { return machine_.wiring(); }
  mcs51::Variant variant() const { return machine_.variant(); }
  bool key(int key) const { return machine_.key(key); }
  std::size_t sending() const { return machine_.sending(); }
  double CyclesPerSecond() const { return machine_.CyclesPerSecond(); }
  // Simulated seconds since the reset.
  double seconds() const { return machine_.seconds(); }
  // The next instruction in the usual mnemonics.
  std::string NextInstruction() const;

 private:
  enum class Goal { kNone, kStepOver, kStepOut, kRunTo };
  struct Snapshot {
    Position at;
    Machine machine;
    std::size_t heard = 0;   // the bytes heard by then, counted from the load
    std::size_t cost = 0;    // bytes it holds that the one before does not share
  };
  struct Entry {
    std::uint64_t time;
    Input input;
  };

  // An input now: recorded (cutting off any recorded future) and applied.
  void Give(Input input);
  // The recorded inputs due by now, up to the `limit`th.
  void ApplyDueInputs(std::size_t limit);
  void Apply(const Input& input);
  std::size_t InputsBy(std::uint64_t time) const;
  // Runs the machine on, doing recorded inputs again at their times, taking
  // snapshots, until `cycles` have passed or something stops it.
  std::uint64_t Advance(std::uint64_t cycles, const mcs51::Watch* watch, mcs51::WatchHit* hit);
  int StepMachine();
  // What the machine heard and warned of since it was last asked.
  void Heard();
  void CollectHeard();
  void Note(const board51::Heard& byte);
  std::array<std::uint8_t, 4> Pins() const;
  void NoteStop(Stop stop);
  const mcs51::Watch* ActiveWatch();
  void RebuildGoalWatch();
  bool Watching() const;

  void Snap();
  void DropNewestSnapshot();
  void Trim();
  std::size_t SnapshotCost(const Snapshot& snapshot, const Snapshot* before) const;
  void AfterRestore();
  // The machine as it was at the latest snapshot before `time` (at or
  // before when `inclusive`).
  void Restore(std::uint64_t time, bool inclusive);
  // From there on to the first boundary at or after `time`, with the
  // recorded inputs up to the `inputs`th.
  void Replay(std::uint64_t time, std::size_t inputs);
  // The board arrived at a point of its history: the terminal's box and
  // what stands still are made to match it.
  void Arrive();
  void FeedTerminal(TerminalText& box, std::size_t from, std::size_t to, std::size_t heard_end) const;
  void RebuildTerminal();

  Machine machine_;
  std::shared_ptr<const mcs51::Cpu::LoadedMap> loaded_;
  std::size_t inputs_applied_ = 0;
  Stop stop_;
  std::vector<mcs51::Warning> pending_warnings_;
  // Stopped, not running: a run starts by stepping past a breakpoint here.
  bool at_stop_ = false;
  std::array<std::uint8_t, 4> pins_seen_{};  // the pins as the last run left them

  mcs51::Watch watch_;        // the learner's breakpoints
  mcs51::Watch goal_watch_;   // the same with the goal's own stop
  Goal goal_ = Goal::kNone;
  std::vector<std::uint16_t> goal_addresses_;
  int goal_depth_ = 0;
  std::array<bool, mcs51::kWarningKinds> warnings_on_{true, true, true, true, true, true};

  bool history_ = true;
  std::vector<Entry> inputs_;           // every input since the load
  std::deque<Snapshot> snapshots_;
  std::vector<board51::Heard> heard_;   // since the oldest snapshot
  std::size_t heard_dropped_ = 0;       // the bytes heard before it
  std::size_t heard_applied_ = 0;       // the bytes heard by now, counted from the load
  std::size_t history_bytes_ = 0;       // the snapshots' costs
  TerminalText terminal_base_;          // the box at the oldest snapshot
  std::vector<Position> stops_;         // where the board stopped
  Position head_;                       // the latest point reached

  TerminalText terminal_;
  bool terminal_replaced_ = false;
  ByteText terminal_appended_;
};

}  // namespace board51
