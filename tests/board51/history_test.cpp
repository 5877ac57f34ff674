// The board's history: going back to any point must give the board exactly
// as a straight run to the same cycle, with the same inputs at the same
// cycles, leaves it — the processor, RAM, the lamps as an eye saw them and
// the terminal's text — and running on from there without new input must
// do the same things again. Random programs (lively ones: they write the
// ports, the serial port, the timers and interrupts) and the examples,
// under random keys, lines typed, crystals, wirings and resets.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "board51/board.h"
#include "board51/examples.h"
#include "hex_text.h"
#include "radixcore/gbk.h"

namespace board51 {
namespace {

// The whole of what the learner can see or the program can reach, as text,
// so that a difference shows where it is.
std::string Observe(const Board& board) {
  const mcs51::Cpu& cpu = board.cpu();
  std::string text;
  char line[160];
  std::snprintf(line, sizeof line, "time=%llu cycles=%llu pc=%04X a=%02X b=%02X psw=%02X sp=%02X dptr=%04X halted=%d\n",
                static_cast<unsigned long long>(board.position().time), static_cast<unsigned long long>(cpu.cycles()),
                cpu.pc(), cpu.acc(), cpu.b(), cpu.psw(), cpu.sp(), cpu.dptr(), board.halted() ? 1 : 0);
  text += line;
  std::snprintf(line, sizeof line, "crystal=%.0f baud=%.0f wiring=%d variant=%d seconds=%.9f keys=%d%d%d%d sending=%zu\n",
                board.crystal(), board.baud(), static_cast<int>(board.wiring()), static_cast<int>(board.variant()),
                board.seconds(), board.key(0), board.key(1), board.key(2), board.key(3), board.sending());
  text += line;
  text += "iram=";
  for (int address = 0; address < 256; ++address) {
    std::snprintf(line, sizeof line, "%02X", cpu.iram(static_cast<std::uint8_t>(address)));
    text += line;
  }
  text += "\nsfr=";
  for (int address = 0x80; address < 0x100; ++address) {
    std::snprintf(line, sizeof line, "%02X", cpu.sfr(static_cast<std::uint8_t>(address)));
    text += line;
  }
  std::uint32_t xram = 2166136261u;
  for (int address = 0; address < 65536; ++address) xram = (xram ^ cpu.xram(static_cast<std::uint16_t>(address))) * 16777619u;
  std::snprintf(line, sizeof line, "\nxram=%08X pins=%02X%02X%02X%02X\nlamps=", xram, cpu.PortPins(0), cpu.PortPins(1),
                cpu.PortPins(2), cpu.PortPins(3));
  text += line;
  const Frame seen = board.SeenFrame();
  for (const double share : seen.segments) {
    std::snprintf(line, sizeof line, "%.6f ", share);
    text += line;
  }
  for (const double share : seen.leds) {
    std::snprintf(line, sizeof line, "%.6f ", share);
    text += line;
  }
  text += "\nterminal=" + Utf8FromGbk(board.terminal().shown()) + "\n";
  return text;
}

// One thing the learner does; inputs are given at the board's time, runs
// last a number of cycles.
struct Action {
  enum class Kind { kRun, kStep, kKey, kSend, kCrystal, kBaud, kWiring, kReset, kClear, kIram, kXram } kind;
  std::uint64_t cycles = 0;
  int index = 0;
  int value = 0;
  std::string bytes{};
};

// A program that keeps the board busy: ports, the serial port, timers and
// their interrupts, the stack and external RAM, among random bytes.
std::vector<std::uint8_t> LivelyProgram(std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> code(0x800);
  for (auto& b : code) {
    b = static_cast<std::uint8_t>(byte(random));
    if (b == 0xA5) b = 0x00;  // the reserved opcode would end the run too soon
  }
  // Start-up: timer 0 and 1, the serial port at 9600 baud, interrupts on.
  const std::vector<std::uint8_t> start = {
      0x75, 0x89, 0x21,  // MOV TMOD,#21h
      0x75, 0x8D, 0xFD,  // MOV TH1,#0FDh
      0x75, 0x98, 0x50,  // MOV SCON,#50h
      0xD2, 0x8E,        // SETB TR1
      0xD2, 0x8C,        // SETB TR0
      0x75, 0xA8, 0x83,  // MOV IE,#83h
      0x75, 0x81, 0x30,  // MOV SP,#30h
      0x02, 0x01, 0x00,  // LJMP 0100h
  };
  std::copy(start.begin(), start.end(), code.begin());
  // Interrupt routines at their vectors: a port write and a return.
  for (const std::uint16_t vector : {0x03, 0x0B}) {
    const std::vector<std::uint8_t> isr = {0xB2, 0x90, 0x32};  // CPL P1.0 ; RETI
    std::copy(isr.begin(), isr.end(), code.begin() + vector);
  }
  // The main loop at 0100h: writes to the display and LEDs, sends, external
  // RAM, then the random bytes after it, and back.
  const std::vector<std::uint8_t> loop = {
      0x05, 0x30,        // INC 30h
      0xE5, 0x30,        // MOV A,30h
      0xF5, 0x80,        // MOV P0,A
      0x23,              // RL A
      0xF5, 0xA0,        // MOV P2,A
      0xF5, 0x90,        // MOV P1,A
      0x30, 0x99, 0x02,  // JNB TI,+2
      0xC2, 0x99,        // CLR TI
      0xF5, 0x99,        // MOV SBUF,A
      0xF0,              // MOVX @DPTR,A
      0xA3,              // INC DPTR
      0xD8, 0xE8,        // DJNZ R0,0100h... (relative back to the start of the loop)
  };
  std::copy(loop.begin(), loop.end(), code.begin() + 0x100);
  code[0x100 + loop.size() - 1] = static_cast<std::uint8_t>(-static_cast<int>(loop.size()));
  return code;
}

std::vector<Action> Script(std::mt19937& random, int length) {
  std::vector<Action> script;
  std::uniform_int_distribution<int> kind(0, 99);
  for (int n = 0; n < length; ++n) {
    const int k = kind(random);
    Action action{.kind = Action::Kind::kRun};
    if (k < 45) {
      action.cycles = std::uniform_int_distribution<std::uint64_t>(1, 400000)(random);
    } else if (k < 55) {
      action.kind = Action::Kind::kStep;
    } else if (k < 70) {
      action.kind = Action::Kind::kKey;
      action.index = std::uniform_int_distribution<int>(0, kKeys - 1)(random);
      action.value = std::uniform_int_distribution<int>(0, 1)(random);
    } else if (k < 78) {
      action.kind = Action::Kind::kSend;
      action.bytes = std::string("ab\r\n").substr(0, static_cast<std::size_t>(1 + k % 4));
    } else if (k < 81) {
      action.kind = Action::Kind::kCrystal;
      action.value = k % 2 ? 12000000 : 11059200;
    } else if (k < 83) {
      action.kind = Action::Kind::kBaud;
      action.value = k % 2 ? 4800 : 9600;
    } else if (k < 86) {
      action.kind = Action::Kind::kWiring;
      action.value = k % 2;
    } else if (k < 88) {
      action.kind = Action::Kind::kReset;
    } else if (k < 91) {
      action.kind = Action::Kind::kClear;
    } else if (k < 96) {
      action.kind = Action::Kind::kIram;
      action.index = std::uniform_int_distribution<int>(0, 127)(random);
      action.value = std::uniform_int_distribution<int>(0, 255)(random);
    } else {
      action.kind = Action::Kind::kXram;
      action.index = std::uniform_int_distribution<int>(0, 65535)(random);
      action.value = std::uniform_int_distribution<int>(0, 255)(random);
    }
    script.push_back(action);
  }
  return script;
}

// Runs the board on to exactly `time` (an instruction boundary), through
// whatever stops it on the way.
void RunTo(Board& board, std::uint64_t time) {
  for (int guard = 0; guard < 100000 && board.position().time < time && !board.halted(); ++guard) {
    board.Run(time - board.position().time);
  }
}

void Do(Board& board, const Action& action) {
  switch (action.kind) {
    case Action::Kind::kRun: RunTo(board, board.position().time + action.cycles); return;
    case Action::Kind::kStep: board.Step(); return;
    case Action::Kind::kKey: board.SetKey(action.index, action.value != 0); return;
    case Action::Kind::kSend: board.Send(action.bytes); return;
    case Action::Kind::kCrystal: board.SetCrystal(action.value); return;
    case Action::Kind::kBaud: board.SetBaud(action.value); return;
    case Action::Kind::kWiring: board.SetWiring(action.value ? Wiring::kInOrder : Wiring::kDemoBoard); return;
    case Action::Kind::kReset: board.Reset(); return;
    case Action::Kind::kClear: board.ClearTerminal(); return;
    case Action::Kind::kIram:
      board.SetIram(static_cast<std::uint8_t>(action.index), static_cast<std::uint8_t>(action.value));
      return;
    case Action::Kind::kXram:
      board.SetXram(static_cast<std::uint16_t>(action.index), static_cast<std::uint8_t>(action.value));
      return;
  }
}

// An input of the script with the board's time it was given at.
struct Given {
  std::uint64_t time;
  Action action;
};

// A board that never kept a history, taken straight to `time` with the
// inputs given by then (those at `time` itself up to `inputs` of them).
std::string StraightRun(const std::string& hex, const std::vector<Given>& given, std::uint64_t time) {
  Board board;
  board.SetHistoryEnabled(false);
  EXPECT_TRUE(board.Load(hex).ok);
  for (const Given& input : given) {
    if (input.time > time) break;
    RunTo(board, input.time);
    Do(board, input.action);
  }
  RunTo(board, time);
  return Observe(board);
}

struct Program {
  const char* name;
  std::string hex;
};

std::vector<Program> Programs() {
  std::vector<Program> programs;
  for (const Example& example : Examples()) programs.push_back({example.fileName.c_str(), example.hex});
  std::mt19937 random(51);
  for (int n = 0; n < 4; ++n) programs.push_back({"a lively random program", HexText(LivelyProgram(random))});
  return programs;
}

class History : public ::testing::TestWithParam<int> {};

TEST_P(History, GoingBackAnywhereGivesTheBoardAsAStraightRunDoes) {
  const std::vector<Program> programs = Programs();
  const Program& program = programs[static_cast<std::size_t>(GetParam()) % programs.size()];
  std::mt19937 random(static_cast<unsigned>(1000 + GetParam()));
  Board board;
  ASSERT_TRUE(board.Load(program.hex).ok);
  std::vector<Given> given;
  for (const Action& action : Script(random, 40)) {
    if (action.kind != Action::Kind::kRun && action.kind != Action::Kind::kStep) {
      given.push_back({board.position().time, action});
    }
    Do(board, action);
  }
  const Position newest = board.newest();
  const std::string atNewest = Observe(board);
  ASSERT_LT(board.oldest().time, newest.time) << program.name;

  std::uniform_int_distribution<std::uint64_t> when(board.oldest().time, newest.time);
  for (int trial = 0; trial < 6; ++trial) {
    const std::uint64_t time = when(random);
    board.GoTo(time);
    const std::uint64_t reached = board.position().time;
    EXPECT_GE(reached, time) << program.name;
    EXPECT_EQ(Observe(board), StraightRun(program.hex, given, reached)) << program.name << " at " << reached;

    // One step back is the boundary just before: a step from it comes here.
    if (board.StepBack()) {
      const std::uint64_t back = board.position().time;
      EXPECT_LT(back, reached) << program.name;
      EXPECT_EQ(Observe(board), StraightRun(program.hex, given, back)) << program.name << " one step back to " << back;
    }
  }
  // On from a point gone back to, with no new input: the same history.
  board.GoTo(when(random));
  RunTo(board, newest.time);
  EXPECT_EQ(Observe(board), atNewest) << program.name;
}

TEST_P(History, NewInputAfterGoingBackStartsANewHistory) {
  const std::vector<Program> programs = Programs();
  const Program& program = programs[static_cast<std::size_t>(GetParam()) % programs.size()];
  std::mt19937 random(static_cast<unsigned>(2000 + GetParam()));
  Board board;
  ASSERT_TRUE(board.Load(program.hex).ok);
  std::vector<Given> given;
  for (const Action& action : Script(random, 30)) {
    if (action.kind != Action::Kind::kRun && action.kind != Action::Kind::kStep) {
      given.push_back({board.position().time, action});
    }
    Do(board, action);
  }
  const std::uint64_t fork = std::uniform_int_distribution<std::uint64_t>(board.oldest().time, board.newest().time)(random);
  board.GoTo(fork);
  const std::uint64_t at = board.position().time;
  std::erase_if(given, [&](const Given& input) { return input.time > at; });
  // Inputs given at that very cycle before it was left are kept; a new one
  // follows them and cuts the recorded future off. (Running on before any
  // new input would do the recorded inputs again.)
  std::vector<Action> after = Script(random, 12);
  after.insert(after.begin(), Action{.kind = Action::Kind::kKey, .index = 0, .value = board.key(0) ? 0 : 1});
  for (const Action& action : after) {
    if (action.kind != Action::Kind::kRun && action.kind != Action::Kind::kStep) {
      given.push_back({board.position().time, action});
    }
    Do(board, action);
  }
  EXPECT_EQ(board.newest(), board.position()) << program.name << ": the old future is gone";
  EXPECT_EQ(Observe(board), StraightRun(program.hex, given, board.position().time)) << program.name;
  // And the new history goes back as well as the old one did.
  const std::uint64_t time = std::uniform_int_distribution<std::uint64_t>(board.oldest().time, board.newest().time)(random);
  board.GoTo(time);
  EXPECT_EQ(Observe(board), StraightRun(program.hex, given, board.position().time)) << program.name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, History, ::testing::Range(0, 10));

TEST(HistoryBack, RunningBackStopsAtTheLastBreakpointOrStopBeforeNow) {
  // LED loop: 0000 MOV P1,#0 ; 0003 CPL P1.0 ; 0005 NOP ; 0006 SJMP 0003
  Board board;
  ASSERT_TRUE(board.Load(HexText({0x75, 0x90, 0x00, 0xB2, 0x90, 0x00, 0x80, 0xFB})).ok);
  board.Run(1000);
  board.Pause();
  const Position paused = board.position();
  board.Run(1000);
  // A breakpoint on the NOP: the last time it was reached before now.
  board.SetBreakpoint(0x0005, true);
  ASSERT_TRUE(board.RunBack());
  EXPECT_EQ(board.cpu().pc(), 0x0005);
  EXPECT_GT(board.position().time, paused.time);
  EXPECT_LT(board.newest().time - board.position().time, 6u) << "the last pass, not an earlier one";
  // Without it, back to where the board was paused; then to the start.
  board.SetBreakpoint(0x0005, false);
  ASSERT_TRUE(board.RunBack());
  EXPECT_EQ(board.position(), paused);
  ASSERT_TRUE(board.RunBack());
  EXPECT_EQ(board.position(), board.oldest());
  EXPECT_FALSE(board.RunBack());
  EXPECT_FALSE(board.StepBack());
}

TEST(HistoryBack, TheHistoryKeepsTheLastMinuteWithinItsBudget) {
  // Writes every byte of external RAM over and over: the worst case for the
  // snapshots, which share what did not change.
  //   loop: MOVX @DPTR,A ; INC DPTR ; INC A ; SJMP loop
  Board board;
  ASSERT_TRUE(board.Load(HexText({0xF0, 0xA3, 0x04, 0x80, 0xFB})).ok);
  const auto minute = static_cast<std::uint64_t>(board.CyclesPerSecond() * 60);
  RunTo(board, minute);
  EXPECT_LE(board.HistoryBytes(), kHistoryBytes);
  EXPECT_LE(board.oldest().time, board.newest().time - minute + kSnapshotCycles) << "at least the last minute";
}

}  // namespace
}  // namespace board51
