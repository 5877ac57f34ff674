#pragma once
// The names of the learner's program, read from the files SDCC leaves beside
// the HEX file: the linker's map (.map), its NoICE file (.noi, sdld -j), the
// assembler's symbol table (.sym) and the debug file of a --debug build
// (.cdb). The debugger's views ask them what to call a code address or a RAM
// byte, and which source line a code address came from. A HEX file runs
// without any of them.
//
// What each file can tell:
//   .map  every global in its area, so its memory space: functions and
//         labels, variables in data, idata and xdata; with --debug also file
//         and function statics, function ends and source lines. Bit
//         variables and absolute (__at) symbols are not placed.
//   .cdb  every variable and function with its space and size, locals kept
//         at fixed addresses, C and assembly lines; bit variables are left
//         without an address by the linker.
//   .noi  names and values without a space: only what SDCC's debug names
//         (and the assembler's line symbols) say is code: functions, their
//         ends and source lines.
//   .sym  one module's symbols before linking: only those in absolute
//         areas (an assembly program that places itself with .org) have
//         their final addresses.
// Pure logic: the caller hands over the file's name and bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "radixcore/bytetext.h"

namespace board51 {

// A larger file is refused unread: the debug map of a program filling all
// 64 KB of code is about 3 MB.
inline constexpr std::size_t kMaxSymbolFileBytes = 8 * 1024 * 1024;

// kData is internal RAM reached directly, 00-7F; kIdata is internal RAM
// reached through R0/R1, 00-FF (the 8052's upper half included). The two
// overlap below 80, so a lookup in either finds the variables of both.
enum class SymbolSpace { kCode, kData, kIdata, kXdata, kBit, kSfr };

struct Symbol {
  std::string name;   // as the learner wrote it: a C name without the compiler's leading underscore
  std::string scope;  // the function a static local belongs to; empty for globals and file statics
  SymbolSpace space = SymbolSpace::kCode;
  std::uint32_t address = 0;
  int size = 0;           // bytes (bits for kBit); 0 when the file does not say
  bool function = false;  // code: a function's entry, not just a label or a table
};

// A source line and the first address of the code made from it. C lines come
// from C$ records; assembly lines from A$ records and the assembler's NoICE
// line symbols, and then file is the module's name with ".asm" (SDCC names a
// module after its source file). File names are the bytes SDCC wrote.
struct SourceLine {
  std::string file;
  int line = 0;
  std::uint16_t address = 0;
  bool assembly = false;
};

class Symbols {
 public:
  // Adds another file's names of the same program; the same name at the same
  // address is kept once, with what either file knew of it.
  void Merge(const Symbols& other);
  bool empty() const { return symbols_.empty() && lines_.empty(); }

  // The code label at exactly this address ("main", "timer0_isr", "loop"),
  // or nullptr. A function's entry wins over a plain label there.
  const Symbol* CodeLabelAt(std::uint16_t address) const;
  // An address as the learner would name it: "main", "main+3"; "" when the
  // nearest code label before it does not reach it: a function or table of
  // known size reaches its end, any other label at most 255 bytes and never
  // past the end of its area.
  std::string NameCode(std::uint16_t address) const;
  // The variable that holds this address, "counter", "buffer+2",
  // "main.calls" for a function's static; "" when none. kData below 80 and
  // kIdata look in internal RAM, kData from 80 up and kSfr among the special
  // function registers, kBit among bit addresses, kXdata in external RAM,
  // kCode as NameCode does. Where variables share a byte (overlaid locals),
  // a global wins.
  std::string NameData(SymbolSpace space, std::uint32_t address) const;

  // Sorted by space, then address.
  const std::vector<Symbol>& symbols() const { return symbols_; }
  // Sorted by address.
  const std::vector<SourceLine>& lines() const { return lines_; }
  // The C line whose code holds the address, else the assembly line; nullptr
  // when none does. A line's code runs up to the next line, and never past
  // the end of its function or area.
  const SourceLine* LineAt(std::uint16_t address) const;

  // [begin, end) of a code area the map listed, bounding how far a label or
  // line reaches.
  struct Range {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

 private:
  friend class SymbolsBuilder;

  // Sorts, merges duplicates and builds the lookup tables.
  void Index();
  const Symbol* DataSymbol(int group, std::uint32_t address, std::uint32_t& offset) const;

  std::vector<Symbol> symbols_;
  std::vector<SourceLine> lines_;
  std::vector<Range> codeAreas_;

  // Code labels, one per address (the preferred one), and how far each may
  // name the addresses after it.
  struct Label {
    std::uint32_t address;
    std::uint32_t reach;  // one past the last address it names
    std::uint32_t symbol;
  };
  std::vector<Label> labels_;
  // Variables by lookup group (internal RAM, SFR, bit, xdata), sorted by
  // start; maxEnd is the largest end up to and including each entry, so that
  // a lookup walks back only over entries that may still hold the address.
  struct Extent {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t maxEnd;
    std::uint32_t symbol;
  };
  std::vector<Extent> extents_[4];
  // The spans of C and of assembly lines, sorted by start.
  struct LineSpan {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t line;
  };
  std::vector<LineSpan> cSpans_;
  std::vector<LineSpan> asmSpans_;
};

struct SymbolsRead {
  bool ok = false;
  ByteText message;  // Chinese, naming the line when one line is at fault; empty when ok
  Symbols symbols;
};

// Whether the name ends in .map, .noi, .sym or .cdb, in any case.
bool IsSymbolFileName(std::string_view name);
// Reads a file of one of those kinds. The content decides how it is read (a
// .cdb saved as .map still reads); the name only says what the file should
// have been when the content is none of them. A line of a kind no view uses
// is passed over; a line that is damaged, or an address beyond its memory,
// is the file's fault.
SymbolsRead ReadSymbolFile(std::string_view name, std::string_view bytes);

}  // namespace board51
