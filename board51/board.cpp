#include "board51/board.h"

#include <algorithm>
#include <optional>

#include "mcs51/disasm.h"
#include "mcs51/hex.h"

namespace board51 {
namespace {

bool Before(const Position& a, const Position& b) {
  return a.time < b.time || (a.time == b.time && a.inputs < b.inputs);
}

constexpr std::size_t kMaxSnapshots = 4096;
// What a snapshot costs beside its own pages of external RAM: the machine,
// and what its queues and the processor's hold on the heap.
constexpr std::size_t kSnapshotBytes = sizeof(Machine) + 1024;

std::uint8_t PinsOf(const mcs51::Cpu& cpu, int port) { return cpu.PortPins(port); }

}  // namespace

Board::Board() {
  // Nothing is loaded yet: the history starts with the program.
  AfterRestore();
}

Board::Loaded Board::Load(std::string_view file) {
  mcs51::HexLoad load = mcs51::ReadIntelHex(file);
  if (!load.ok) return {.ok = false, .message = load.message, .bytes = 0, .warnings = {}};
  auto loaded = std::make_shared<mcs51::Cpu::LoadedMap>(mcs51::kCodeSpace, false);
  for (std::size_t address = 0; address < mcs51::kCodeSpace; ++address) (*loaded)[address] = load.image->written[address];
  loaded_ = loaded;
  machine_.LoadProgram(load.image->bytes, loaded_);
  AfterRestore();
  // A new program, a new history, and a terminal that starts empty.
  inputs_.clear();
  inputs_applied_ = 0;
  snapshots_.clear();
  heard_.clear();
  heard_dropped_ = heard_applied_ = 0;
  history_bytes_ = 0;
  stops_.clear();
  terminal_base_.Clear();
  terminal_.Clear();
  terminal_replaced_ = true;
  terminal_appended_.clear();
  goal_ = Goal::kNone;
  stop_ = {};
  at_stop_ = false;
  if (history_) Snap();
  head_ = position();
  pins_seen_ = Pins();
  return {.ok = true, .message = {}, .bytes = load.image->byte_count, .warnings = load.warnings};
}

// ---------------------------------------------------------------- input

void Board::Give(Input input) {
  if (history_) {
    // A new input at a point gone back to: the recorded future is dropped
    // and a new one begins here.
    if (Before(position(), head_)) {
      const Position here = position();
      inputs_.resize(inputs_applied_);
      heard_.resize(heard_applied_ - heard_dropped_);
      while (!snapshots_.empty() && Before(here, snapshots_.back().at)) DropNewestSnapshot();
      std::erase_if(stops_, [&](const Position& stop) { return Before(here, stop); });
    }
    inputs_.push_back({machine_.time(), input});
  }
  Apply(input);
  Heard();
  head_ = position();
  // A change of a pin while the board stands still is no event of a run.
  if (at_stop_) pins_seen_ = Pins();
}

void Board::Reset() { Give({.kind = Input::Kind::kReset}); }
void Board::SetCrystal(double hz) {
  if (hz != machine_.crystal()) Give({.kind = Input::Kind::kCrystal, .number = hz});
}
void Board::SetBaud(double baud) {
  if (baud != machine_.baud()) Give({.kind = Input::Kind::kBaud, .number = baud});
}
void Board::SetWiring(Wiring wiring) {
  if (wiring != machine_.wiring()) Give({.kind = Input::Kind::kWiring, .value = wiring == Wiring::kInOrder ? 1 : 0});
}
void Board::SetVariant(mcs51::Variant variant) {
  if (variant != machine_.variant()) {
    Give({.kind = Input::Kind::kVariant, .value = variant == mcs51::Variant::k8052 ? 1 : 0});
  }
}
void Board::SetKey(int key, bool held) {
  if (key < 0 || key >= kKeys || machine_.key(key) == held) return;
  Give({.kind = Input::Kind::kKey, .index = key, .value = held ? 1 : 0});
}
void Board::Send(std::string_view bytes) {
  if (!bytes.empty()) Give({.kind = Input::Kind::kSend, .bytes = std::string(bytes)});
}
void Board::SetIram(std::uint8_t address, std::uint8_t value) {
  Give({.kind = Input::Kind::kIram, .index = address, .value = value});
}
void Board::SetSfr(std::uint8_t address, std::uint8_t value) {
  if (address >= 0x80) Give({.kind = Input::Kind::kSfr, .index = address, .value = value});
}
void Board::SetXram(std::uint16_t address, std::uint8_t value) {
  Give({.kind = Input::Kind::kXram, .index = address, .value = value});
}
void Board::ClearTerminal() { Give({.kind = Input::Kind::kClearTerminal}); }

std::size_t Board::InputsBy(std::uint64_t time) const {
  return static_cast<std::size_t>(
      std::upper_bound(inputs_.begin(), inputs_.end(), time, [](std::uint64_t t, const Entry& e) { return t < e.time; }) -
      inputs_.begin());
}

// The recorded inputs due now, when the board runs again through a stretch
// of its history.
void Board::ApplyDueInputs(std::size_t limit) {
  const std::size_t end = std::min(limit, inputs_.size());
  while (inputs_applied_ < end && inputs_[inputs_applied_].time <= machine_.time()) Apply(inputs_[inputs_applied_].input);
}

// An input to the machine, and to the terminal's box the one that clears it.
void Board::Apply(const Input& input) {
  if (input.kind == Input::Kind::kClearTerminal) {
    terminal_.Clear();
    terminal_replaced_ = true;
    terminal_appended_.clear();
  }
  machine_.Apply(input);
  ++inputs_applied_;
}

// ---------------------------------------------------------------- running

bool Board::Watching() const { return watch_.any_code || watch_.any_write || watch_.any_pins; }

const mcs51::Watch* Board::ActiveWatch() {
  if (goal_ == Goal::kNone) return Watching() ? &watch_ : nullptr;
  return &goal_watch_;
}

void Board::RebuildGoalWatch() {
  if (goal_ == Goal::kNone) return;
  goal_watch_ = watch_;
  if (goal_ == Goal::kRunTo) {
    for (const std::uint16_t address : goal_addresses_) goal_watch_.code[address] = true;
    goal_watch_.any_code = !goal_addresses_.empty() || goal_watch_.any_code;
  } else {
    goal_watch_.returns = true;
    goal_watch_.depth = &goal_depth_;
  }
}

std::uint64_t Board::Advance(std::uint64_t cycles, const mcs51::Watch* watch, mcs51::WatchHit* hit) {
  const std::uint64_t start = machine_.time();
  const std::uint64_t end = start + cycles;
  if (hit) *hit = {};
  while (machine_.time() < end && !machine_.halted()) {
    ApplyDueInputs(SIZE_MAX);
    std::uint64_t limit = end;
    if (inputs_applied_ < inputs_.size()) limit = std::min(limit, std::max(inputs_[inputs_applied_].time, machine_.time() + 1));
    const std::uint64_t due = history_ && !snapshots_.empty() ? snapshots_.back().at.time + kSnapshotCycles : UINT64_MAX;
    limit = std::min(limit, std::max(due, machine_.time() + 1));
    machine_.Run(limit - machine_.time(), watch, hit);
    Heard();
    if (history_ && machine_.time() >= due) Snap();
    if ((hit && hit->kind != mcs51::WatchHit::Kind::kNone) || !pending_warnings_.empty()) break;
  }
  ApplyDueInputs(SIZE_MAX);
  if (Before(head_, position())) head_ = position();
  return machine_.time() - start;
}

void Board::Heard() {
  for (const mcs51::Warning& warning : machine_.TakeWarnings()) pending_warnings_.push_back(warning);
  const std::vector<board51::Heard> heard = machine_.TakeHeard();
  if (heard.empty()) return;
  std::string bytes;
  for (const board51::Heard& byte : heard) {
    bytes += byte.byte;
    Note(byte);
  }
  const TerminalText::Update update = terminal_.Feed(bytes);
  if (update.replace) {
    terminal_replaced_ = true;
    terminal_appended_.clear();
  } else if (!terminal_replaced_) {
    terminal_appended_ += update.text;
  }
}

std::array<std::uint8_t, 4> Board::Pins() const {
  std::array<std::uint8_t, 4> pins{};
  for (int port = 0; port < 4; ++port) pins[static_cast<std::size_t>(port)] = PinsOf(machine_.cpu(), port);
  return pins;
}

std::uint64_t Board::Run(std::uint64_t cycles) {
  stop_ = {};
  pending_warnings_.clear();
  if (!machine_.has_program() || machine_.halted()) {
    at_stop_ = false;
    return 0;
  }
  // A watched pin the learner changed (a key) while the board ran.
  if (watch_.any_pins) {
    const std::array<std::uint8_t, 4> pins = Pins();
    for (int port = 0; port < 4; ++port) {
      const auto at = static_cast<std::size_t>(port);
      if (((pins[at] ^ pins_seen_[at]) & watch_.pins[at]) == 0) continue;
      NoteStop({.kind = Stop::Kind::kPins, .at = machine_.cpu().pc(), .port = port, .before = pins_seen_[at],
                .after = pins[at]});
      return 0;
    }
  }
  std::uint64_t ran = 0;
  // Going on from a breakpoint (or the line run to) that stopped the board
  // there: its instruction runs first.
  const mcs51::Watch* watch = ActiveWatch();
  if (at_stop_ && watch && watch->any_code && watch->code[machine_.cpu().pc()]) {
    const std::uint8_t op = machine_.cpu().code(machine_.cpu().pc());
    ran += static_cast<std::uint64_t>(StepMachine());
    // That step counts toward the goal of a step out as the watched run
    // would have counted it.
    if (goal_ != Goal::kNone && goal_watch_.returns) {
      goal_depth_ += machine_.cpu().stepped_into_interrupt() ? 1
                     : (op & 0x1F) == 0x11 || op == 0x12 ? 1
                     : op == 0x22 || op == 0x32        ? -1
                                                       : 0;
      if (goal_depth_ < 0) {
        at_stop_ = false;
        NoteStop({.kind = goal_ == Goal::kStepOver ? Stop::Kind::kSteppedOver : Stop::Kind::kSteppedOut,
                  .at = machine_.cpu().pc()});
        return ran;
      }
    }
  }
  at_stop_ = false;
  mcs51::WatchHit hit;
  if (pending_warnings_.empty() && !machine_.halted() && ran < cycles) ran += Advance(cycles - ran, watch, &hit);
  if (!pending_warnings_.empty()) {
    const mcs51::Warning& warning = pending_warnings_.front();
    NoteStop({.kind = Stop::Kind::kWarning, .at = warning.at, .warning = warning.kind, .text = warning.text});
  } else if (machine_.halted()) {
    NoteStop({.kind = Stop::Kind::kHalted, .at = machine_.cpu().halt_address(), .text = machine_.cpu().HaltMessage()});
  } else if (hit.kind != mcs51::WatchHit::Kind::kNone) {
    Stop stop{.at = hit.at, .address = hit.address, .sfr = hit.sfr, .port = hit.port, .before = hit.before,
              .after = hit.after};
    switch (hit.kind) {
      case mcs51::WatchHit::Kind::kCode:
        stop.kind = goal_ == Goal::kRunTo && !watch_.code[hit.at] ? Stop::Kind::kReached : Stop::Kind::kBreakpoint;
        break;
      case mcs51::WatchHit::Kind::kWrite: stop.kind = Stop::Kind::kWrite; break;
      case mcs51::WatchHit::Kind::kPins: stop.kind = Stop::Kind::kPins; break;
      case mcs51::WatchHit::Kind::kReturned:
        stop.kind = goal_ == Goal::kStepOver ? Stop::Kind::kSteppedOver : Stop::Kind::kSteppedOut;
        break;
      default: stop.kind = Stop::Kind::kPaused; break;
    }
    NoteStop(stop);
  }
  pins_seen_ = Pins();
  return ran;
}

int Board::StepMachine() {
  ApplyDueInputs(SIZE_MAX);
  const int cycles = machine_.Step();
  Heard();
  ApplyDueInputs(SIZE_MAX);
  if (history_ && !snapshots_.empty() && machine_.time() >= snapshots_.back().at.time + kSnapshotCycles) Snap();
  if (Before(head_, position())) head_ = position();
  return cycles;
}

int Board::Step() {
  stop_ = {};
  pending_warnings_.clear();
  goal_ = Goal::kNone;
  if (!machine_.has_program() || machine_.halted()) return 0;
  const std::uint16_t at = machine_.cpu().pc();
  const int cycles = StepMachine();
  if (!pending_warnings_.empty()) {
    const mcs51::Warning& warning = pending_warnings_.front();
    NoteStop({.kind = Stop::Kind::kWarning, .at = warning.at, .warning = warning.kind, .text = warning.text});
  } else if (machine_.halted()) {
    NoteStop({.kind = Stop::Kind::kHalted, .at = machine_.cpu().halt_address(), .text = machine_.cpu().HaltMessage()});
  } else {
    NoteStop({.kind = Stop::Kind::kStepped, .at = at});
  }
  return cycles;
}

void Board::StepOver() {
  const std::uint8_t op = machine_.cpu().code(machine_.cpu().pc());
  const bool call = (op & 0x1F) == 0x11 || op == 0x12;
  if (!call || !machine_.has_program() || machine_.halted()) {
    Step();
    return;
  }
  stop_ = {};
  pending_warnings_.clear();
  goal_ = Goal::kStepOver;
  goal_depth_ = 0;
  RebuildGoalWatch();
  // Into the call: its routine runs until it returns (or a breakpoint in it
  // stops the board first).
  StepMachine();
  at_stop_ = false;
  if (!pending_warnings_.empty()) {
    const mcs51::Warning& warning = pending_warnings_.front();
    NoteStop({.kind = Stop::Kind::kWarning, .at = warning.at, .warning = warning.kind, .text = warning.text});
  }
}

void Board::StepOut() {
  if (!machine_.has_program() || machine_.halted()) return;
  stop_ = {};
  goal_ = Goal::kStepOut;
  goal_depth_ = 0;
  RebuildGoalWatch();
}

void Board::RunTo(std::uint16_t address) { RunToAny({address}); }

void Board::RunToAny(const std::vector<std::uint16_t>& addresses) {
  if (!machine_.has_program() || machine_.halted()) return;
  stop_ = {};
  goal_ = Goal::kRunTo;
  goal_addresses_ = addresses;
  RebuildGoalWatch();
}

void Board::Pause() { NoteStop({.kind = Stop::Kind::kPaused, .at = machine_.cpu().pc()}); }

void Board::NoteStop(Stop stop) {
  stop_ = std::move(stop);
  goal_ = Goal::kNone;
  at_stop_ = true;
  pins_seen_ = Pins();
  if (history_ && (stops_.empty() || stops_.back() != position())) stops_.push_back(position());
}

// ---------------------------------------------------------------- breakpoints

void Board::SetBreakpoint(std::uint16_t address, bool on) {
  watch_.code[address] = on;
  watch_.any_code = std::find(watch_.code.begin(), watch_.code.end(), true) != watch_.code.end();
  RebuildGoalWatch();
}

std::vector<std::uint16_t> Board::Breakpoints() const {
  std::vector<std::uint16_t> found;
  if (!watch_.any_code) return found;
  for (std::size_t address = 0; address < watch_.code.size(); ++address) {
    if (watch_.code[address]) found.push_back(static_cast<std::uint16_t>(address));
  }
  return found;
}

void Board::SetWriteWatch(std::uint8_t address, bool sfr, bool on) {
  if (sfr) {
    if (address < 0x80) return;
    watch_.sfr[address - 0x80] = on;
  } else {
    watch_.iram[address] = on;
  }
  watch_.any_write = std::find(watch_.iram.begin(), watch_.iram.end(), true) != watch_.iram.end() ||
                     std::find(watch_.sfr.begin(), watch_.sfr.end(), true) != watch_.sfr.end();
  RebuildGoalWatch();
}

void Board::SetPinWatch(int port, std::uint8_t pins) {
  watch_.pins[static_cast<std::size_t>(port & 3)] = pins;
  watch_.any_pins = std::any_of(watch_.pins.begin(), watch_.pins.end(), [](std::uint8_t mask) { return mask != 0; });
  pins_seen_ = Pins();
  RebuildGoalWatch();
}

void Board::SetWarningEnabled(mcs51::WarningKind kind, bool enabled) {
  warnings_on_[static_cast<std::size_t>(kind)] = enabled;
  machine_.warnings().SetEnabled(kind, enabled);
}

// The learner's switches, not the history's: a machine brought back from a
// snapshot takes them as they are now.
void Board::AfterRestore() {
  for (int kind = 0; kind < mcs51::kWarningKinds; ++kind) {
    machine_.warnings().SetEnabled(static_cast<mcs51::WarningKind>(kind), warnings_on_[static_cast<std::size_t>(kind)]);
  }
}

// ---------------------------------------------------------------- history

void Board::SetHistoryEnabled(bool enabled) {
  if (enabled == history_) return;
  history_ = enabled;
  inputs_.clear();
  snapshots_.clear();
  heard_.clear();
  heard_dropped_ = heard_applied_ = 0;
  history_bytes_ = 0;
  stops_.clear();
  terminal_base_ = terminal_;
  // The history starts now: the inputs given so far are in the machine.
  inputs_applied_ = 0;
  if (history_ && machine_.has_program()) Snap();
  head_ = position();
}

Position Board::oldest() const { return snapshots_.empty() ? position() : snapshots_.front().at; }

// A snapshot pays for the pages of external RAM it does not share with the
// one before; the first, for each page it holds (all 256 slots of a chip
// that never wrote any share one page of zeros).
std::size_t Board::SnapshotCost(const Snapshot& snapshot, const Snapshot* before) const {
  std::vector<const void*> pages;
  for (int page = 0; page < 256; ++page) {
    const void* mine = snapshot.machine.cpu().xram_page(page);
    if (!before || before->machine.cpu().xram_page(page) != mine) pages.push_back(mine);
  }
  std::sort(pages.begin(), pages.end());
  const auto distinct = static_cast<std::size_t>(std::unique(pages.begin(), pages.end()) - pages.begin());
  return kSnapshotBytes + distinct * 256;
}

void Board::Snap() {
  if (!snapshots_.empty() && !Before(snapshots_.back().at, position())) return;
  snapshots_.push_back({.at = position(), .machine = machine_, .heard = heard_applied_, .cost = 0});
  Snapshot& snapshot = snapshots_.back();
  snapshot.cost = SnapshotCost(snapshot, snapshots_.size() > 1 ? &snapshots_[snapshots_.size() - 2] : nullptr);
  history_bytes_ += snapshot.cost;
  Trim();
}

void Board::DropNewestSnapshot() {
  history_bytes_ -= snapshots_.back().cost;
  snapshots_.pop_back();
}

// Oldest first, the snapshots go when the history grows past its budget;
// what the terminal heard before the new oldest one goes into the box's
// starting text.
void Board::Trim() {
  while (snapshots_.size() > 2 && (HistoryBytes() > kHistoryBytes || snapshots_.size() > kMaxSnapshots)) {
    const Snapshot& gone = snapshots_[0];
    Snapshot& next = snapshots_[1];
    FeedTerminal(terminal_base_, gone.at.inputs, next.at.inputs, next.heard);
    heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(next.heard - heard_dropped_));
    heard_dropped_ = next.heard;
    history_bytes_ -= gone.cost + next.cost;
    next.cost = SnapshotCost(next, nullptr);
    history_bytes_ += next.cost;
    snapshots_.pop_front();
  }
}

