// run51 as a teacher's script uses it: what the terminal received on
// standard output, byte for byte; the final state and any fault on standard
// error; an exit status for each outcome; the trace's line format.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run51/run51.h"
#include "tests/mcs51/scratch_folder.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result RunCommand(std::vector<std::string> arguments) {
  std::ostringstream out, err;
  const int status = run51::Main(arguments, out, err);
  return {status, out.str(), err.str()};
}

std::string Program(const char* name) { return std::string(MCS51_PROGRAM_DIR) + "/" + name + ".hex"; }

std::string WriteFile(const mcs51test::ScratchFolder& folder, const std::string& name, const std::string& text) {
  const std::string path = folder.File(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct TerminalCase {
  const char* name;
  std::vector<std::string> arguments;  // the program's file last
  const char* program;
  std::string expect;  // what the terminal receives; empty: anything but "Hello\r\n"
};

// Rows print as their names, in test listings too.
void PrintTo(const TerminalCase& row, std::ostream* out) { *out << row.name; }

class Terminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(Terminal, ReceivesWhatTheProgramSent) {
  const TerminalCase& c = GetParam();
  std::vector<std::string> arguments = c.arguments;
  arguments.push_back(Program(c.program));
  const Result result = RunCommand(arguments);
  EXPECT_EQ(result.status, run51::kDone) << result.err;
  if (c.expect.empty()) {
    EXPECT_FALSE(result.out.empty());
    EXPECT_NE(result.out, "Hello\r\n");
  } else {
    EXPECT_EQ(result.out, c.expect);
  }
  EXPECT_NE(result.err.find("PC="), std::string::npos) << "the final state line";
  EXPECT_NE(result.err.find(" cycles="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Run51, Terminal, testing::Values(
    TerminalCase{"HelloAt9600", {"--seconds", "0.1"}, "serial_tx", "Hello\r\n"},
    TerminalCase{"GarbageWhenTheCrystalIs12MHz", {"--seconds", "0.1", "--crystal", "12000000"}, "serial_tx", ""},
    TerminalCase{"GarbageWhenTheTerminalIsAtAnotherRate", {"--seconds", "0.1", "--baud", "4800"}, "serial_tx", ""},
    TerminalCase{"SmodDoublesTheRate", {"--seconds", "0.1", "--baud", "19200"}, "serial_tx_smod", "Hello\r\n"},
    TerminalCase{"EchoesWhatItReceives", {"--seconds", "0.1", "--serial-in", "abc\n"}, "serial_rx", "bcd\v"},
    TerminalCase{"Timer2AsBaudRateGenerator", {"--8052", "--seconds", "0.1"}, "timer2", "T2 baud\r\n"}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

TEST(Run51, CyclesLimitTheRunExactlyAtAnInstructionBoundary) {
  const Result result = RunCommand({"--cycles", "1000", Program("arith")});
  EXPECT_EQ(result.status, run51::kDone);
  // Runs end at the first instruction boundary at or past the limit.
  const std::size_t at = result.err.find(" cycles=");
  ASSERT_NE(at, std::string::npos);
  const long cycles = std::stol(result.err.substr(at + 8));
  EXPECT_GE(cycles, 1000);
  EXPECT_LE(cycles, 1003);
}

struct FaultCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  const char* said;  // on standard error
};

// Rows print as their names, in test listings too.
void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ExitStatusAndMessage) {
  const FaultCase& c = GetParam();
  const mcs51test::ScratchFolder folder;
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    if (argument == "@checksum") {
      arguments.push_back(WriteFile(folder, "checksum.hex", ":03000000020030CB\r\n:03003000758155A0\r\n:00000001FF\r\n"));
    } else if (argument == "@reserved") {
      arguments.push_back(WriteFile(folder, "reserved.hex", ":04000000000000A557\n:00000001FF\n"));
    } else if (argument == "@empty") {
      arguments.push_back(WriteFile(folder, "empty.hex", ""));
    } else if (argument == "@folder") {
      std::filesystem::create_directory(folder.File("x.hex"));
      arguments.push_back(folder.File("x.hex"));
    } else {
      arguments.push_back(argument);
    }
  }
  const Result result = RunCommand(arguments);
  EXPECT_EQ(result.status, c.status);
  EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
  if (c.status != run51::kReservedOpcode) {
    EXPECT_TRUE(result.out.empty()) << "nothing runs";
  }
}

INSTANTIATE_TEST_SUITE_P(Run51, Faults, testing::Values(
    FaultCase{"BadChecksumNamesTheLine", {"@checksum"}, run51::kBadFile, "第 2 行：校验和错误"},
    FaultCase{"EmptyFile", {"@empty"}, run51::kBadFile, "文件为空"},
    FaultCase{"NoSuchFile", {"/nonexistent/x.hex"}, run51::kBadFile, "无法打开文件"},
    FaultCase{"FolderNamedLikeAHexFile", {"@folder"}, run51::kBadFile, "x.hex：这是一个文件夹，不是 HEX 文件"},
    FaultCase{"ReservedOpcodeGivesItsAddress", {"@reserved"}, run51::kReservedOpcode, "0x0003"},
    FaultCase{"NoFile", {"--trace"}, run51::kUsage, "缺少 HEX 文件"},
    FaultCase{"UnknownOption", {"--fast", "x.hex"}, run51::kUsage, "未知的选项 --fast"},
    FaultCase{"CyclesAndSecondsTogether", {"--cycles", "5", "--seconds", "1", "x.hex"}, run51::kUsage, "只能给一个"},
    FaultCase{"CrystalNotANumber", {"--crystal", "12MHz", "x.hex"}, run51::kUsage, "--crystal"},
    FaultCase{"NegativeCycles", {"--cycles", "-5", "x.hex"}, run51::kUsage, "--cycles"},
    FaultCase{"SecondsMissing", {"x.hex", "--seconds"}, run51::kUsage, "--seconds"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Records over one another load, the later bytes winning, with a warning:
// here a reserved opcode written over the first of three NOPs stops the
// program at once.
TEST(Run51, OverlappingRecordsWarnAndTheLaterBytesRun) {
  const mcs51test::ScratchFolder folder;
  const std::string file = WriteFile(folder, "overlap.hex", ":03000000000000FD\r\n:01000000A55A\r\n:00000001FF\r\n");
  const Result result = RunCommand({"--cycles", "10", file});
  EXPECT_EQ(result.status, run51::kReservedOpcode) << result.err;
  EXPECT_NE(result.err.find("overlap.hex：警告：第 2 行重写了第 1 行写过的字节（自地址 0x0000 起），以第 2 行为准\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("地址 0x0000 处是保留的操作码"), std::string::npos) << result.err;
}

TEST(Run51, TraceHasALineForEachInstructionInterruptPortWriteAndTxdByte) {
  const Result result = RunCommand({"--trace", "--seconds", "0.02", Program("serial_irq")});
  ASSERT_EQ(result.status, run51::kDone) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  int steps = 0, irqs = 0, txd = 0;
  std::string sent;
  long last_cycle = -1;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    ASSERT_GE(fields.size(), 3u) << line;
    const long cycle = std::stol(fields[1]);
    if (fields[0] == "step") {
      ASSERT_EQ(fields.size(), 5u) << line;
      EXPECT_EQ(fields[2].size(), 4u) << line;
      EXPECT_EQ(fields[4].rfind("A=", 0), 0u) << line;
      EXPECT_GE(cycle, last_cycle) << "cycles never go back";
      last_cycle = cycle;
      ++steps;
    } else if (fields[0] == "irq") {
      EXPECT_EQ(fields[2], "0023") << "the serial port's vector";
      ++irqs;
    } else if (fields[0] == "txd") {
      sent += static_cast<char>(std::stoi(fields[2], nullptr, 16));
      ++txd;
    } else {
      EXPECT_EQ(fields[0], "port") << line;
    }
  }
  EXPECT_GT(steps, 1000);
  EXPECT_GE(irqs, 10);
  EXPECT_EQ(sent, "IRQ sent\r\n");
  EXPECT_EQ(txd, 10);
}

// --warnings: each teaching warning a line on standard error, in the
// format --help gives, with the cycle and the address the text names;
// standard output and the final state as without it. Without the option
// nothing is said.
struct WarningsCase {
  const char* name;
  std::vector<std::string> arguments;  // before the program's file
  const char* program;                 // in MCS51_WARNING_DIR
  int lines;                           // warning lines expected
  std::vector<std::string> said;       // in the warnings, in order
};

// Rows print as their names, in test listings too.
void PrintTo(const WarningsCase& row, std::ostream* out) { *out << row.name; }

class Warnings : public testing::TestWithParam<WarningsCase> {};

std::string WarningProgram(const char* name) { return std::string(MCS51_WARNING_DIR) + "/" + name + ".hex"; }

// A warning's line on standard error, "run51：警告：周期 CYCLE，PC=0xHHHH：TEXT".
struct WarningLine {
  bool ok = false;
  std::string cycle, pc, text;
};

WarningLine ReadWarningLine(const std::string& line) {
  static const std::string head = "run51：警告：周期 ", middle = "，PC=0x", colon = "：";
  WarningLine warning;
  if (line.rfind(head, 0) != 0) return warning;
  const std::size_t digits = head.size();
  const std::size_t pc_at = line.find(middle, digits);
  if (pc_at == std::string::npos || pc_at == digits) return warning;
  warning.cycle = line.substr(digits, pc_at - digits);
  if (warning.cycle.find_first_not_of("0123456789") != std::string::npos) return warning;
  warning.pc = line.substr(pc_at + middle.size(), 4);
  if (warning.pc.size() != 4 || warning.pc.find_first_not_of("0123456789ABCDEF") != std::string::npos) return warning;
  const std::size_t text_at = pc_at + middle.size() + 4;
  if (line.compare(text_at, colon.size(), colon) != 0) return warning;
  warning.text = line.substr(text_at + colon.size());
  warning.ok = true;
  return warning;
}

TEST_P(Warnings, OneLineEachOnStandardErrorAndNothingElseChanges) {
  const WarningsCase& c = GetParam();
  std::vector<std::string> plain = c.arguments;
  plain.push_back(WarningProgram(c.program));
  std::vector<std::string> warned = {"--warnings"};
  warned.insert(warned.end(), plain.begin(), plain.end());
  const Result without = RunCommand(plain);
  const Result with = RunCommand(warned);
  EXPECT_EQ(with.status, without.status);
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(without.err.find("警告"), std::string::npos) << without.err;

  std::istringstream lines(with.err);
  std::string rest;  // what is left once the warnings are taken out
  std::string warnings;
  int count = 0;
  long last_cycle = -1;
  for (std::string text; std::getline(lines, text);) {
    const WarningLine warning = ReadWarningLine(text);
    if (!warning.ok) {
      rest += text + "\n";
      continue;
    }
    ++count;
    warnings += warning.text + "\n";
    EXPECT_NE(warning.text.find("0x" + warning.pc), std::string::npos) << "the text names the place: " << text;
    const long cycle = std::stol(warning.cycle);
    EXPECT_GE(cycle, last_cycle) << "in the order they came";
    last_cycle = cycle;
  }
  EXPECT_EQ(rest, without.err) << with.err;
  EXPECT_EQ(count, c.lines) << with.err;
  std::size_t from = 0;
  for (const std::string& word : c.said) {
    const std::size_t at = warnings.find(word, from);
    EXPECT_NE(at, std::string::npos) << word << " in\n" << warnings;
    if (at != std::string::npos) from = at;
  }
}

INSTANTIATE_TEST_SUITE_P(Run51, Warnings, testing::Values(
    WarningsCase{"SbufWrittenWithoutWaiting", {"--seconds", "0.1"}, "sbuf_busy_bug", 1, {"SBUF", "JNB TI"}},
    WarningsCase{"SbufWrittenAfterTi", {"--seconds", "0.1"}, "sbuf_busy_ok", 0, {}},
    // A program built for the 8052's RAM says nothing run as an 8051
    // without the option; with it, why.
    WarningsCase{"ProgramFor256BytesOnThe8051", {"--seconds", "0.1"}, "missing_ram_c_bug", 2,
                 {"8051 只有 128 字节内部 RAM", "8052", "--iram-size 128", "跑飞"}},
    WarningsCase{"ProgramFor256BytesOnThe8052", {"--8052", "--seconds", "0.1"}, "missing_ram_c_bug", 0, {}},
    WarningsCase{"RunawayWhileTracing", {"--trace", "--cycles", "2000"}, "runaway_bug", 1, {"跑飞"}},
    WarningsCase{"RetInTheInterruptRoutine", {"--seconds", "1"}, "ret_in_isr_bug", 1, {"RETI"}}),
    [](const testing::TestParamInfo<WarningsCase>& info) { return std::string(info.param.name); });

// The version a bug report quotes: the project's, as the build knows it.
TEST(Run51, VersionNamesTheProgramAndTheProjectVersion) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--version"}, {"--version", "x.hex"}}) {
    const Result result = RunCommand(arguments);
    EXPECT_EQ(result.status, run51::kDone);
    EXPECT_EQ(result.out, "run51 " PROJECT_VERSION_TEXT "\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST(Run51, HelpDescribesTheTraceTheWarningsAndTheExitStatuses) {
  const Result result = RunCommand({"--help"});
  EXPECT_EQ(result.status, run51::kDone);
  for (const char* word : {"--crystal", "--8052", "--cycles", "--seconds", "--serial-in", "--baud", "--trace", "step",
                           "irq", "port", "txd", "halt", "退出状态", "--version", "--warnings", "run51：警告：周期"})
    EXPECT_NE(result.out.find(word), std::string::npos) << word;
}

}  // namespace
