// The teaching warnings on learners' programs built by SDCC: each program
// with a typical mistake fires the warning that names it, at the
// instruction that makes it, and the same program put right fires none; so
// do the correct programs the processor is compared on and the board's
// examples, over a few simulated seconds. A watcher that only collects
// never ends a run early; one that pauses ends it at the boundary after
// each warning, and both see the same warnings. Watching changes nothing
// the program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "board51/examples.h"
#include "mcs51/cpu.h"
#include "mcs51/hex.h"
#include "mcs51/warnings.h"
#include "radixcore/gbk.h"

namespace {

using mcs51::Cpu;
using mcs51::TeachingWatcher;
using mcs51::Variant;
using mcs51::Warning;
using mcs51::WarningKind;

constexpr double kCrystal = 11059200;

std::uint64_t CyclesIn(double seconds, double crystal = kCrystal) {
  return static_cast<std::uint64_t>(seconds * crystal / 12);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

const char* KindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::kInterruptContext: return "InterruptContext";
    case WarningKind::kMissingRam: return "MissingRam";
    case WarningKind::kStackOverflow: return "StackOverflow";
    case WarningKind::kRunaway: return "Runaway";
    case WarningKind::kRetInInterrupt: return "RetInInterrupt";
    case WarningKind::kSbufBusy: return "SbufBusy";
  }
  return "?";
}

std::string Describe(const std::vector<Warning>& warnings) {
  std::string text;
  for (const Warning& warning : warnings) {
    char head[64];
    std::snprintf(head, sizeof head, "\n  %s at 0x%04X, cycle %llu: ", KindName(warning.kind), warning.at,
                  static_cast<unsigned long long>(warning.cycle));
    text += head + Utf8FromGbk(warning.text);
  }
  return text.empty() ? "none" : text;
}

// A program on a fresh chip, as a board or run51 loads it: the code, and
// the map of the addresses the file wrote, for the runaway check.
std::unique_ptr<Cpu> Load(const std::string& hex, Variant variant) {
  const mcs51::HexLoad load = mcs51::ReadIntelHex(hex);
  EXPECT_TRUE(load.ok) << Utf8FromGbk(load.message);
  auto cpu = std::make_unique<Cpu>(variant);
  if (!load.ok) return cpu;
  cpu->LoadCode(load.image->bytes);
  auto loaded = std::make_shared<Cpu::LoadedMap>(mcs51::kCodeSpace);
  for (std::size_t address = 0; address < mcs51::kCodeSpace; ++address) (*loaded)[address] = load.image->written[address];
  cpu->set_loaded(loaded);
  return cpu;
}