std::size_t Board::HistoryBytes() const {
  return history_bytes_ + inputs_.size() * sizeof(Entry) + heard_.size() * sizeof(board51::Heard) +
         terminal_base_.shown().size();
}

// Feeds the box the bytes heard (up to the absolute count `heard_end`,
// from those still kept) and the clears among inputs [from, to), in the
// order they came: at one cycle, what was heard came before what was given.
void Board::FeedTerminal(TerminalText& box, std::size_t from, std::size_t to, std::size_t heard_end) const {
  std::size_t byte = 0;
  const std::size_t bytes = std::min(heard_end - heard_dropped_, heard_.size());
  std::string run;
  const auto flush = [&] {
    if (!run.empty()) box.Feed(run);
    run.clear();
  };
  for (std::size_t input = from; input < to && input < inputs_.size(); ++input) {
    if (inputs_[input].input.kind != Input::Kind::kClearTerminal) continue;
    while (byte < bytes && heard_[byte].time <= inputs_[input].time) run += heard_[byte++].byte;
    flush();
    box.Clear();
  }
  while (byte < bytes) run += heard_[byte++].byte;
  flush();
}

void Board::RebuildTerminal() {
  terminal_ = terminal_base_;
  FeedTerminal(terminal_, oldest().inputs, inputs_applied_, heard_applied_);
  terminal_replaced_ = true;
  terminal_appended_.clear();
}

