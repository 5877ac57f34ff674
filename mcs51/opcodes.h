#pragma once
// One row per opcode: its length, its machine cycles and its mnemonic. The
// processor takes the cycles from here and the disassembler the rest, so the
// two cannot disagree about an instruction.
#include <array>
#include <cstdint>

namespace mcs51 {

struct Opcode {
  std::uint8_t bytes;   // 1-3; the reserved 0xA5 counts as 1
  std::uint8_t cycles;  // machine cycles: 1, 2 or 4
  // The mnemonic, with operands written as fields to fill in:
  //   {d1} {d2}  a direct address in byte 1 or 2 (an SFR by its name)
  //   {b1}       a bit address in byte 1 (P1.0, TR0, 0x20.3)
  //   {i1} {i2}  an immediate byte in byte 1 or 2
  //   {w}        a 16-bit immediate in bytes 1-2
  //   {r1} {r2}  a relative jump whose offset is byte 1 or 2, as its target
  //   {a11}      an 11-bit address within the next instruction's 2 KB page
  //   {a16}      a 16-bit address in bytes 1-2
  const char* mnemonic;
};

extern const std::array<Opcode, 256> kOpcodes;

inline constexpr std::uint8_t kReservedOpcode = 0xA5;

}  // namespace mcs51