// Runs `cycles` with a watcher that only collects: the run is never cut
// short.
std::vector<Warning> Collect(Cpu& cpu, std::uint64_t cycles) {
  TeachingWatcher watcher(/*pause=*/false);
  cpu.set_watcher(&watcher);
  std::vector<Warning> warnings;
  const std::uint64_t end = cpu.cycles() + cycles;
  while (cpu.cycles() < end && cpu.halt() == mcs51::Halt::kNone) {
    const std::uint64_t asked = std::min<std::uint64_t>(end - cpu.cycles(), 100'000);
    const std::uint64_t ran = cpu.Run(asked);
    EXPECT_GE(ran, asked) << "a collecting watcher ended the run early";
    for (Warning& warning : watcher.Take()) warnings.push_back(std::move(warning));
    if (ran < asked) break;
  }
  cpu.set_watcher(nullptr);
  return warnings;
}

// Runs `cycles` with a watcher that pauses, going on after each pause as
// a learner clicking 运行 again does. Each pause must come at the
// instruction boundary right after its warning.
std::vector<Warning> PauseAndGoOn(Cpu& cpu, std::uint64_t cycles) {
  TeachingWatcher watcher(/*pause=*/true);
  cpu.set_watcher(&watcher);
  std::vector<Warning> warnings;
  const std::uint64_t end = cpu.cycles() + cycles;
  while (cpu.cycles() < end && cpu.halt() == mcs51::Halt::kNone) {
    const std::uint64_t asked = end - cpu.cycles();
    const std::uint64_t ran = cpu.Run(asked);
    std::vector<Warning> fresh = watcher.Take();
    if (ran < asked) {
      EXPECT_FALSE(fresh.empty()) << "the run ended early with no warning, at cycle " << cpu.cycles();
      if (fresh.empty()) break;
    }
    for (const Warning& warning : fresh) {
      // The warning's instruction finishes (at most four machine cycles),
      // and nothing runs after it.
      EXPECT_GE(cpu.cycles(), warning.cycle);
      EXPECT_LE(cpu.cycles(), warning.cycle + 3) << "the pause came late after " << Describe({warning});
    }
    for (Warning& warning : fresh) warnings.push_back(std::move(warning));
  }
  cpu.set_watcher(nullptr);
  return warnings;
}

std::vector<WarningKind> Kinds(const std::vector<Warning>& warnings) {
  std::vector<WarningKind> kinds;
  for (const Warning& warning : warnings) kinds.push_back(warning.kind);
  return kinds;
}

// A symbol's address in an SDCC linker map, from its line
// `C:   0000ADDR  name`.
std::optional<std::uint16_t> FindSymbol(const std::string& map, const std::string& name) {
  std::istringstream lines(map);
  for (std::string text; std::getline(lines, text);) {
    std::istringstream words(text);
    std::string area, address, symbol;
    if (!(words >> area >> address >> symbol) || area != "C:" || symbol != name) continue;
    if (address.empty() || address.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) continue;
    return static_cast<std::uint16_t>(std::stoul(address, nullptr, 16));
  }
  return std::nullopt;
}

std::string WarningFile(const std::string& name, const char* extension) {
  return std::string(MCS51_WARNING_DIR) + "/" + name + extension;
}

// ---- Each learner's mistake, and the same program put right.

struct ProgramCase {
  const char* name;  // the row's name
  const char* program;  // NAME.hex and NAME.map in MCS51_WARNING_DIR
  Variant variant;
  // The warnings the run fires, by kind, in order: each mistake is told
  // once at each place; empty for a program that is right.
  std::vector<WarningKind> kinds;
  // Where the first warning points: a symbol from the map, the label on
  // the instruction; or, with `until`, anywhere from the start of one C
  // function to the next.
  const char* symbol = nullptr;
  const char* until = nullptr;
  double seconds = 3;
  // Said in the first warning, beside its place.
  const char* said = "";
};

// Rows print as their names, in test listings too.
void PrintTo(const ProgramCase& row, std::ostream* out) { *out << row.name; }

class LearnerPrograms : public testing::TestWithParam<ProgramCase> {};

void ExpectWarnings(const ProgramCase& c, const std::vector<Warning>& warnings) {
  EXPECT_EQ(Kinds(warnings), c.kinds) << Describe(warnings);
  if (c.kinds.empty() || warnings.empty() || c.symbol == nullptr) return;
  const std::string map = ReadFile(WarningFile(c.program, ".map"));
  const std::optional<std::uint16_t> symbol = FindSymbol(map, c.symbol);
  ASSERT_TRUE(symbol) << c.symbol << " not in " << c.program << ".map";
  const std::uint16_t at = warnings.front().at;
  if (c.until) {
    const std::optional<std::uint16_t> until = FindSymbol(map, c.until);
    ASSERT_TRUE(until) << c.until << " not in " << c.program << ".map";
    EXPECT_GE(at, *symbol) << Describe(warnings);
    EXPECT_LT(at, *until) << Describe(warnings);
  } else {
    EXPECT_EQ(at, *symbol) << Describe(warnings);
  }
  // The text names the place.
  char place[8];
  std::snprintf(place, sizeof place, "0x%04X", at);
  EXPECT_NE(warnings.front().text.find(place), std::string::npos) << Describe(warnings);
  EXPECT_NE(Utf8FromGbk(warnings.front().text).find(c.said), std::string::npos) << c.said << Describe(warnings);
}

TEST_P(LearnerPrograms, FireTheirWarningAtTheMistakeAndNoneWhenPutRight) {
  const ProgramCase& c = GetParam();
  const std::string hex = ReadFile(WarningFile(c.program, ".hex"));
  const std::unique_ptr<Cpu> cpu = Load(hex, c.variant);
  ExpectWarnings(c, Collect(*cpu, CyclesIn(c.seconds)));
}

TEST_P(LearnerPrograms, PauseAfterEachWarningAndSeeTheSameOnes) {
  const ProgramCase& c = GetParam();
  const std::string hex = ReadFile(WarningFile(c.program, ".hex"));
  const std::unique_ptr<Cpu> collected = Load(hex, c.variant);
  const std::unique_ptr<Cpu> paused = Load(hex, c.variant);
  const std::vector<Warning> expected = Collect(*collected, CyclesIn(c.seconds));
  const std::vector<Warning> seen = PauseAndGoOn(*paused, CyclesIn(c.seconds));
  ASSERT_EQ(seen.size(), expected.size()) << "paused:" << Describe(seen) << "\ncollected:" << Describe(expected);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].kind, expected[i].kind);
    EXPECT_EQ(seen[i].at, expected[i].at);
    EXPECT_EQ(seen[i].cycle, expected[i].cycle);
    EXPECT_EQ(seen[i].text, expected[i].text);
  }
}