void Board::Restore(std::uint64_t time, bool inclusive) {
  auto snapshot = snapshots_.rbegin();
  while (snapshot != snapshots_.rend() && (inclusive ? snapshot->at.time > time : snapshot->at.time >= time)) {
    ++snapshot;
  }
  if (snapshot == snapshots_.rend()) snapshot = std::prev(snapshots_.rend());
  machine_ = snapshot->machine;
  inputs_applied_ = snapshot->at.inputs;
  heard_applied_ = snapshot->heard;
  AfterRestore();
}

// Runs from a restored snapshot to the first instruction boundary at or
// after `time`, doing the recorded inputs at their times; the warnings and
// breakpoints of that stretch were heeded when it was first run.
void Board::Replay(std::uint64_t time, std::size_t inputs) {
  while (machine_.time() < time && !machine_.halted()) {
    ApplyDueInputs(inputs);
    std::uint64_t limit = time;
    if (inputs_applied_ < std::min(inputs, inputs_.size())) {
      limit = std::min(limit, std::max(inputs_[inputs_applied_].time, machine_.time() + 1));
    }
    machine_.Run(limit - machine_.time(), nullptr, nullptr);
    machine_.TakeWarnings();
    CollectHeard();
  }
  ApplyDueInputs(inputs);
}

