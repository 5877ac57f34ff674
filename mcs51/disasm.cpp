// Fills the operand fields of the opcode table's mnemonics.
#include "mcs51/disasm.h"

#include <cstdio>
#include <string_view>

#include "mcs51/cpu.h"
#include "mcs51/opcodes.h"

namespace mcs51 {

namespace {

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

const char* SfrName(std::uint8_t address) {
  switch (address) {
    case 0x80: return "P0";
    case 0x81: return "SP";
    case 0x82: return "DPL";
    case 0x83: return "DPH";
    case 0x87: return "PCON";
    case 0x88: return "TCON";
    case 0x89: return "TMOD";
    case 0x8A: return "TL0";
    case 0x8B: return "TL1";
    case 0x8C: return "TH0";
    case 0x8D: return "TH1";
    case 0x90: return "P1";
    case 0x98: return "SCON";
    case 0x99: return "SBUF";
    case 0xA0: return "P2";
    case 0xA8: return "IE";
    case 0xB0: return "P3";
    case 0xB8: return "IP";
    case 0xC8: return "T2CON";
    case 0xCA: return "RCAP2L";
    case 0xCB: return "RCAP2H";
    case 0xCC: return "TL2";
    case 0xCD: return "TH2";
    case 0xD0: return "PSW";
    case 0xE0: return "ACC";
    case 0xF0: return "B";
    default: return nullptr;
  }
}

std::string Direct(std::uint8_t address) {
  if (const char* name = SfrName(address)) return name;
  return Hex(address, 2);
}

// The bits that programs name rather than number.
const char* BitName(std::uint8_t bit) {
  static const char* const kTcon[8] = {"IT0", "IE0", "IT1", "IE1", "TR0", "TF0", "TR1", "TF1"};
  static const char* const kScon[8] = {"RI", "TI", "RB8", "TB8", "REN", "SM2", "SM1", "SM0"};
  static const char* const kIe[8] = {"EX0", "ET0", "EX1", "ET1", "ES", "ET2", nullptr, "EA"};
  static const char* const kIp[8] = {"PX0", "PT0", "PX1", "PT1", "PS", "PT2", nullptr, nullptr};
  static const char* const kPsw[8] = {"P", nullptr, "OV", "RS0", "RS1", "F0", "AC", "CY"};
  static const char* const kT2con[8] = {"CP_RL2", "C_T2", "TR2", "EXEN2", "TCLK", "RCLK", "EXF2", "TF2"};
  const int n = bit & 7;
  switch (bit & 0xF8) {
    case 0x88: return kTcon[n];
    case 0x98: return kScon[n];
    case 0xA8: return kIe[n];
    case 0xB8: return kIp[n];
    case 0xD0: return kPsw[n];
    case 0xC8: return kT2con[n];
    default: return nullptr;
  }
}

std::string Bit(std::uint8_t bit) {
  if (const char* name = BitName(bit)) return name;
  const int n = bit & 7;
  if (bit < 0x80) return Hex(0x20u + (bit >> 3), 2) + "." + std::to_string(n);
  return Direct(static_cast<std::uint8_t>(bit & 0xF8)) + "." + std::to_string(n);
}

}  // namespace

Disassembly Disassemble(const std::uint8_t bytes[3], std::uint16_t address, const DisassemblyNames* names) {
  const auto target = [names](unsigned value) {
    const std::string label = names ? names->CodeLabel(static_cast<std::uint16_t>(value)) : std::string();
    return label.empty() ? Hex(value, 4) : label;
  };
  const Opcode& row = kOpcodes[bytes[0]];
  const auto next = static_cast<std::uint16_t>(address + row.bytes);
  Disassembly result;
  result.bytes = row.bytes;
  std::string_view format = row.mnemonic;
  while (!format.empty()) {
    const std::size_t open = format.find('{');
    if (open == std::string_view::npos) {
      result.text += format;
      break;
    }
    result.text += format.substr(0, open);
    const std::size_t close = format.find('}', open);
    const std::string_view field = format.substr(open + 1, close - open - 1);
    format.remove_prefix(close + 1);
    const int index = field.back() == '2' ? 2 : 1;
    const std::uint8_t operand = bytes[index];
    if (field == "a11") {
      result.text += target((next & 0xF800u) | ((bytes[0] & 0xE0u) << 3) | bytes[1]);
    } else if (field == "a16") {
      result.text += target(unsigned{bytes[1]} << 8 | bytes[2]);
    } else if (field == "w") {
      result.text += Hex(unsigned{bytes[1]} << 8 | bytes[2], 4);
    } else if (field[0] == 'd') {
      const std::string name = names && operand < 0x80 ? names->DataName(operand) : std::string();
      result.text += name.empty() ? Direct(operand) : name;
    } else if (field[0] == 'b') {
      result.text += Bit(operand);
    } else if (field[0] == 'i') {
      result.text += Hex(operand, 2);
    } else {  // r: a relative jump, shown as its target
      result.text += target(static_cast<std::uint16_t>(next + static_cast<std::int8_t>(operand)));
    }
  }
  return result;
}

Disassembly Disassemble(const Cpu& cpu, std::uint16_t address) {
  const std::uint8_t bytes[3] = {cpu.code(address), cpu.code(static_cast<std::uint16_t>(address + 1)),
                                 cpu.code(static_cast<std::uint16_t>(address + 2))};
  return Disassemble(bytes, address);
}

}  // namespace mcs51
