// The symbol files' readers on arbitrary bytes, read as each of the four
// kinds. Checks: a read file says nothing and holds something, a refused
// one says why and holds nothing; every symbol lies in its memory; the
// lines come in address order; a lookup at any name's or line's address
// finds it; a file merged with itself adds nothing; the same bytes read the
// same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board51/symbols.h"
#include "tests/fuzz/check.h"

namespace {

using board51::SymbolSpace;

void CheckRead(const board51::SymbolsRead& read) {
  if (!read.ok) {
    Check(!read.message.empty(), "a refused file says why");
    Check(read.symbols.empty(), "a refused file holds nothing");
    return;
  }
  Check(read.message.empty(), "a read file has no fault");
  Check(!read.symbols.empty(), "a read file holds a name or a line");
  const board51::Symbols& symbols = read.symbols;
  for (const board51::Symbol& symbol : symbols.symbols()) {
    Check(!symbol.name.empty() && symbol.size >= 0, "a symbol has a name and a size");
    switch (symbol.space) {
      case SymbolSpace::kCode:
        Check(symbol.address < 0x10000, "code within 64 KB");
        Check(symbols.CodeLabelAt(static_cast<std::uint16_t>(symbol.address)) != nullptr, "a label at each symbol");
        Check(!symbols.NameCode(static_cast<std::uint16_t>(symbol.address)).empty(), "a name at each symbol");
        break;
      case SymbolSpace::kXdata: Check(symbol.address < 0x10000, "xdata within 64 KB"); break;
      case SymbolSpace::kData: Check(symbol.address < 0x80, "data below 80"); break;
      case SymbolSpace::kIdata:
      case SymbolSpace::kBit: Check(symbol.address < 0x100, "idata and bits below 100"); break;
      case SymbolSpace::kSfr: Check(symbol.address >= 0x80 && symbol.address < 0x100, "SFRs from 80 to FF"); break;
    }
    if (symbol.space != SymbolSpace::kCode) {
      Check(!symbols.NameData(symbol.space, symbol.address).empty(), "a name at each variable");
    }
  }
  std::uint32_t last = 0;
  for (const board51::SourceLine& line : symbols.lines()) {
    Check(line.address >= last, "lines in address order");
    last = line.address;
    const board51::SourceLine* found = symbols.LineAt(line.address);
    Check(found != nullptr && found->address <= line.address, "a line at each line's address");
  }
  board51::Symbols twice = symbols;
  twice.Merge(symbols);
  Check(twice.symbols().size() == symbols.symbols().size() && twice.lines().size() == symbols.lines().size(),
        "a file merged with itself adds nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  for (const std::string_view name : {"prog.map", "prog.noi", "prog.sym", "prog.cdb"}) {
    const board51::SymbolsRead read = board51::ReadSymbolFile(name, file);
    CheckRead(read);
    const board51::SymbolsRead again = board51::ReadSymbolFile(name, file);
    Check(again.ok == read.ok && again.message == read.message &&
              again.symbols.symbols().size() == read.symbols.symbols().size() &&
              again.symbols.lines().size() == read.symbols.lines().size(),
          "the same file reads the same");
  }
  return 0;
}
