#pragma once
// What a teacher would point out on a learner's program as it runs: the
// mistakes that make an 8051 program go wrong without a word. Each warning
// says, in Chinese, what happened, where, and what to do about it. A board
// pauses on one; run51 prints it. None fires on a correct program.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mcs51/cpu.h"
#include "radixcore/bytetext.h"

namespace mcs51 {

enum class WarningKind {
  kInterruptContext,  // an interrupt routine returned with A, B, PSW, DPTR or a register changed
  kMissingRam,        // indirect access to 0x80-0xFF on the 8051
  kStackOverflow,     // SP past the top of internal RAM
  kRunaway,           // code fetched where nothing was loaded
  kRetInInterrupt,    // an interrupt routine left by RET
  kSbufBusy,          // SBUF written while a byte was still going out
};
inline constexpr int kWarningKinds = 6;

struct Warning {
  WarningKind kind = WarningKind::kRunaway;
  std::uint64_t cycle = 0;  // the machine cycle since reset
  std::uint16_t at = 0;     // the instruction's address
  ByteText text{};          // what happened and what to do, GBK
};

// A short name of each kind, for the switches that turn them off.
const ByteText& WarningName(WarningKind kind);

// Watches one processor. A copy carries everything it has seen, so that a
// board going back to a snapshot finds it as it was then.
class TeachingWatcher : public Watcher {
 public:
  // pause: ask the run to stop at each new warning (a board), or only
  // collect them (run51).
  explicit TeachingWatcher(bool pause = true) : pause_(pause) {}

  void SetEnabled(WarningKind kind, bool enabled) { enabled_[static_cast<std::size_t>(kind)] = enabled; }
  bool enabled(WarningKind kind) const { return enabled_[static_cast<std::size_t>(kind)]; }

  // A reset or a new program: the interrupts in progress and the places
  // already warned about are forgotten.
  void Reset();

  // The warnings since the last call, each place and kind once until the
  // next Reset.
  std::vector<Warning> Take();
  bool has_new() const { return !fresh_.empty(); }

  bool OnInterrupt(const Cpu& cpu, int source) override;
  bool OnReturn(const Cpu& cpu, std::uint16_t at, bool reti) override;
  bool OnMissingRam(const Cpu& cpu, std::uint16_t at, std::uint8_t address, bool write, bool stack) override;
  bool OnStackOverflow(const Cpu& cpu, std::uint16_t at) override;
  bool OnRunaway(const Cpu& cpu, std::uint16_t at) override;
  bool OnSbufBusy(const Cpu& cpu, std::uint16_t at) override;

 private:
  // The registers a routine must give back as it found them: A, B, PSW
  // (without P, which follows A), DPTR, and R0-R7 of the interrupted
  // program's bank.
  static constexpr std::size_t kRegisters = 12;
  using Registers = std::array<std::uint16_t, kRegisters>;
  // What an interrupted program's context held when the routine was called.
  struct Context {
    int source = 0;
    std::uint8_t sp = 0;  // before the call pushed the return address
    std::uint8_t bank = 0;  // the interrupted program's register bank, as PSW's RS bits
    Registers registers{};
  };
  // A routine that returned with registers changed: whether that harms
  // the program it interrupted is known at an interrupt at the same depth
  // after that program has used them.
  struct Suspect {
    Context entry;  // a register's value before the first routine changed it
    Registers exit{};  // as the routine left them
    std::uint16_t at = 0;  // its RETI
    std::size_t depth = 0;  // the routines in progress under the interrupted program
  };

  static Registers RegistersOf(const Cpu& cpu, std::uint8_t bank);
  void Raise(const Cpu& cpu, WarningKind kind, std::uint16_t at, ByteText text);
  bool First(WarningKind kind, std::uint16_t at);
  bool JudgeSuspect(const Cpu& cpu);

  bool pause_;
  std::array<bool, kWarningKinds> enabled_{true, true, true, true, true, true};
  std::vector<Context> contexts_;  // the routines in progress, innermost last
  std::vector<Suspect> suspects_;  // at most one a depth
  // The address after the last runaway instruction: a run through erased
  // memory is one runaway, told where it began.
  int runaway_next_ = -1;
  std::set<std::pair<int, std::uint16_t>> warned_;
  std::vector<Warning> fresh_;
};

}  // namespace mcs51
