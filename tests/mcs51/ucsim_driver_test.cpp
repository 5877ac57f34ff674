// The s51 driver against s51 itself: what it writes must be what it reads
// back, a step must be one instruction, and batches must answer in order.
#include "tests/mcs51/ucsim.h"

#include "tests/mcs51/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace mcs51test {
namespace {

using Variant = Ucsim::Variant;

constexpr std::uint8_t kAcc = 0xe0, kPsw = 0xd0, kSp = 0x81, kIe = 0xa8, kTcon = 0x88, kP1 = 0x90;

class UcsimTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    if (!Ucsim::Available()) GTEST_SKIP() << "s51 is not installed";
  }
  std::size_t IramSize() const { return GetParam() == Variant::k8051 ? 128 : 256; }
};

std::string VariantName(const ::testing::TestParamInfo<Variant>& info) {
  return info.param == Variant::k8051 ? "i8051" : "i8052";
}

TEST_P(UcsimTest, StartsClearedAndReset) {
  Ucsim sim(GetParam());
  const Snapshot state = sim.Read();
  EXPECT_EQ(state.pc, 0);
  EXPECT_EQ(state.cycles, 0u);
  for (std::size_t address = 0; address < 256; ++address) EXPECT_EQ(state.iram[address], 0) << address;
  for (unsigned address = 0x80; address <= 0xff; ++address) {
    const bool port = address == 0x80 || address == 0x90 || address == 0xa0 || address == 0xb0;
    const std::uint8_t expected = port ? 0xff : address == kSp ? 0x07 : 0x00;
    EXPECT_EQ(state.Sfr(static_cast<std::uint8_t>(address)), expected) << std::hex << address;
  }
  EXPECT_EQ(state.port_latch, (std::array<std::uint8_t, 4>{0xff, 0xff, 0xff, 0xff}));
  EXPECT_EQ(sim.Xram(0x1234), 0);
}

// Every byte value, and the spots where the console's string syntax could
// bite: quotes, backslashes, digits after an escaped byte, separators.
TEST_P(UcsimTest, MemoriesTakeAndGiveBackAnyBytes) {
  Ucsim sim(GetParam());
  std::vector<std::uint8_t> iram(IramSize());
  for (std::size_t i = 0; i < iram.size(); ++i) iram[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::vector<std::uint8_t> tricky = {'"', '\\', ';', '#', '0', 'x', '4', 'S', '1', 0x00, 0x01, '7', 0x7f, 0xff};
  std::copy(tricky.begin(), tricky.end(), iram.begin() + 0x30);
  sim.SetIram(0, iram);

  std::mt19937 random(51);
  std::vector<std::uint8_t> xram(0x10000);
  for (std::uint8_t& byte : xram) byte = static_cast<std::uint8_t>(random());
  sim.SetXram(0, xram);
  const std::vector<std::uint8_t> xram_tail = {'"', '\\', '0', 0x00, '7', 'x'};
  sim.SetXram(0xfffa, xram_tail);
  std::copy(xram_tail.begin(), xram_tail.end(), xram.begin() + 0xfffa);

  const Snapshot state = sim.Read();
  EXPECT_TRUE(std::equal(iram.begin(), iram.end(), state.iram.begin()));
  EXPECT_EQ(sim.Xram(0, 0x10000), xram);
  EXPECT_EQ(sim.Xram(0xffff), 'x');
}

TEST_P(UcsimTest, StepIsOneInstructionWithItsCycles) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> code;
    std::uint16_t next_pc;
    std::uint64_t cycles;
    std::uint8_t acc;
  };
  const std::vector<Row> rows = {
      {"NOP", {0x00}, 0x101, 1, 0x12},
      {"INC A", {0x04}, 0x101, 1, 0x13},
      {"MOV A,#data", {0x74, 0x5a}, 0x102, 1, 0x5a},
      {"MOV direct,#data", {0x75, 0x30, 0x01}, 0x103, 2, 0x12},
      {"MUL AB", {0xa4}, 0x101, 4, 0x24},
      {"LJMP", {0x02, 0x23, 0x45}, 0x2345, 2, 0x12},
      {"SJMP back", {0x80, 0xfe}, 0x100, 2, 0x12},
      {"reserved A5", {0xa5}, 0x101, 1, 0x12},
  };
  Ucsim sim(GetParam());
  for (const Row& row : rows) {
    sim.SetCode(0x100, row.code);
    sim.SetPc(0x100);
    sim.SetSfr(kAcc, 0x12);
    sim.SetSfr(0xf0, 0x02);  // B
    sim.SetSfr(kPsw, 0x00);
    sim.QueueRead();
    sim.Step();
    sim.QueueRead();
  }
  const std::vector<Snapshot> states = sim.Flush();
  ASSERT_EQ(states.size(), 2 * rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Snapshot& start = states[2 * i];
    const Snapshot& end = states[2 * i + 1];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(start.pc, 0x100);
    EXPECT_EQ(end.pc, rows[i].next_pc);
    EXPECT_EQ(end.cycles - start.cycles, rows[i].cycles);
    EXPECT_EQ(end.Sfr(kAcc), rows[i].acc);
  }
}

