// The processor held to the reference simulator s51, instruction by
// instruction: every opcode from many random states, and whole programs
// built by SDCC. Where the two disagree and the datasheet says which is
// right, the processor follows the datasheet; each such place is named in
// `Difference` below with its reason, and only those are left out of a
// comparison.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mcs51/cpu.h"
#include "mcs51/disasm.h"
#include "mcs51/hex.h"
#include "mcs51/opcodes.h"
#include "tests/mcs51/ucsim.h"

namespace mcs51 {
namespace {

using mcs51test::Snapshot;
using mcs51test::Ucsim;

// The places where s51 and the 8051's datasheet disagree. The processor
// follows the datasheet; the comparison leaves out just what each touches.
enum class Difference {
  // PSW.P always shows the parity of A on the chip; s51 keeps a parity bit
  // written to PSW until A is next written.
  kParityWrittenToPsw,
  // SBUF is two registers: a write goes to the transmitter, a read gives the
  // receiver's byte. s51 reads back the byte written.
  kSbufIsTwoRegisters,
  // With timer 0 in mode 3, TH0 owns TF1 and timer 1 cannot set it; s51
  // still sets TF1 when timer 1 overflows.
  kTimer1FlagInMode3,
  // The hardware's call to an interrupt vector is an LCALL of two machine
  // cycles; s51 spends one.
  kInterruptCallCycles,
  // Modes 1 and 3 send a bit every 16 (SMOD=1) or 32 (SMOD=0) timer 1
  // overflows, from the next roll-over of the free-running divide-by-16,
  // and set TI at the start of the stop bit; s51 counts the bits from the
  // write and sets TI after the stop bit, and as an 8052 it sends at 16
  // overflows a bit whatever SMOD. Mode 2 sends a bit every 64 oscillator
  // periods (32 with SMOD); s51 at twice that rate.
  kSerialBitTimes,
  // An interrupt that ends idle is served at once; s51 first runs the
  // instruction after the one that set IDL.
  kIdleWakeUp,
  // A level-triggered request follows its pin in every machine cycle, also
  // right after a write to TCON; s51 samples it once an instruction and
  // keeps it set after the pin goes high.
  kLevelRequestFollowsThePin,
  // T0, T1 and T2EX act on a falling edge of their pins; s51 counts T0 and
  // T1 on a rising one.
  kCountersCountFallingEdges,
  // The datasheet does not say in which machine cycle of a two-cycle
  // instruction its operand is read. The processor counts the timers'
  // first cycle, then reads and writes, then counts the rest; s51 runs a
  // conditional jump that reads an operand (JB, JNB, CJNE A,direct, DJNZ
  // direct) after both cycles, and DJNZ writes its operand back only then.
  kConditionalJumpReadsAfterBothCycles,
  // A write to IE or IP holds off interrupts for one more instruction,
  // whether it writes the byte or a bit; s51 holds only after a byte write
  // to IE.
  kHoldAfterIeOrIpBitWrite,
  // The PC and DPTR are 16 bits, and so is the sum MOVC and JMP @A+DPTR
  // form from them: past 0xFFFF it wraps to 0, as does a relative jump.
  // s51 reads code past 0xFFFF as 0, and leaves a jump that lands exactly
  // on 0x10000 there (the driver reads that PC as 0).
  kCodeAddressesWrapAt64K,
  // With C/T2 set, timer 2 counts falling edges on its T2 pin; s51 goes on
  // counting machine cycles.
  kTimer2CounterCountsEdges,
};

bool Parity(std::uint8_t value) { return (__builtin_popcount(value) & 1) != 0; }

Ucsim::Variant ReferenceVariant(Variant variant) {
  return variant == Variant::k8052 ? Ucsim::Variant::k8052 : Ucsim::Variant::k8051;
}

// The SFRs both keep, by address.
std::vector<std::uint8_t> ComparedSfrs(Variant variant) {
  std::vector<std::uint8_t> list = {sfr::kSp,  sfr::kDpl,  sfr::kDph,  sfr::kPcon, sfr::kTcon, sfr::kTmod,
                                    sfr::kTl0, sfr::kTl1,  sfr::kTh0,  sfr::kTh1,  sfr::kScon, sfr::kIe,
                                    sfr::kIp,  sfr::kPsw,  sfr::kAcc,  sfr::kB};
  if (variant == Variant::k8052) {
    for (const std::uint8_t address : {sfr::kT2con, sfr::kRcap2l, sfr::kRcap2h, sfr::kTl2, sfr::kTh2}) list.push_back(address);
  }
  return list;
}

// What differs between the processor and s51's snapshot, one line each;
// empty when they agree. `masked` names the SFR bits left out.
std::string Differences(const Cpu& cpu, const Snapshot& reference, const std::map<std::uint8_t, std::uint8_t>& masked,
                        std::uint64_t cycles_offset, std::uint8_t p3_pins_masked = 0) {
  std::ostringstream out;
  auto hex = [](unsigned value) {
    std::ostringstream text;
    text << std::hex << std::uppercase << value;
    return text.str();
  };
  if (cpu.pc() != reference.pc) out << "PC " << hex(cpu.pc()) << " s51 " << hex(reference.pc) << "\n";
  if (cpu.cycles() != reference.cycles + cycles_offset)
    out << "cycles " << cpu.cycles() << " s51 " << reference.cycles << " (+" << cycles_offset << ")\n";
  const int ram = cpu.is8052() ? 256 : 128;
  for (int address = 0; address < ram; ++address) {
    const auto a = static_cast<std::uint8_t>(address);
    if (cpu.iram(a) != reference.iram[a]) out << "iram " << hex(a) << " " << hex(cpu.iram(a)) << " s51 " << hex(reference.iram[a]) << "\n";
  }
  for (const std::uint8_t address : ComparedSfrs(cpu.variant())) {
    std::uint8_t mask = 0xFF;
    if (auto it = masked.find(address); it != masked.end()) mask = static_cast<std::uint8_t>(~it->second);
    const std::uint8_t ours = cpu.sfr(address), theirs = reference.Sfr(address);
    if ((ours & mask) != (theirs & mask)) out << "SFR " << hex(address) << " " << hex(ours) << " s51 " << hex(theirs) << "\n";
  }
  for (int port = 0; port < 4; ++port) {
    if (cpu.PortLatch(port) != reference.port_latch[port])
      out << "P" << port << " latch " << hex(cpu.PortLatch(port)) << " s51 " << hex(reference.port_latch[port]) << "\n";
    const auto pin_mask = static_cast<std::uint8_t>(port == 3 ? ~p3_pins_masked : 0xFF);
    if ((cpu.PortPins(port) & pin_mask) != (reference.sfr[0x10 * port] & pin_mask))
      out << "P" << port << " pins " << hex(cpu.PortPins(port)) << " s51 " << hex(reference.sfr[0x10 * port]) << "\n";
  }
  return out.str();
}

// Whether every line of a comparison names one of `names`.
bool OnlyLines(const std::string& differences, std::initializer_list<const char*> names) {
  std::istringstream lines(differences);
  for (std::string line; std::getline(lines, line);) {
    bool listed = false;
    for (const char* name : names) listed |= line.rfind(name, 0) == 0;
    if (!listed) return false;
  }
  return true;
}

// The registers the timers count in, those that set how they count, and the
// ports whose pins gate them (INT0, INT1) or they count (T0, T1, T2, T2EX).
bool IsTimerRegister(std::uint8_t address) {
  switch (address) {
    case sfr::kTcon: case sfr::kTmod: case sfr::kTl0: case sfr::kTl1: case sfr::kTh0: case sfr::kTh1:
    case sfr::kT2con: case sfr::kTl2: case sfr::kTh2: case sfr::kP1: case sfr::kP3:
      return true;
    default:
      return false;
  }
}

// ---- Every opcode from random states.

struct OpcodeRow {
  const char* name;
  Variant variant;
  int first_opcode;  // sixteen opcodes from here
  int states;        // random states per opcode
};

// Rows print as their names, in test listings too.
void PrintTo(const OpcodeRow& row, std::ostream* out) { *out << row.name; }

class SingleInstructions : public testing::TestWithParam<OpcodeRow> {};

// How many states per opcode: a few hundred in the test command, as many as
// MCS51_COMPARE_STATES says in the long run (scripts/compare-s51.sh).
int StatesPerOpcode(int fallback) {
  if (const char* text = std::getenv("MCS51_COMPARE_STATES")) return std::max(1, std::atoi(text));
  return fallback;
}

// The random states' seed: fixed in the test command, so that a failure
// comes back the same; the long run takes another from
// MCS51_COMPARE_SEED, to reach states the fixed one never does.
std::uint32_t CompareSeed() {
  if (const char* text = std::getenv("MCS51_COMPARE_SEED")) return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
  return 0x8051u;
}

TEST_P(SingleInstructions, AgreeWithTheReference) {
  if (!Ucsim::Available()) GTEST_SKIP() << "s51 (sdcc-ucsim) is not installed";
  const OpcodeRow& row = GetParam();
  const bool is8052 = row.variant == Variant::k8052;
  const int states = StatesPerOpcode(row.states);
  Ucsim reference(ReferenceVariant(row.variant));
  Cpu cpu(row.variant);
  std::mt19937 random(CompareSeed() + static_cast<unsigned>(row.first_opcode) + (is8052 ? 0x10000u : 0u));
  auto byte = [&] { return static_cast<std::uint8_t>(random()); };

  // The same code and external RAM in both, once: MOVC and MOVX read them.
  std::vector<std::uint8_t> code(65536), xram(65536);
  for (auto& b : code) b = byte();
  for (auto& b : xram) b = byte();
  reference.SetCode(0, code);
  reference.SetXram(0, xram);
  cpu.LoadCode(code);
  for (std::size_t i = 0; i < xram.size(); ++i) cpu.set_xram(static_cast<std::uint16_t>(i), xram[i]);

  // s51 reads its console on a slow tick: each opcode's states go to it in
  // one batch, and the processor then runs the same states one by one.
  struct Case {
    std::vector<std::uint8_t> ram;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sfrs;
    std::uint16_t pc;
    std::uint8_t instruction[3];
  };
  int compared = 0, read_late = 0;
  for (int opcode = row.first_opcode; opcode < row.first_opcode + 16; ++opcode) {
    if (opcode == kReservedOpcode) continue;  // s51 runs it as a NOP; the processor stops there (cpu_test.cpp)
    std::vector<Case> cases(static_cast<std::size_t>(states));
    for (Case& c : cases) {
      // Internal RAM. On the 8051 nothing may point above 0x7F: there is no
      // RAM there, and s51 keeps one scratch byte for all of it.
      c.ram.resize(is8052 ? 256 : 128);
      for (auto& b : c.ram) b = byte();
      if (!is8052) {
        for (int bank = 0; bank < 4; ++bank) {
          c.ram[bank * 8] &= 0x7F;
          c.ram[bank * 8 + 1] &= 0x7F;
        }
      }
      // SFRs: random, but no request pending and none enabled (interrupts
      // are the programs' part), timers counting machine cycles, the serial
      // port and the power bits at rest.
      const std::uint8_t a = byte();
      c.sfrs = {
          {sfr::kTmod, static_cast<std::uint8_t>(byte() & ~0x44)},
          {sfr::kTcon, static_cast<std::uint8_t>(byte() & ~(kTf1 | kTf0 | kIe1 | kIe0))},
          {sfr::kTl0, byte()}, {sfr::kTh0, byte()}, {sfr::kTl1, byte()}, {sfr::kTh1, byte()},
          {sfr::kAcc, a},
          {sfr::kPsw, static_cast<std::uint8_t>((byte() & ~kParity) | (Parity(a) ? kParity : 0))},
          {sfr::kB, byte()}, {sfr::kDpl, byte()}, {sfr::kDph, byte()}, {sfr::kIp, byte()},
          {sfr::kSp, static_cast<std::uint8_t>(is8052 ? byte() % 0xF0 : 0x07 + byte() % 0x68)},
          {sfr::kP0, byte()}, {sfr::kP2, byte()}, {sfr::kP3, byte()},
          // On the 8052, P1.0 and P1.1 are timer 2's T2 and T2EX: a falling
          // edge made by setting up the state would reach s51 during the step
          // and the processor before it.
          {sfr::kP1, static_cast<std::uint8_t>(byte() | (is8052 ? 0x03 : 0x00))},
      };
      if (is8052) {
        c.sfrs.push_back({sfr::kT2con, static_cast<std::uint8_t>(byte() & ~(kTf2 | kExf2 | kCt2))});
        for (const std::uint8_t address : {sfr::kRcap2l, sfr::kRcap2h, sfr::kTl2, sfr::kTh2}) c.sfrs.push_back({address, byte()});
      }
      // The instruction at a random place that leaves room for it.
      c.pc = static_cast<std::uint16_t>(random() % 0xFFF0);
      c.instruction[0] = static_cast<std::uint8_t>(opcode);
      c.instruction[1] = byte();
      c.instruction[2] = byte();
      reference.Reset();
      reference.SetIram(0, c.ram);
      for (const auto& [address, value] : c.sfrs) reference.SetSfr(address, value);
      reference.SetCode(c.pc, c.instruction);
      reference.SetPc(c.pc);
      reference.QueueRead();
      reference.Step();
      reference.QueueRead();
    }
    const std::vector<Snapshot> reads = reference.Flush();
    ASSERT_EQ(reads.size(), 2 * cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      auto before = [&](std::uint8_t address) -> unsigned {
        return std::find_if(c.sfrs.begin(), c.sfrs.end(), [&](const auto& entry) { return entry.first == address; })->second;
      };
      cpu.Reset();
      for (std::size_t address = 0; address < c.ram.size(); ++address) cpu.set_iram(static_cast<std::uint8_t>(address), c.ram[address]);
      for (const auto& [address, value] : c.sfrs) cpu.set_sfr(address, value);
      for (int b = 0; b < 3; ++b) cpu.set_code(static_cast<std::uint16_t>(c.pc + b), c.instruction[b]);
      cpu.set_pc(c.pc);
      const std::uint64_t start = cpu.cycles();
      cpu.Step();

      std::map<std::uint8_t, std::uint8_t> masked = {{sfr::kPsw, kParity},  // Difference::kParityWrittenToPsw
                                                     {sfr::kSbuf, 0xFF}};   // Difference::kSbufIsTwoRegisters
      std::uint8_t tcon_masked = 0;
      if ((cpu.sfr(sfr::kTmod) & 3) == 3) tcon_masked |= kTf1;  // Difference::kTimer1FlagInMode3
      // Difference::kLevelRequestFollowsThePin
      if (!(cpu.sfr(sfr::kTcon) & kIt0)) tcon_masked |= kIe0;
      if (!(cpu.sfr(sfr::kTcon) & kIt1)) tcon_masked |= kIe1;
      if (tcon_masked) masked[sfr::kTcon] = tcon_masked;
      // Difference::kCountersCountFallingEdges: T2EX falling captures or
      // reloads timer 2 on the chip.
      if (is8052 && (before(sfr::kP1) & ~cpu.PortLatch(1) & 0x02)) {
        masked[sfr::kT2con] = kExf2;
        for (const std::uint8_t address : {sfr::kRcap2l, sfr::kRcap2h, sfr::kTl2, sfr::kTh2}) masked[address] = 0xFF;
      }
      // Difference::kTimer2CounterCountsEdges: an instruction that sets C/T2
      // with TR2 (the start states leave C/T2 clear).
      if (is8052 && (cpu.sfr(sfr::kT2con) & (kTr2 | kCt2)) == (kTr2 | kCt2)) {
        masked[sfr::kT2con] |= kTf2;
        masked[sfr::kTl2] = masked[sfr::kTh2] = 0xFF;
      }
      // Difference::kCodeAddressesWrapAt64K: MOVC past 0xFFFF.
      const unsigned movc_base = opcode == 0x83 ? c.pc + 1u : opcode == 0x93 ? before(sfr::kDph) << 8 | before(sfr::kDpl) : 0;
      if ((opcode == 0x83 || opcode == 0x93) && movc_base + before(sfr::kAcc) > 0xFFFF) masked[sfr::kAcc] = 0xFF;
      // Difference::kSerialBitTimes: a byte being shifted out in mode 0
      // drives RXD and TXD from the first machine cycle on the chip.
      const auto serial_pins = static_cast<std::uint8_t>((cpu.PortLatch(3) ^ cpu.PortPins(3)) & 0x03);
      const std::string differences = Differences(cpu, reads[2 * i + 1], masked, start - reads[2 * i].cycles, serial_pins);
      // Difference::kConditionalJumpReadsAfterBothCycles: where the jump
      // reads or DJNZ writes a timer's register, s51's count, and the jump
      // taken, may part from the processor's; nothing else may.
      const bool reads_late = opcode == 0x20 || opcode == 0x30 || opcode == 0xB5 || opcode == 0xD5;
      const std::uint8_t operand = opcode == 0x20 || opcode == 0x30 ? c.instruction[1] & 0xF8 : c.instruction[1];
      if (!differences.empty() && reads_late && IsTimerRegister(operand) &&
          OnlyLines(differences, {"PC ", "SFR 88 ", "SFR 8A ", "SFR 8B ", "SFR 8C ", "SFR 8D ", "SFR C8 ", "SFR CC ", "SFR CD "})) {
        ++read_late;
        continue;
      }
      if (!differences.empty()) {
        std::ostringstream start_state;
        for (const auto& [address, value] : c.sfrs) start_state << std::hex << unsigned{address} << "=" << unsigned{value} << " ";
        ADD_FAILURE() << "opcode " << std::hex << opcode << " " << Disassemble(c.instruction, c.pc).text << " at " << c.pc
                      << ", state " << std::dec << i << "\n" << differences << "from " << start_state.str();
        return;
      }
      ASSERT_EQ((cpu.psw() & kParity) != 0, Parity(cpu.acc())) << "P shows the parity of A";
      ++compared;
    }
    // External RAM, once the writes to it have run.
    if (opcode == 0xF0 || opcode == 0xF2 || opcode == 0xF3) {
      const std::vector<std::uint8_t> theirs = reference.Xram(0, 65536);
      for (std::size_t address = 0; address < theirs.size(); ++address) {
        ASSERT_EQ(cpu.xram(static_cast<std::uint16_t>(address)), theirs[address]) << "xram " << std::hex << address;
      }
    }
  }
  EXPECT_GT(compared, 0);
  if (read_late > 0) std::cout << row.name << ": " << read_late << " states part on the cycle a conditional jump reads in\n";
}

std::vector<OpcodeRow> OpcodeRows() {
  static const char* const k8051Names[16] = {"On8051_0x", "On8051_1x", "On8051_2x", "On8051_3x", "On8051_4x", "On8051_5x",
                                             "On8051_6x", "On8051_7x", "On8051_8x", "On8051_9x", "On8051_Ax", "On8051_Bx",
                                             "On8051_Cx", "On8051_Dx", "On8051_Ex", "On8051_Fx"};
  static const char* const k8052Names[16] = {"On8052_0x", "On8052_1x", "On8052_2x", "On8052_3x", "On8052_4x", "On8052_5x",
                                             "On8052_6x", "On8052_7x", "On8052_8x", "On8052_9x", "On8052_Ax", "On8052_Bx",
                                             "On8052_Cx", "On8052_Dx", "On8052_Ex", "On8052_Fx"};
  std::vector<OpcodeRow> rows;
  for (int row = 0; row < 16; ++row) rows.push_back({k8051Names[row], Variant::k8051, row * 16, 200});
  for (int row = 0; row < 16; ++row) rows.push_back({k8052Names[row], Variant::k8052, row * 16, 60});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Reference, SingleInstructions, testing::ValuesIn(OpcodeRows()),
                         [](const testing::TestParamInfo<OpcodeRow>& info) { return std::string(info.param.name); });

// ---- Whole programs, built by SDCC.

struct ProgramRow {
  const char* name;
  Variant variant;
  // The named differences the program meets, where the two runs part; an
  // empty list means they must agree at every step to the end.
  std::vector<Difference> differences;
  // Once they part, the results that must still agree at the end: internal
  // RAM [first, last] ranges and port latches.
  std::vector<std::pair<int, int>> ram;
  std::vector<int> ports;
};

// Rows print as their names, in test listings too.
void PrintTo(const ProgramRow& row, std::ostream* out) { *out << row.name; }

std::string ProgramFile(const std::string& name, const char* extension) {
  return std::string(MCS51_PROGRAM_DIR) + "/" + name + extension;
}

bool IsVector(std::uint16_t pc) { return pc <= 0x2B && (pc & 7) == 3; }

bool OnlyTimerCounts(const std::string& differences) {
  return OnlyLines(differences, {"SFR 8A ", "SFR 8B ", "SFR 8C ", "SFR 8D ", "SFR CC ", "SFR CD "});
}

class Programs : public testing::TestWithParam<ProgramRow> {};

TEST_P(Programs, AgreeWithTheReferenceStepByStep) {
  if (!Ucsim::Available()) GTEST_SKIP() << "s51 (sdcc-ucsim) is not installed";
  const ProgramRow& row = GetParam();
  const std::string hex = ProgramFile(row.name, ".hex");
  std::ifstream file(hex, std::ios::binary);
  ASSERT_TRUE(file) << hex;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const HexLoad load = ReadIntelHex(text);
  ASSERT_TRUE(load.ok);
  std::ifstream done_file(ProgramFile(row.name, ".done"));
  std::string done_text;
  done_file >> done_text;
  const auto done = static_cast<std::uint16_t>(std::stoul(done_text, nullptr, 16));

  Ucsim reference(ReferenceVariant(row.variant));
  reference.LoadHex(hex);
  Cpu cpu(row.variant);
  cpu.LoadCode(load.image->bytes);

  std::uint64_t interrupts = 0, steps = 0;
  bool serial_used = false, was_idle = false;
  std::vector<std::string> history;  // the last instructions, for a failure's message
  std::string parted;  // the named difference where the runs parted, or empty
  while (parted.empty() && cpu.pc() != done && steps < 200000) {
    for (int i = 0; i < 400; ++i) {
      reference.Step();
      reference.QueueRead();
    }
    for (const Snapshot& step : reference.Flush()) {
      was_idle = cpu.idle();
      const std::string instruction = Disassemble(cpu, cpu.pc()).text;
      serial_used |= instruction.find("SBUF") != std::string::npos;
      {
        std::ostringstream line;
        line << std::hex << cpu.pc() << " " << instruction << " | s51 pc " << step.pc << " TCON " << unsigned{step.Sfr(sfr::kTcon)}
             << " TL0 " << unsigned{step.Sfr(sfr::kTl0)} << " TH0 " << unsigned{step.Sfr(sfr::kTh0)} << " T2CON "
             << unsigned{step.Sfr(sfr::kT2con)} << " P1 " << unsigned{step.port_latch[1]} << " cyc " << std::dec << step.cycles;
        history.push_back(line.str());
        if (history.size() > 12) history.erase(history.begin());
      }
      cpu.Step();
      // s51 makes an interrupt call in the step of the instruction before it.
      if (IsVector(step.pc) && cpu.pc() != step.pc) cpu.Step();
      if (cpu.stepped_into_interrupt()) ++interrupts;
      serial_used |= (cpu.sfr(sfr::kScon) & kRen) != 0;
      ++steps;
      std::map<std::uint8_t, std::uint8_t> masked = {{sfr::kPsw, kParity}, {sfr::kSbuf, 0xFF}};
      if ((cpu.sfr(sfr::kTmod) & 3) == 3) masked[sfr::kTcon] = kTf1;
      const auto serial_pins = static_cast<std::uint8_t>((cpu.PortLatch(3) ^ cpu.PortPins(3)) & 0x03);
      // Difference::kInterruptCallCycles: each call costs the processor
      // one machine cycle more.
      const std::string differences = Differences(cpu, step, masked, interrupts, serial_pins);
      if (differences.empty()) {
        if (cpu.pc() == done) break;
        continue;
      }
      auto expects = [&](Difference d) {
        return std::find(row.differences.begin(), row.differences.end(), d) != row.differences.end();
      };
      const std::string& last = history.back();
      const bool wrote_counter_pin = last.find(" P3.") != std::string::npos || last.find(" P1.") != std::string::npos;
      const bool tested_flag = last.find(" JB") != std::string::npos || last.find(" JNB") != std::string::npos;
      if (expects(Difference::kInterruptCallCycles) && interrupts > 0 && OnlyTimerCounts(differences)) {
        parted = "the interrupt call's cycles";
      } else if (expects(Difference::kCountersCountFallingEdges) && wrote_counter_pin &&
                 OnlyLines(differences, {"SFR 8A ", "SFR 8B ", "SFR 8C ", "SFR 8D ", "SFR C8 ", "SFR CA ", "SFR CB ",
                                         "SFR CC ", "SFR CD "})) {
        parted = "the counters' edges";
      } else if (expects(Difference::kConditionalJumpReadsAfterBothCycles) && tested_flag && OnlyLines(differences, {"PC "})) {
        parted = "the cycle a conditional jump reads its flag in";
      } else if (expects(Difference::kHoldAfterIeOrIpBitWrite) && IsVector(step.pc) && !IsVector(cpu.pc())) {
        parted = "the hold after a bit write to IE";
      } else if (expects(Difference::kSerialBitTimes) && serial_used) {
        parted = "the serial port's bit times";
      } else if (expects(Difference::kIdleWakeUp) && was_idle) {
        parted = "the wake-up from idle";
      } else {
        FAIL() << row.name << ", step " << steps << ", PC " << std::hex << cpu.pc() << " ("
               << Disassemble(cpu, cpu.pc()).text << "), " << std::dec << interrupts << " interrupt calls:\n"
               << differences << "the steps before:\n"
               << [&] {
                    std::string text;
                    for (const std::string& line : history) text += "  " + line + "\n";
                    return text;
                  }();
      }
      break;
    }
  }
  if (parted.empty()) {
    EXPECT_EQ(cpu.pc(), done) << row.name << " did not reach its end in " << steps << " steps";
    EXPECT_TRUE(row.differences.empty()) << row.name << " agreed to the end: it meets none of the differences listed for it";
    return;
  }
  // Parted at a named difference: each runs on to the end, and what the
  // program computed must still agree.
  std::cout << row.name << ": the runs part at step " << steps << " on " << parted << "\n";
  for (int i = 0; i < 4'000'000 && cpu.pc() != done; ++i) cpu.Step();
  ASSERT_EQ(cpu.pc(), done) << row.name << " did not reach its end";
  reference.Command("set option irq_stop 0");  // run through the interrupt calls
  reference.Run(done);
  const Snapshot end = reference.Read();
  ASSERT_EQ(end.pc, done);
  for (const auto& [first, last] : row.ram) {
    for (int address = first; address <= last; ++address) {
      EXPECT_EQ(cpu.iram(static_cast<std::uint8_t>(address)), end.iram[address]) << row.name << ": RAM " << std::hex << address;
    }
  }
  for (const int port : row.ports) EXPECT_EQ(cpu.PortLatch(port), end.port_latch[port]) << row.name << ": P" << port;
}

using D = Difference;
INSTANTIATE_TEST_SUITE_P(Reference, Programs, testing::Values(
    ProgramRow{"arith", Variant::k8051, {}, {}, {}},
    ProgramRow{"bits", Variant::k8051, {}, {}, {}},
    ProgramRow{"bcd", Variant::k8051, {}, {}, {}},
    ProgramRow{"timer0_mode0", Variant::k8051, {}, {}, {}},
    ProgramRow{"timer0_mode1", Variant::k8051, {D::kCountersCountFallingEdges}, {}, {1, 2}},
    ProgramRow{"timer1_mode2", Variant::k8051, {D::kConditionalJumpReadsAfterBothCycles}, {}, {1, 2}},
    ProgramRow{"timer0_mode3", Variant::k8051, {}, {}, {}},
    ProgramRow{"timer_irq", Variant::k8051, {D::kInterruptCallCycles}, {{0x30, 0x30}}, {1}},
    ProgramRow{"int_priority", Variant::k8051, {D::kInterruptCallCycles}, {{0x40, 0x4E}}, {}},
    ProgramRow{"ext_int", Variant::k8051, {D::kInterruptCallCycles, D::kHoldAfterIeOrIpBitWrite}, {{0x40, 0x4F}}, {}},
    ProgramRow{"idle", Variant::k8051, {D::kInterruptCallCycles, D::kIdleWakeUp}, {}, {1}},
    ProgramRow{"serial_tx", Variant::k8051, {D::kSerialBitTimes}, {}, {}},
    ProgramRow{"serial_tx_smod", Variant::k8051, {D::kSerialBitTimes}, {}, {}},
    ProgramRow{"serial_mode2", Variant::k8051, {D::kSerialBitTimes}, {}, {}},
    ProgramRow{"serial_mode0", Variant::k8051, {}, {}, {}},
    ProgramRow{"serial_irq", Variant::k8051, {D::kSerialBitTimes, D::kInterruptCallCycles}, {{0x30, 0x31}}, {2}},
    ProgramRow{"timer2", Variant::k8052, {D::kCountersCountFallingEdges, D::kSerialBitTimes}, {}, {}},
    ProgramRow{"upper_ram", Variant::k8052, {D::kInterruptCallCycles}, {{0x30, 0x31}, {0x80, 0xFF}}, {}}),
    [](const testing::TestParamInfo<ProgramRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mcs51