void Board::CollectHeard() {
  for (const board51::Heard& byte : machine_.TakeHeard()) Note(byte);
}

// A byte heard now: where the history already holds it (the board runs
// through its recorded stretch again), it is the same byte, counted.
void Board::Note(const board51::Heard& byte) {
  if (!history_) return;
  if (heard_applied_ - heard_dropped_ >= heard_.size()) heard_.push_back(byte);
  ++heard_applied_;
}

void Board::Arrive() {
  machine_.TakeWarnings();
  RebuildTerminal();
  pending_warnings_.clear();
  goal_ = Goal::kNone;
  stop_ = {.kind = Stop::Kind::kRewound, .at = machine_.cpu().pc()};
  at_stop_ = true;
  pins_seen_ = Pins();
}

bool Board::StepBack() {
  if (!history_ || snapshots_.empty() || !machine_.has_program()) return false;
  const Position here = position();
  if (here.time <= oldest().time) return false;
  Restore(here.time, false);
  // The instruction before this point began at most four cycles before it:
  // up to there at full speed, then a step at a time.
  Replay(here.time >= 4 ? here.time - 4 : 0, SIZE_MAX);
  for (int steps = 0; steps < 8 && machine_.time() < here.time; ++steps) {
    const Machine before = machine_;
    const std::size_t inputs = inputs_applied_;
    const std::size_t heard = heard_applied_;
    if (machine_.Step() == 0) break;
    machine_.TakeWarnings();
    CollectHeard();
    ApplyDueInputs(SIZE_MAX);
    if (machine_.time() >= here.time) {
      machine_ = before;
      inputs_applied_ = inputs;
      heard_applied_ = heard;
      break;
    }
  }
  AfterRestore();
  Arrive();
  return true;
}