// s51 wraps a jump past 0xFFFF, except one that lands exactly on 0x10000:
// its PC stays there, and the driver reads it as the chip's 16-bit PC.
TEST_P(UcsimTest, JumpsPastTheTopOfCodeReadModulo64K) {
  struct Row {
    const char* name;
    std::uint8_t offset;  // of SJMP at 0xFFF0
    std::uint16_t pc;
  };
  const std::vector<Row> rows = {{"onto 0x10000", 0x0e, 0x0000}, {"past it", 0x20, 0x0012}};
  Ucsim sim(GetParam());
  for (const Row& row : rows) {
    sim.SetCode(0xfff0, std::vector<std::uint8_t>{0x80, row.offset});
    sim.SetPc(0xfff0);
    sim.Step();
    sim.QueueRead();
  }
  const std::vector<Snapshot> states = sim.Flush();
  ASSERT_EQ(states.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(states[i].pc, rows[i].pc) << rows[i].name;
}

// The interrupt call belongs to the step of the instruction after which it
// is taken; the handler's first instruction is the next step.
TEST_P(UcsimTest, InterruptCallEndsTheStep) {
  Ucsim sim(GetParam());
  const std::vector<std::uint8_t> handler = {0x75, 0x30, 0x55, 0x32};  // MOV 30h,#55h; RETI
  sim.SetCode(0x000b, handler);
  sim.SetCode(0x0100, std::vector<std::uint8_t>{0x00, 0x00});
  sim.SetPc(0x100);
  sim.SetSfr(kIe, 0x82);
  sim.SetSfr(kTcon, 0x20);  // TF0 pending
  sim.Step();
  sim.QueueRead();
  sim.Step();
  sim.QueueRead();
  const std::vector<Snapshot> states = sim.Flush();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].pc, 0x000b);
  EXPECT_EQ(states[0].cycles, 2u);  // the NOP and the call
  EXPECT_EQ(states[0].Sfr(kSp), 0x09);
  EXPECT_EQ(states[0].iram[0x08], 0x01);  // return address 0x0101
  EXPECT_EQ(states[0].iram[0x09], 0x01);
  EXPECT_EQ(states[0].Sfr(kTcon), 0x00);
  EXPECT_EQ(states[0].iram[0x30], 0x00);
  EXPECT_EQ(states[1].pc, 0x000e);
  EXPECT_EQ(states[1].iram[0x30], 0x55);
}

TEST_P(UcsimTest, ResetRestoresSfrsAndCountButKeepsRam) {
  Ucsim sim(GetParam());
  sim.SetCode(0, std::vector<std::uint8_t>{0x00, 0x00});
  sim.Step();
  sim.SetIram(0x20, std::vector<std::uint8_t>{0xaa});
  sim.SetSfr(kAcc, 0x77);
  sim.SetSfr(kSp, 0x60);
  sim.SetPc(0x1234);
  sim.Reset();
  const Snapshot state = sim.Read();
  EXPECT_EQ(state.pc, 0);
  EXPECT_EQ(state.cycles, 0u);
  EXPECT_EQ(state.Sfr(kAcc), 0);
  EXPECT_EQ(state.Sfr(kSp), 0x07);
  EXPECT_EQ(state.iram[0x20], 0xaa);
}

// Pins show the latch ANDed with the outside level; a read-modify-write
// instruction works on the latch.
TEST_P(UcsimTest, PortPinsAndLatchesAreTold) {
  Ucsim sim(GetParam());
  const std::vector<std::uint8_t> code = {
      0xe5, 0x90,        // MOV A,P1
      0x53, 0x90, 0xf3,  // ANL P1,#0F3h
  };
  sim.SetCode(0, code);
  sim.SetPortPins(1, 0x0f);
  sim.Step();
  sim.Step();
  const Snapshot state = sim.Read();
  EXPECT_EQ(state.Sfr(kAcc), 0x0f);
  EXPECT_EQ(state.port_latch[1], 0xf3);
  EXPECT_EQ(state.Sfr(kP1), 0x03);
  EXPECT_EQ(state.port_latch[2], 0xff);
}

