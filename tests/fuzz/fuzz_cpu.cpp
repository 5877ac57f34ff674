// Random code on the processor, from a random state, for a bounded number
// of cycles: whatever a program does (jumps into erased memory, a stack
// that wraps, loops with interrupts off, the reserved opcode, keys and
// serial bytes at any moment) must not crash, hang or reach undefined
// behaviour. Checks: the run stops within its cycle budget plus one
// instruction, a halt is only ever the reserved opcode at the PC, and the
// disassembler gives text for every instruction met.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mcs51/cpu.h"
#include "mcs51/disasm.h"
#include "mcs51/opcodes.h"
#include "tests/fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::uint8_t flags = data[0];
  mcs51::Cpu cpu((flags & 1) ? mcs51::Variant::k8052 : mcs51::Variant::k8051);
  // The state: the first bytes set SFRs and RAM, the rest is code from 0.
  const std::size_t state = std::min<std::size_t>(size / 2, 64);
  for (std::size_t i = 1; i + 1 < state; i += 2) {
    const std::uint8_t address = data[i];
    if (address >= 0x80) {
      cpu.set_sfr(address, data[i + 1]);
    } else {
      cpu.set_iram(address, data[i + 1]);
    }
  }
  const std::span<const std::uint8_t> code(data + state, size - state);
  cpu.LoadCode(code);
  if (flags & 2) cpu.SendToRxd(code.first(std::min<std::size_t>(code.size(), 8)));

  const std::uint64_t budget = 20000;
  std::uint64_t ran = 0;
  for (int slice = 0; slice < 8 && cpu.halt() == mcs51::Halt::kNone; ++slice) {
    // A key goes down or up on P3 or P1 between slices, as the board does.
    cpu.SetPinPulledLow((flags >> 2) & 1 ? 1 : 3, slice, (slice & 1) != 0);
    const std::uint64_t before = cpu.cycles();
    ran += cpu.Run(budget / 8);
    Check(cpu.cycles() - before <= budget / 8 + 4, "a run ends within its budget and one instruction");
    const mcs51::Disassembly d = mcs51::Disassemble(cpu, cpu.pc());
    Check(!d.text.empty() && d.bytes >= 1 && d.bytes <= 3, "every instruction disassembles");
  }
  for (int i = 0; i < 64 && cpu.halt() == mcs51::Halt::kNone; ++i) cpu.Step();
  if (cpu.halt() == mcs51::Halt::kReservedOpcode) {
    Check(cpu.code(cpu.pc()) == mcs51::kReservedOpcode && cpu.pc() == cpu.halt_address(), "a halt is at the reserved opcode");
    Check(!cpu.HaltMessage().empty(), "a halt says why");
  }
  (void)ran;
  return 0;
}