using K = WarningKind;
constexpr Variant k8051 = Variant::k8051;
constexpr Variant k8052 = Variant::k8052;

INSTANTIATE_TEST_SUITE_P(Warnings, LearnerPrograms, testing::Values(
    // 1: A used in the interrupt routine and not saved, while the main
    // program keeps its light pattern in it.
    // The value A had in the main program, before the first routine changed
    // it, is the one it lost.
    ProgramCase{"ContextNotRestored", "context_bug", k8051, {K::kInterruptContext}, "_bug", nullptr, 3,
                "A 由 FEH 变成"},
    ProgramCase{"ContextSavedAndRestored", "context_ok", k8051, {}},
    // A register the routine alone uses, set up once by the main program,
    // is no one else's to restore.
    ProgramCase{"RegisterOwnedByTheRoutine", "context_counter_ok", k8051, {}},
    // 2: a buffer at 80H on the 8051, written, then read back.
    ProgramCase{"BufferInMissingRam", "missing_ram_bug", k8051, {K::kMissingRam, K::kMissingRam}, "_bug"},
    ProgramCase{"BufferInLowerRam", "missing_ram_ok", k8051, {}},
    ProgramCase{"BufferAt80HOnThe8052", "missing_ram_bug", k8052, {}},
    // The C program SDCC built for 256 bytes: its stack starts above 7FH,
    // the start-up code's first call loses its return address, and the
    // RET runs away to FFFFH, over and over.
    // (s_GSINIT2: the start-up code's call of __sdcc_external_startup.)
    ProgramCase{"CProgramBuiltFor256Bytes", "missing_ram_c_bug", k8051, {K::kMissingRam, K::kRunaway},
                "s_GSINIT2", nullptr, 3, "--iram-size 128"},
    ProgramCase{"CProgramBuiltFor256BytesOnThe8052", "missing_ram_c_bug", k8052, {}},
    ProgramCase{"CProgramBuiltFor128Bytes", "missing_ram_c_ok", k8051, {}},
    // The start-up code of a C program built for 256 bytes clears them all;
    // the lost zeros above 7FH harm nothing a program that fits below reads.
    ProgramCase{"CProgramThatFitsBuiltFor256Bytes", "missing_ram_c_ok_iram256", k8051, {}},
    // 3: ACALL where AJMP was meant; on the 8052 the stack wraps past FFH.
    // The pushes above the top after the first are the same overflow.
    ProgramCase{"CallInsteadOfJump", "stack_bug", k8051, {K::kStackOverflow}, "_bug"},
    ProgramCase{"CallInsteadOfJumpOnThe8052", "stack_bug", k8052, {K::kStackOverflow}, "_bug", nullptr, 10},
    ProgramCase{"JumpBack", "stack_ok", k8051, {}},
    ProgramCase{"EndlessRecursionInC", "stack_c_bug", k8051, {K::kStackOverflow}, "_sum_to", "_main"},
    ProgramCase{"EndlessRecursionInCOnThe8052", "stack_c_bug", k8052, {K::kStackOverflow}, "_sum_to", "_main"},
    // 4: no loop at the end of the program; in C, SDCC's start-up code
    // starts main again when it returns, which no warning sees.
    ProgramCase{"NoLoopAtTheEnd", "runaway_bug", k8051, {K::kRunaway}, "_bug"},
    ProgramCase{"LoopAtTheEnd", "runaway_ok", k8051, {}},
    ProgramCase{"CMainReturns", "main_returns_c", k8051, {}},
    // 5: a timer's interrupt routine left by RET.
    ProgramCase{"RetEndsTheInterruptRoutine", "ret_in_isr_bug", k8051, {K::kRetInInterrupt}, "_bug"},
    ProgramCase{"RetiEndsTheInterruptRoutine", "ret_in_isr_ok", k8051, {}},
    // 6: SBUF written again before TI.
    ProgramCase{"SbufWrittenWithoutWaiting", "sbuf_busy_bug", k8051, {K::kSbufBusy}, "_bug"},
    ProgramCase{"SbufWrittenAfterTi", "sbuf_busy_ok", k8051, {}}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// ---- Correct programs fire nothing.

struct CorrectCase {
  std::string name;
  std::string hex;
  Variant variant;
  double crystal;
};

void PrintTo(const CorrectCase& row, std::ostream* out) { *out << row.name; }

std::vector<CorrectCase> CorrectProgramRows() {
  std::vector<CorrectCase> rows;
#define MCS51_PROGRAM(name, is_8052)                                                                          \
  rows.push_back({"program_" #name, ReadFile(std::string(MCS51_PROGRAM_DIR) + "/" #name ".hex"),              \
                  (is_8052) ? Variant::k8052 : Variant::k8051, kCrystal});
#include "programs.inc"
#undef MCS51_PROGRAM
  for (const board51::Example& example : board51::Examples()) {
    std::string name = "example_" + example.fileName.substr(0, example.fileName.find('.'));
    rows.push_back({name, example.hex, Variant::k8051, example.crystalHz});
  }
  return rows;
}

class CorrectPrograms : public testing::TestWithParam<CorrectCase> {};

// Three simulated seconds with each key pressed in turn (the examples
// count and change speed on them) and a line sent to the serial port (the
// echo program answers it), in both modes.
TEST_P(CorrectPrograms, FireNoWarning) {
  const CorrectCase& c = GetParam();
  for (const bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "pausing" : "collecting");
    const std::unique_ptr<Cpu> cpu = Load(c.hex, c.variant);
    const std::string line = "abc\r\n";
    cpu->SendToRxd({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
    TeachingWatcher watcher(pause);
    cpu->set_watcher(&watcher);
    const auto run = [&](double seconds) {
      const std::uint64_t cycles = CyclesIn(seconds, c.crystal);
      EXPECT_GE(cpu->Run(cycles), cycles) << Describe(watcher.Take());
    };
    run(0.5);
    for (int key = 2; key <= 5; ++key) {
      cpu->SetPinPulledLow(3, key, true);
      run(0.3);
      cpu->SetPinPulledLow(3, key, false);
      run(0.3);
    }
    run(0.1);
    EXPECT_EQ(cpu->halt(), mcs51::Halt::kNone);
    const std::vector<Warning> warnings = watcher.Take();
    EXPECT_TRUE(warnings.empty()) << Describe(warnings);
  }
}

INSTANTIATE_TEST_SUITE_P(Warnings, CorrectPrograms, testing::ValuesIn(CorrectProgramRows()),
                         [](const testing::TestParamInfo<CorrectCase>& info) { return info.param.name; });

// ---- Watching changes nothing the program does.

struct State {
  std::uint16_t pc;
  std::uint64_t cycles, instructions;
  std::vector<std::uint8_t> iram, sfrs, pins;
  bool operator==(const State&) const = default;
};

State StateOf(const Cpu& cpu) {
  State state{cpu.pc(), cpu.cycles(), cpu.instructions(), {}, {}, {}};
  for (int address = 0; address < 256; ++address) state.iram.push_back(cpu.iram(static_cast<std::uint8_t>(address)));
  for (int address = 0x80; address < 256; ++address) state.sfrs.push_back(cpu.sfr(static_cast<std::uint8_t>(address)));
  for (int port = 0; port < 4; ++port) state.pins.push_back(cpu.PortPins(port));
  return state;
}

// Every mistake's program, which takes each of the watcher's paths, run
// for the same cycles with no watcher, with one collecting and with one
// pausing at every warning: the processor ends in the same state. A
// watched run (the board's debugger) that a warning pauses says so.
TEST(Warnings, WatchingChangesNothingTheProgramDoes) {
  const char* const programs[] = {"context_bug", "missing_ram_bug", "missing_ram_c_bug", "stack_bug", "stack_c_bug",
                                  "runaway_bug", "ret_in_isr_bug",  "sbuf_busy_bug"};
  for (const char* program : programs) {
    for (const Variant variant : {k8051, k8052}) {
      SCOPED_TRACE(std::string(program) + (variant == k8052 ? " on the 8052" : " on the 8051"));
      const std::string hex = ReadFile(WarningFile(program, ".hex"));
      const std::uint64_t cycles = CyclesIn(1.5);
      const std::unique_ptr<Cpu> bare = Load(hex, variant);
      bare->Run(cycles);
      const std::unique_ptr<Cpu> collected = Load(hex, variant);
      Collect(*collected, cycles);
      const std::unique_ptr<Cpu> paused = Load(hex, variant);
      const bool warned = !PauseAndGoOn(*paused, cycles).empty();
      EXPECT_TRUE(StateOf(*collected) == StateOf(*bare));
      EXPECT_TRUE(StateOf(*paused) == StateOf(*bare));

      const std::unique_ptr<Cpu> debugged = Load(hex, variant);
      TeachingWatcher watcher(/*pause=*/true);
      debugged->set_watcher(&watcher);
      mcs51::WatchHit hit;
      debugged->RunWatched(cycles, mcs51::Watch{}, hit);
      EXPECT_EQ(hit.kind == mcs51::WatchHit::Kind::kRequested, warned);
      if (warned) {
        EXPECT_TRUE(watcher.has_new());
      }
    }
  }
}

}  // namespace
