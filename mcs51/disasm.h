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

// The instruction whose bytes are `bytes` (up to three, as many as it
// needs), placed at `address`.
Disassembly Disassemble(const std::uint8_t bytes[3], std::uint16_t address);
// The instruction at `address` in the processor's code memory.
Disassembly Disassemble(const Cpu& cpu, std::uint16_t address);

}  // namespace mcs51
