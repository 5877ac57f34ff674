// The processor held to the datasheet where a learner's program would see a
// fault: flags, ports as latches and pins, the serial line's bit times, the
// interrupt rules, the reserved opcode. Instruction-by-instruction agreement
// with the reference simulator is in ucsim_compare_test.cpp.
#include <gtest/gtest.h>

#include <ostream>

#include <initializer_list>
#include <string>
#include <vector>

#include "mcs51/cpu.h"
#include "mcs51/disasm.h"
#include "mcs51/serial_terminal.h"
#include "radixcore/gbk.h"

namespace mcs51 {
namespace {

void Load(Cpu& cpu, std::initializer_list<std::uint8_t> bytes, std::uint16_t at = 0) {
  const std::vector<std::uint8_t> code(bytes);
  cpu.LoadCode(code, at);
}

// ---- Arithmetic and its flags.

struct FlagCase {
  const char* name;
  std::uint8_t opcode;  // one of the A,#data forms, or DA/MUL/DIV
  std::uint8_t a, operand;
  bool carry_in;
  std::uint8_t expect_a;
  std::uint8_t expect_flags;  // CY, AC and OV as PSW bits
};

// Rows print as their names, in test listings too.
void PrintTo(const FlagCase& row, std::ostream* out) { *out << row.name; }

class Flags : public testing::TestWithParam<FlagCase> {};

TEST_P(Flags, ResultAndFlags) {
  const FlagCase& c = GetParam();
  Cpu cpu;
  if (c.opcode == 0xD4) {  // DA A: the operand is AC
    Load(cpu, {0xD4});
    cpu.set_sfr(sfr::kPsw, static_cast<std::uint8_t>((c.carry_in ? kCy : 0) | (c.operand ? kAc : 0)));
  } else if (c.opcode == 0xA4 || c.opcode == 0x84) {  // MUL AB, DIV AB
    Load(cpu, {c.opcode});
    cpu.set_sfr(sfr::kB, c.operand);
    cpu.set_sfr(sfr::kPsw, c.carry_in ? kCy : 0);
  } else {
    Load(cpu, {c.opcode, c.operand});
    cpu.set_sfr(sfr::kPsw, c.carry_in ? kCy : 0);
  }
  cpu.set_sfr(sfr::kAcc, c.a);
  cpu.Step();
  EXPECT_EQ(cpu.acc(), c.expect_a);
  EXPECT_EQ(cpu.psw() & (kCy | kAc | kOv), c.expect_flags);
  EXPECT_EQ((cpu.psw() & kParity) != 0, (__builtin_popcount(cpu.acc()) & 1) != 0) << "parity follows ACC";
}

INSTANTIATE_TEST_SUITE_P(Datasheet, Flags, testing::Values(
    FlagCase{"AddSignedOverflow", 0x24, 0x7F, 0x01, false, 0x80, kAc | kOv},
    FlagCase{"AddCarryOut", 0x24, 0xFF, 0x01, false, 0x00, kCy | kAc},
    FlagCase{"AddNegativeOverflow", 0x24, 0x80, 0x80, false, 0x00, kCy | kOv},
    FlagCase{"AddcUsesCarry", 0x34, 0x0E, 0x01, true, 0x10, kAc},
    FlagCase{"SubbBorrow", 0x94, 0x00, 0x01, false, 0xFF, kCy | kAc},
    FlagCase{"SubbSignedOverflow", 0x94, 0x80, 0x01, false, 0x7F, kAc | kOv},
    FlagCase{"SubbTakesCarry", 0x94, 0x10, 0x0F, true, 0x00, kAc},
    FlagCase{"DaAfter99Plus01", 0xD4, 0x9A, 0, false, 0x00, kCy},
    FlagCase{"DaLowNibbleFromAc", 0xD4, 0x12, 1, false, 0x18, kAc},
    FlagCase{"DaKeepsCarryIn", 0xD4, 0x12, 0, true, 0x72, kCy},
    FlagCase{"MulOverflowsIntoB", 0xA4, 0x80, 0x02, true, 0x00, kOv},
    FlagCase{"MulFitsInA", 0xA4, 0x10, 0x0F, true, 0xF0, 0},
    FlagCase{"DivByZeroSetsOv", 0x84, 0x37, 0x00, true, 0x37, kOv},
    FlagCase{"DivClearsCarry", 0x84, 0xFB, 0x12, true, 0x0D, 0}),
    [](const testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST(Cpu, DivideLeavesTheRemainderInB) {
  Cpu cpu;
  Load(cpu, {0x84});
  cpu.set_sfr(sfr::kAcc, 251);
  cpu.set_sfr(sfr::kB, 18);
  EXPECT_EQ(cpu.Step(), 4);
  EXPECT_EQ(cpu.acc(), 13);
  EXPECT_EQ(cpu.b(), 17);
}

// ---- Memory.

TEST(Cpu, ErasedCodeRunsAsMovR7AForeverWithoutStopping) {
  Cpu cpu;
  EXPECT_EQ(cpu.code(0x1234), 0xFF);
  EXPECT_EQ(cpu.Run(200000), 200000u);
  EXPECT_EQ(cpu.halt(), Halt::kNone);
  EXPECT_EQ(cpu.pc(), 200000 % 65536) << "one byte a cycle, wrapping at 64 KB";
}

TEST(Cpu, StackRunsIntoUpperRamOnlyOnThe8052) {
  for (const Variant variant : {Variant::k8051, Variant::k8052}) {
    Cpu cpu(variant);
    // MOV SP,#0x7F ; MOV A,#0x5A ; PUSH ACC ; MOV R0,#0x80 ; MOV A,@R0
    Load(cpu, {0x75, 0x81, 0x7F, 0x74, 0x5A, 0xC0, 0xE0, 0x78, 0x80, 0xE4, 0xE6});
    for (int i = 0; i < 6; ++i) cpu.Step();
    EXPECT_EQ(cpu.sp(), 0x80);
    EXPECT_EQ(cpu.acc(), variant == Variant::k8052 ? 0x5A : 0xFF) << (variant == Variant::k8052 ? "8052" : "8051");
  }
}

TEST(Cpu, PushSpStoresTheIncrementedPointer) {
  Cpu cpu;
  Load(cpu, {0xC0, 0x81});  // PUSH SP
  cpu.set_sfr(sfr::kSp, 0x68);
  cpu.Step();
  EXPECT_EQ(cpu.sp(), 0x69);
  EXPECT_EQ(cpu.iram(0x69), 0x69) << "SP is incremented before the operand is read";
}

// ---- Ports.

class PortLog : public PortListener {
 public:
  void OnPortLatch(std::uint64_t cycle, int port, std::uint8_t latch) override {
    writes.push_back({cycle, port, latch});
  }
  void OnTxd(std::uint64_t cycle, bool level) override { txd.push_back({cycle, level}); }
  struct Write {
    std::uint64_t cycle;
    int port;
    std::uint8_t latch;
  };
  std::vector<Write> writes;
  std::vector<std::pair<std::uint64_t, bool>> txd;
};

TEST(Ports, ReadModifyWriteReadsTheLatchAndOtherReadsThePins) {
  Cpu cpu;
  PortLog log;
  cpu.set_listener(&log);
  // MOV A,P1 ; ANL P1,#0xFF ; CPL P1.1 ; MOV A,P1 ; INC P1
  Load(cpu, {0xE5, 0x90, 0x53, 0x90, 0xFF, 0xB2, 0x91, 0xE5, 0x90, 0x05, 0x90});
  cpu.SetPinPulledLow(1, 0, true);  // a key holds P1.0 low
  cpu.Step();
  EXPECT_EQ(cpu.acc(), 0xFE) << "MOV reads the pins";
  cpu.Step();
  EXPECT_EQ(cpu.PortLatch(1), 0xFF) << "ANL reads the latch, so the held pin is not written back";
  EXPECT_TRUE(log.writes.empty()) << "a write that leaves the latch as it was is not reported";
  cpu.Step();
  EXPECT_EQ(cpu.PortLatch(1), 0xFD);
  cpu.Step();
  EXPECT_EQ(cpu.acc(), 0xFC);
  cpu.Step();
  EXPECT_EQ(cpu.PortLatch(1), 0xFE) << "INC counts from the latch";
  ASSERT_EQ(log.writes.size(), 2u);
  // A write lands at the end of its instruction's first machine cycle.
  EXPECT_EQ(log.writes[0].cycle, 4u);
  EXPECT_EQ(log.writes[0].latch, 0xFD);
  EXPECT_EQ(log.writes[1].cycle, 6u);
  cpu.SetPinPulledLow(1, 0, false);
  EXPECT_EQ(cpu.PortPins(1), 0xFE) << "the latch's own 0 still holds the pin low";
}

// ---- Interrupts.

TEST(Interrupts, AKeyOnInt0EdgeCallsVector3AndRetiReturns) {
  Cpu cpu;
  // 0000: LJMP 0x0030 ; 0030: SETB IT0 ; MOV IE,#0x81 ; loop: SJMP loop
  Load(cpu, {0x02, 0x00, 0x30});
  Load(cpu, {0xD2, 0x88, 0x75, 0xA8, 0x81, 0x80, 0xFE}, 0x0030);
  // 0003: INC R7 ; RETI
  Load(cpu, {0x0F, 0x32}, 0x0003);
  cpu.Run(20);
  EXPECT_EQ(cpu.r(7), 0);
  cpu.SetPinPulledLow(3, 2, true);
  cpu.Run(20);
  EXPECT_EQ(cpu.r(7), 1) << "one falling edge, one call";
  EXPECT_EQ(cpu.pc(), 0x0035);
  EXPECT_EQ(cpu.sfr(sfr::kTcon) & kIe0, 0) << "an edge request is cleared by the call";
  cpu.SetPinPulledLow(3, 2, false);
  cpu.SetPinPulledLow(3, 2, true);
  cpu.Run(20);
  EXPECT_EQ(cpu.r(7), 2);
}

TEST(Interrupts, LevelTriggeredInt1RepeatsWhileHeldWithOneInstructionBetween) {
  Cpu cpu;
  // 0000: MOV IE,#0x84 ; loop: INC R6 ; SJMP loop
  Load(cpu, {0x75, 0xA8, 0x84, 0x0E, 0x80, 0xFD});
  Load(cpu, {0x0F, 0x32}, 0x0013);  // INC R7 ; RETI
  cpu.SetPinPulledLow(3, 3, true);
  cpu.Step();  // MOV IE: no call right after a write to IE
  EXPECT_FALSE(cpu.stepped_into_interrupt());
  cpu.Step();
  EXPECT_FALSE(cpu.stepped_into_interrupt()) << "the instruction after the write to IE runs first";
  EXPECT_EQ(cpu.r(6), 1);
  cpu.Step();
  EXPECT_TRUE(cpu.stepped_into_interrupt());
  EXPECT_EQ(cpu.pc(), 0x0013);
  cpu.Step();  // INC R7
  cpu.Step();  // RETI
  EXPECT_FALSE(cpu.stepped_into_interrupt());
  cpu.Step();
  EXPECT_FALSE(cpu.stepped_into_interrupt()) << "one instruction after RETI before the next call";
  cpu.Step();
  EXPECT_TRUE(cpu.stepped_into_interrupt()) << "the held level asks again";
}

// Timer 0 and timer 1 in mode 2, with IP as given: timer 0's handler
// records its entry in R0 and starts timer 1, then spins; timer 1's handler
// counts in R1 and returns.
void LoadTwoTimers(Cpu& cpu, std::uint8_t ip) {
  // 0000: LJMP 0x0030
  // 0030: MOV TMOD,#0x22 ; MOV TH0,#0xF0 ; MOV TL0,#0xF0 ; MOV TH1,#0x00 ; MOV TL1,#0x00
  //       MOV IP,#ip ; MOV IE,#0x8A ; SETB TR0 ; loop: SJMP loop
  Load(cpu, {0x02, 0x00, 0x30});
  Load(cpu, {0x75, 0x89, 0x22, 0x75, 0x8C, 0xF0, 0x75, 0x8A, 0xF0, 0x75, 0x8D, 0x00, 0x75, 0x8B, 0x00,
             0x75, 0xB8, ip, 0x75, 0xA8, 0x8A, 0xD2, 0x8C, 0x80, 0xFE}, 0x0030);
  // 000B (timer 0): MOV R0,#1 ; SETB TR1 ; spin: SJMP spin
  Load(cpu, {0x78, 0x01, 0xD2, 0x8E, 0x80, 0xFE}, 0x000B);
  // 001B (timer 1): INC R1 ; RETI
  Load(cpu, {0x09, 0x32}, 0x001B);
}

TEST(Interrupts, HighPriorityInterruptsALowPriorityHandlerButNotTheReverse) {
  Cpu cpu;
  LoadTwoTimers(cpu, 0x08);  // timer 1 high
  cpu.Run(2000);
  EXPECT_EQ(cpu.r(0), 1) << "timer 0's handler ran";
  EXPECT_GE(cpu.r(1), 5) << "timer 1 interrupts it again and again at high priority";

  Cpu other;
  LoadTwoTimers(other, 0x02);  // timer 0 high
  other.Run(2000);
  EXPECT_EQ(other.r(0), 1);
  EXPECT_EQ(other.r(1), 0) << "timer 1 at low priority never gets into timer 0's high-priority handler";
}

TEST(Power, IdleWaitsForAnInterruptAndPowerDownForAReset) {
  Cpu cpu;
  // 0000: LJMP 0x0030
  // 0030: MOV TMOD,#0x02 ; MOV TH0,#0x00 ; MOV IE,#0x82 ; SETB TR0 ; loop: ORL PCON,#1 ; INC R5 ; SJMP loop
  Load(cpu, {0x02, 0x00, 0x30});
  Load(cpu, {0x75, 0x89, 0x02, 0x75, 0x8C, 0x00, 0x75, 0xA8, 0x82, 0xD2, 0x8C, 0x43, 0x87, 0x01, 0x0D, 0x80, 0xFA}, 0x0030);
  Load(cpu, {0x32}, 0x000B);  // RETI
  cpu.Run(100);
  EXPECT_TRUE(cpu.idle());
  EXPECT_EQ(cpu.r(5), 0);
  cpu.Run(1024);
  EXPECT_EQ(cpu.r(5), 4) << "each overflow of timer 0 (every 256 cycles) wakes it once";

  Cpu off;
  Load(off, {0x75, 0x87, 0x02, 0x0D});  // MOV PCON,#2 ; INC R5
  EXPECT_EQ(off.Run(1000), 1000u) << "time passes in power-down";
  EXPECT_TRUE(off.powered_down());
  EXPECT_EQ(off.r(5), 0);
  off.Reset();
  EXPECT_FALSE(off.powered_down());
}

// ---- The reserved opcode.

TEST(Cpu, ReservedOpcodeStopsWithItsAddress) {
  Cpu cpu;
  Load(cpu, {0x00, 0x00, 0xA5, 0x00});
  EXPECT_EQ(cpu.Run(1000), 2u);
  EXPECT_EQ(cpu.halt(), Halt::kReservedOpcode);
  EXPECT_EQ(cpu.pc(), 0x0002);
  EXPECT_EQ(cpu.Step(), 0) << "a halted processor does nothing more";
  EXPECT_EQ(cpu.Run(100), 0u);
  const std::string message = Utf8FromGbk(cpu.HaltMessage());
  EXPECT_NE(message.find("0x0002"), std::string::npos) << message;
  EXPECT_NE(message.find("0xA5"), std::string::npos) << message;
  cpu.Reset();
  EXPECT_EQ(cpu.halt(), Halt::kNone);
  EXPECT_TRUE(cpu.HaltMessage().empty());
}

// ---- The serial port and the terminal.

// TMOD=0x20, TH1=TL1=0xFD, SCON=0x50, TR1; then "Hello" from a table by
// polling TI; then SJMP $.
void LoadHello(Cpu& cpu) {
  Load(cpu, {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0x75, 0x8B, 0xFD, 0x75, 0x98, 0x50, 0xD2, 0x8E,
             0x90, 0x00, 0x30,         // 000E MOV DPTR,#0x0030
             0xE4,                     // 0011 loop: CLR A
             0x93,                     // 0012 MOVC A,@A+DPTR
             0x60, 0x0A,               // 0013 JZ done (0x001F)
             0xF5, 0x99,               // 0015 MOV SBUF,A
             0x30, 0x99, 0xFD,         // 0017 JNB TI,$
             0xC2, 0x99,               // 001A CLR TI
             0xA3,                     // 001C INC DPTR
             0x80, 0xF2,               // 001D SJMP loop
             0x80, 0xFE});             // 001F done: SJMP $
  Load(cpu, {'H', 'e', 'l', 'l', 'o', 0}, 0x0030);
}

struct Line : PortListener {
  Line(double crystal, double baud) : terminal(crystal, baud) {}
  void OnPortLatch(std::uint64_t, int, std::uint8_t) override {}
  void OnTxd(std::uint64_t cycle, bool level) override {
    terminal.Edge(cycle, level);
    edges.push_back(cycle);
  }
  SerialTerminal terminal;
  std::vector<std::uint64_t> edges;
};

TEST(Serial, HelloAt9600WithTh1FdAndGarbageAt12MHz) {
  {
    Cpu cpu;
    LoadHello(cpu);
    Line line(11059200, 9600);
    cpu.set_listener(&line);
    cpu.Run(11059200 / 12 / 10);  // 0.1 s
    line.terminal.Advance(cpu.cycles());
    EXPECT_EQ(line.terminal.TakeBytes(), "Hello");
    EXPECT_EQ(line.terminal.framing_errors(), 0u);
    // Every edge on a bit boundary: 32 overflows of 3 cycles a bit.
    for (std::size_t i = 1; i < line.edges.size(); ++i) EXPECT_EQ((line.edges[i] - line.edges[0]) % 96, 0u) << i;
  }
  {
    Cpu cpu;
    LoadHello(cpu);
    Line line(12000000, 9600);  // the program's 10417 baud heard at 9600
    cpu.set_listener(&line);
    cpu.Run(12000000 / 12 / 10);
    line.terminal.Advance(cpu.cycles());
    const std::string heard = line.terminal.TakeBytes();
    EXPECT_FALSE(heard.empty());
    EXPECT_NE(heard, "Hello");
  }
}

TEST(Serial, BytesOnRxdArriveAtTheProgramsOwnBaudRate) {
  Cpu cpu;
  // Timer 1 at 9600 baud with SMOD (TH1=0xFA), receive on; echo each byte + 1 to P1 and R-registers.
  Load(cpu, {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFA, 0x75, 0x8B, 0xFA, 0x75, 0x87, 0x80, 0x75, 0x98, 0x50, 0xD2, 0x8E,
             0x78, 0x40,               // 0011 MOV R0,#0x40
             0x30, 0x98, 0xFD,         // 0013 wait: JNB RI,$
             0xC2, 0x98,               // 0016 CLR RI
             0xE5, 0x99,               // 0018 MOV A,SBUF
             0xF6,                     // 001A MOV @R0,A
             0x08,                     // 001B INC R0
             0x80, 0xF5});             // 001C SJMP wait
  const std::string sent = "OK\r\n\xff";
  cpu.SendToRxd({reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size()});
  cpu.Run(11059200 / 12 / 50);  // 20 ms: five bytes at 9600 take 5.2 ms
  EXPECT_EQ(cpu.rxd_pending(), 0u);
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(cpu.iram(static_cast<std::uint8_t>(0x40 + i)), static_cast<std::uint8_t>(sent[i])) << i;
}

TEST(Terminal, DecodesAFrameAndIgnoresAGlitch) {
  SerialTerminal terminal(12e6, 1e6);  // a bit is one machine cycle
  terminal.Edge(100, false);
  terminal.Edge(100, true);  // a glitch that is over before the middle of the start bit
  terminal.Advance(200);
  EXPECT_EQ(terminal.TakeBytes(), "");
  // 'A' = 0x41: start 0, bits 1 0 0 0 0 0 1 0, stop 1
  terminal.Edge(300, false);
  terminal.Edge(301, true);
  terminal.Edge(302, false);
  terminal.Edge(307, true);
  terminal.Edge(308, false);
  terminal.Edge(309, true);
  terminal.Advance(320);
  EXPECT_EQ(terminal.TakeBytes(), "A");
  EXPECT_EQ(terminal.framing_errors(), 0u);
}

// ---- The disassembler.

struct Listing {
  const char* name;
  std::uint8_t bytes[3];
  std::uint16_t address;
  const char* text;
  int length;
};

// Rows print as their names, in test listings too.
void PrintTo(const Listing& row, std::ostream* out) { *out << row.name; }

class Disassembler : public testing::TestWithParam<Listing> {};

TEST_P(Disassembler, Mnemonic) {
  const Listing& c = GetParam();
  const Disassembly d = Disassemble(c.bytes, c.address);
  EXPECT_EQ(d.text, c.text);
  EXPECT_EQ(d.bytes, c.length);
}

INSTANTIATE_TEST_SUITE_P(Usual, Disassembler, testing::Values(
    Listing{"Immediate", {0x74, 0x3F, 0}, 0x0100, "MOV A,#0x3F", 2},
    Listing{"ShortJumpBack", {0x80, 0xFE, 0}, 0x0105, "SJMP 0x0105", 2},
    Listing{"ShortJumpForward", {0x80, 0x03, 0}, 0x0100, "SJMP 0x0105", 2},
    Listing{"MoveDirectToDirectSourceFirst", {0x85, 0x30, 0x90}, 0, "MOV P1,0x30", 3},
    Listing{"NamedBit", {0xD2, 0x8C, 0}, 0, "SETB TR0", 2},
    Listing{"PortBit", {0xC2, 0x97, 0}, 0, "CLR P1.7", 2},
    Listing{"RamBit", {0x20, 0x0B, 0xFD}, 0x0010, "JB 0x21.3,0x0010", 3},
    Listing{"AbsoluteJumpInPage", {0xE1, 0x23, 0}, 0x07FE, "AJMP 0x0F23", 2},
    Listing{"LongCall", {0x12, 0x12, 0x34}, 0, "LCALL 0x1234", 3},
    Listing{"CompareIndirect", {0xB7, 0x0A, 0x00}, 0x0200, "CJNE @R1,#0x0A,0x0203", 3},
    Listing{"DecrementRegister", {0xDD, 0xFE, 0}, 0x0040, "DJNZ R5,0x0040", 2},
    Listing{"Reserved", {0xA5, 0, 0}, 0, "DB 0xA5", 1}),
    [](const testing::TestParamInfo<Listing>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mcs51