// s51 itself hangs on some of the bad files and skips others in silence.
TEST_P(UcsimTest, LoadsHexFilesAndRefusesBadOnes) {
  struct Row {
    const char* name;
    const char* text;
  };
  const Row bad[] = {
      {"empty", ""},
      {"blank line", "\n"},
      {"no final newline", ":03000000020100FA\n:00000001FF"},
      {"truncated record", ":0300000002010\n:00000001FF\n"},
      {"wrong checksum", ":03000000020100FB\n:00000001FF\n"},
      {"no end record", ":03000000020100FA\n"},
      {"text after the end", ":00000001FF\nGARBAGE\n"},
      {"not hexadecimal", ":0300000002010GFA\n:00000001FF\n"},
  };
  Ucsim sim(GetParam());
  const ScratchFolder folder;
  const std::string good = folder.File("good.hex");
  // LJMP 0100h, and at 0100h INC A
  std::ofstream(good) << ":03000000020100FA\r\n:02010000047485\r\n:00000001FF\r\n";
  sim.LoadHex(good);
  sim.Step();
  sim.Step();
  EXPECT_EQ(sim.Read().pc, 0x101);
  for (const Row& row : bad) {
    const std::string path = folder.File("bad.hex");
    std::ofstream(path) << row.text;
    EXPECT_THROW(sim.LoadHex(path), std::runtime_error) << row.name;
  }
  EXPECT_THROW(sim.LoadHex(folder.File("missing.hex")), std::runtime_error);
  EXPECT_THROW(sim.LoadHex("a\"b.hex"), std::invalid_argument);
  EXPECT_EQ(sim.Read().pc, 0x101);  // still in step with s51
}

TEST_P(UcsimTest, RefusesAddressesOutsideTheMemories) {
  Ucsim sim(GetParam());
  const std::vector<std::uint8_t> two(2);
  EXPECT_THROW(sim.SetIram(static_cast<std::uint8_t>(IramSize() - 1), two), std::invalid_argument);
  EXPECT_THROW(sim.SetXram(0xffff, two), std::invalid_argument);
  EXPECT_THROW(sim.SetCode(0xffff, two), std::invalid_argument);
  EXPECT_THROW(sim.SetSfr(0x7f, 0), std::invalid_argument);
  EXPECT_THROW(sim.SetPortPins(4, 0), std::invalid_argument);
  EXPECT_THROW(sim.Xram(0xffff, 2), std::invalid_argument);
  EXPECT_THROW(sim.Command("pc\nreset"), std::invalid_argument);
}

TEST_P(UcsimTest, RawCommandsAnswerWithoutTheEcho) {
  Ucsim sim(GetParam());
  EXPECT_EQ(sim.Command("expr 6*7"), "42\n");
  EXPECT_EQ(sim.Command("expr 1;expr 2"), "1\n2\n");
  EXPECT_NE(sim.Command("step").find("Stop at 0x000001"), std::string::npos);
  EXPECT_NE(sim.Command("no_such_command").find("rror"), std::string::npos);
  EXPECT_EQ(sim.Read().pc, 1);
}

TEST_P(UcsimTest, RunReportsSimulatedAndHostTime) {
  Ucsim sim(GetParam());
  const std::vector<std::uint8_t> code = {
      0x7f, 0x00,  // MOV R7,#0
      0xdf, 0xfe,  // DJNZ R7,$
      0x00,        // NOP
  };
  sim.SetCode(0, code);
  const RunReport report = sim.Run(0x0004);
  EXPECT_EQ(report.pc, 0x0004);
  EXPECT_EQ(report.ticks, 12u * (1 + 2 * 256));
  EXPECT_GT(report.simulated_seconds, 0);
  EXPECT_GT(report.rate, 0);
  EXPECT_EQ(sim.Read().cycles, 1u + 2 * 256);
}

INSTANTIATE_TEST_SUITE_P(Variants, UcsimTest, ::testing::Values(Variant::k8051, Variant::k8052), VariantName);

// The 8051 has no upper internal RAM: the snapshot leaves it at zero.
TEST(UcsimI8051, UpperRamIsAbsent) {
  if (!Ucsim::Available()) GTEST_SKIP() << "s51 is not installed";
  Ucsim sim(Variant::k8051);
  sim.SetCode(0, std::vector<std::uint8_t>{0x78, 0x90, 0x76, 0x5a});  // MOV R0,#90h; MOV @R0,#5Ah
  sim.Step();
  sim.Step();
  const Snapshot state = sim.Read();
  for (std::size_t address = 0x80; address < 256; ++address) EXPECT_EQ(state.iram[address], 0) << address;
}

TEST(UcsimProcess, LeavesNoProcessBehind) {
  if (!Ucsim::Available()) GTEST_SKIP() << "s51 is not installed";
  {
    Ucsim first(Variant::k8052);
    Ucsim second(Variant::k8051);
    first.Read();
  }
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(UcsimProcess, MissingSimulatorIsAnError) {
  const char* saved = std::getenv("PATH");
  const std::string path = saved ? saved : "";
  // A folder nothing else writes to holds no s51 of anyone's.
  const ScratchFolder empty;
  setenv("PATH", empty.path().c_str(), 1);
  EXPECT_FALSE(Ucsim::Available());
  EXPECT_THROW(Ucsim sim(Variant::k8052), std::runtime_error);
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace mcs51test
