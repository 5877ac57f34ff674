#pragma once
// What the debugger's views show of the board: the registers, internal
// RAM, the SFRs by name, external RAM and the code around the PC, each
// cell with what it says to a screen reader and whether it changed since
// the board last stopped; and the board's stops in words. Pure logic: the
// window writes these cells into its grids.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board51/board.h"
#include "board51/symbols.h"
#include "mcs51/cpu.h"
#include "mcs51/disasm.h"
#include "radixcore/bytetext.h"

namespace board51 {

// The cell marks of the toolkit's grids, as the views use them.
inline constexpr int kMarkChanged = 1;
inline constexpr int kMarkShaded = 2;   // a byte of the stack
inline constexpr int kMarkCurrent = 4;  // the PC's line
inline constexpr int kMarkFlagged = 8;  // a breakpoint, a watched address

struct ViewCell {
  ByteText text;
  int marks = 0;
  ByteText description;  // what a screen reader says of it
};

// The processor's values when the board last stopped, for what changed.
struct Values {
  std::array<std::uint8_t, 256> iram{};
  std::array<std::uint8_t, 128> sfr{};
  std::uint16_t pc = 0;
  std::vector<std::uint8_t> xram = std::vector<std::uint8_t>(65536);
  static Values Of(const mcs51::Cpu& cpu);
};

// The names a disassembly gives addresses, from the learner's symbols.
class SymbolNames : public mcs51::DisassemblyNames {
 public:
  explicit SymbolNames(const Symbols& symbols) : symbols_(symbols) {}
  std::string CodeLabel(std::uint16_t address) const override;
  std::string DataName(std::uint8_t address) const override;

 private:
  const Symbols& symbols_;
};

// ---- Registers: A, B, PSW and its flags, SP, DPTR, PC, the bank, R0-R7.
inline constexpr int kRegisterRows = 22;
inline constexpr int kRegisterColumns = 2;  // name, value
std::array<ViewCell, kRegisterColumns> RegisterRow(const mcs51::Cpu& cpu, const Values& before, int row);
// A value typed into a register's row, as the board's input; false (and
// the reason) when the row takes none or the text is no value for it.
bool EditRegister(Board& board, int row, const ByteText& typed, ByteText& why);

// ---- Internal RAM (16 bytes a row) and external RAM alike.
inline constexpr int kMemoryColumns = 17;  // the row's address, then 16 bytes
ViewCell IramCell(const Board& board, const Values& before, const Symbols& symbols, std::uint8_t address);
ViewCell XramCell(const Board& board, const Values& before, const Symbols& symbols, std::uint16_t address);
ViewCell MemoryRowHeader(unsigned address, int digits);

// ---- SFRs by name, with their bits, each port's latch and pins, each
// timer's count.
inline constexpr int kSfrColumns = 3;  // name, value, bits
int SfrRowCount(const mcs51::Cpu& cpu);
std::array<ViewCell, kSfrColumns> SfrRow(const Board& board, const Values& before, int row);
// The SFR a row shows, or nothing for a timer's count.
std::optional<std::uint8_t> SfrOfRow(const mcs51::Cpu& cpu, int row);

// ---- Code: the disassembly, a line per instruction, a line of bytes for
// a table the symbols name, one line for each stretch where nothing was
// loaded. Lines start where a program's instructions start: from 0, the
// interrupt vectors, the symbols' labels and every address the board
// stopped at.
inline constexpr int kCodeColumns = 5;  // breakpoint, address, bytes, cycles, instruction
class Listing {
 public:
  void Rebuild(const mcs51::Cpu& cpu, const mcs51::Cpu::LoadedMap* loaded, const Symbols& symbols);
  // Makes the address a line's start (the PC is where instructions are),
  // re-reading the code after it. True when the lines changed.
  bool Ensure(const mcs51::Cpu& cpu, std::uint16_t address);
  int rows() const { return static_cast<int>(lines_.size()); }
  // The line that holds the address.
  int RowOf(std::uint16_t address) const;
  std::uint16_t AddressOf(int row) const;
  std::array<ViewCell, kCodeColumns> Row(const Board& board, const Symbols& symbols, int row) const;

 private:
  enum class Kind { kCode, kData, kEmpty };
  struct Line {
    std::uint32_t address;
    std::uint32_t length;
    Kind kind;
  };
  void Sweep(const mcs51::Cpu& cpu, std::uint32_t from, bool clear);
  void Lines();

  const mcs51::Cpu::LoadedMap* loaded_ = nullptr;
  std::vector<std::uint8_t> start_ = std::vector<std::uint8_t>(65536);  // 1 code, 2 data
  std::vector<Line> lines_;
};

// ---- Words.
// Why the board stopped and where, in Chinese.
ByteText StopText(const Stop& stop, const Board& board, const Symbols& symbols);
// A code address as the learner names it: "0x0123（main+3）".
ByteText CodePlace(std::uint16_t address, const Symbols& symbols);
// A hex number typed into a cell or field, of at most `digits` digits:
// "5A", "5AH", "0x5A"; nothing when it is none.
std::optional<unsigned> ParseHex(const ByteText& text, int digits);
std::optional<std::uint8_t> ParseByte(const ByteText& text);

}  // namespace board51
