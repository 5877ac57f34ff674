#pragma once
// One instruction in the usual mnemonics: "MOV A,#0x3F", "SJMP 0x0105",
// "SETB TR0". Jumps show their targets, SFRs and their bits their names.
#include <cstdint>
#include <string>

namespace mcs51 {

class Cpu;

struct Disassembly {
  std::string text;  // ASCII
  int bytes = 1;     // the instruction's length
};

// The names the learner's program gives addresses, where it gives them:
// jump and call targets by their labels, direct RAM by its variables.
class DisassemblyNames {
 public:
  virtual ~DisassemblyNames() = default;
  virtual std::string CodeLabel(std::uint16_t address) const = 0;  // "" where none
  virtual std::string DataName(std::uint8_t address) const = 0;    // 0x00-0x7F; "" where none
};

// The instruction whose bytes are `bytes` (up to three, as many as it
// needs), placed at `address`.
Disassembly Disassemble(const std::uint8_t bytes[3], std::uint16_t address, const DisassemblyNames* names = nullptr);
// The instruction at `address` in the processor's code memory.
Disassembly Disassemble(const Cpu& cpu, std::uint16_t address);

}  // namespace mcs51