void Board::GoTo(std::uint64_t time) {
  if (!history_ || snapshots_.empty() || !machine_.has_program()) return;
  time = std::clamp(time, oldest().time, head_.time);
  Restore(time, true);
  Replay(time, SIZE_MAX);
  Arrive();
}

bool Board::RunBack() {
  if (!history_ || snapshots_.empty() || !machine_.has_program()) return false;
  const Position here = position();
  if (!Before(oldest(), here)) return false;
  Position target = oldest();
  for (const Position& stop : stops_) {
    if (Before(stop, here) && Before(target, stop)) target = stop;
  }
  // The breakpoints as they are set now: where would they have stopped the
  // board? Each stretch between snapshots is run again, the latest first,
  // until one holds a hit before this point.
  if (Watching()) {
    for (std::size_t index = snapshots_.size(); index-- > 0;) {
      const Snapshot& snapshot = snapshots_[index];
      if (!Before(snapshot.at, here)) continue;
      // A stretch that ends before the stop found already holds nothing later.
      if (index + 1 < snapshots_.size() && !Before(target, snapshots_[index + 1].at)) break;
      machine_ = snapshot.machine;
      inputs_applied_ = snapshot.at.inputs;
      heard_applied_ = snapshot.heard;
      AfterRestore();
      const std::uint64_t end = index + 1 < snapshots_.size() ? std::min(snapshots_[index + 1].at.time, here.time) : here.time;
      std::optional<Position> found;
      while (machine_.time() < end && !machine_.halted()) {
        ApplyDueInputs(SIZE_MAX);
        std::uint64_t limit = end;
        if (inputs_applied_ < inputs_.size()) limit = std::min(limit, std::max(inputs_[inputs_applied_].time, machine_.time() + 1));
        mcs51::WatchHit hit;
        machine_.Run(limit - machine_.time(), &watch_, &hit);
        machine_.TakeWarnings();
        CollectHeard();
        if (hit.kind == mcs51::WatchHit::Kind::kNone) continue;
        ApplyDueInputs(SIZE_MAX);
        if (Before(position(), here)) found = position();
        // A code breakpoint stops before its instruction: past it, on.
        if (hit.kind == mcs51::WatchHit::Kind::kCode) {
          machine_.Step();
          machine_.TakeWarnings();
          CollectHeard();
        }
      }
      if (found && Before(target, *found)) target = *found;
      if (found) break;
    }
  }
  // Inputs given at that very moment after it stopped there stay undone.
  Restore(target.time, true);
  Replay(target.time, target.inputs);
  Arrive();
  return true;
}

TerminalText::Update Board::TakeTerminalUpdate() {
  TerminalText::Update update;
  if (terminal_replaced_) {
    update = {.replace = true, .text = terminal_.shown()};
  } else {
    update.text = std::move(terminal_appended_);
  }
  terminal_replaced_ = false;
  terminal_appended_.clear();
  return update;
}

std::string Board::NextInstruction() const { return mcs51::Disassemble(machine_.cpu(), machine_.cpu().pc()).text; }

}  // namespace board51
