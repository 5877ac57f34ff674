#include "board51/symbols.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace board51 {
namespace {

constexpr std::uint32_t kCodeSpace = 0x10000;
// A label of unknown size names at most this many bytes after it.
constexpr std::uint32_t kLabelReach = 256;

// ---------------------------------------------------------------------------
// Text

bool IsLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }

// The map and the assembler's listing start each page with a form feed; DOS
// copies may end in Ctrl-Z.
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A; }

// Bytes no text file holds: NUL, the other control codes, DEL, and 0xFF,
// which GBK never uses. GBK file names in a .cdb are 0x81-0xFE.
bool IsBinary(unsigned char c) { return (c < 0x20 && !IsBlank(c) && !IsLineEnd(c)) || c == 0x7F || c == 0xFF; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The first eight words of a line, split at blanks; more says whether
// others follow. No line a reader takes has more.
struct Words {
  std::array<std::string_view, 8> word;
  std::size_t count = 0;
  bool more = false;
};

Words SplitWords(std::string_view text) {
  Words words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(static_cast<unsigned char>(text[at]))) ++at;
    if (at == text.size()) break;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(static_cast<unsigned char>(text[end]))) ++end;
    if (words.count == words.word.size()) {
      words.more = true;
      break;
    }
    words.word[words.count++] = text.substr(at, end - at);
    at = end;
  }
  return words;
}

// Walks a file line by line: LF, CR LF and CR all end a line.
class LineReader {
 public:
  explicit LineReader(std::string_view file) : file_(file) {}

  bool Next(std::string_view& text) {
    if (pos_ >= file_.size()) return false;
    ++number_;
    std::size_t end = pos_;
    while (end < file_.size() && !IsLineEnd(static_cast<unsigned char>(file_[end]))) ++end;
    text = Trim(file_.substr(pos_, end - pos_));
    pos_ = end;
    if (pos_ < file_.size()) {
      pos_ += (file_[pos_] == '\r' && pos_ + 1 < file_.size() && file_[pos_ + 1] == '\n') ? 2 : 1;
    }
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view file_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

int DigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// All of `digits` as a number in `radix`; false for anything else or a
// value past 32 bits.
bool ParseNumber(std::string_view digits, int radix, std::uint32_t& value) {
  if (digits.empty()) return false;
  std::uint64_t sum = 0;
  for (const char c : digits) {
    const int digit = DigitValue(static_cast<unsigned char>(c));
    if (digit >= radix) return false;
    sum = sum * radix + digit;
    if (sum > 0xFFFFFFFFu) return false;
  }
  value = static_cast<std::uint32_t>(sum);
  return true;
}

bool ParseLineNumber(std::string_view digits, int& line) {
  std::uint32_t value = 0;
  if (!ParseNumber(digits, 10, value) || value == 0 || value > 10000000) return false;
  line = static_cast<int>(value);
  return true;
}

ByteText Decimal(std::uint64_t value) { return std::to_string(value); }

ByteText HexAddress(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  ByteText text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (text.size() < 4) text.insert(text.begin(), '0');
  return "0x" + text;
}

ByteText LineFault(int line, const ByteText& fault) { return "第 "_gbk + Decimal(line) + " 行："_gbk + fault; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// ---------------------------------------------------------------------------
// Names

// The C name of an assembler symbol: SDCC puts an underscore before every C
// name, and the assembly a learner links with C follows suit.
std::string CName(std::string_view name) {
  if (name.size() > 1 && name.front() == '_') name.remove_prefix(1);
  return std::string(name);
}

// SDCC's debug names, as the .cdb, the map and the NoICE file carry them:
//   G$name$level$block            a global
//   F<module>$name$level$block    a file's static
//   L<module>.<function>$name$... a function's static or local
//   XG$name..., XF<module>$name...  the last instruction of that function
//   C$<file>$<line>$level$block   the first address of a C line
//   A$<module>$<line>             the first address of an assembly line
struct DebugName {
  enum class Kind { kNone, kGlobal, kFile, kLocal, kCLine, kAsmLine };
  Kind kind = Kind::kNone;
  bool end = false;
  std::string_view key;       // scope and name, without level and block: "G$main", "Lmain.main$calls"
  std::string_view function;  // kLocal
  std::string_view name;
  std::string_view file;      // lines: the C file, or the assembly module
  int line = 0;
};

DebugName ParseDebugName(std::string_view text) {
  DebugName debug;
  if (text.find('$') == std::string_view::npos) return debug;
  if (text.starts_with("C$")) {
    // The file comes first and may hold anything but the last three fields.
    std::string_view rest = text.substr(2);
    std::size_t cut = rest.size();
    for (int field = 0; field < 3; ++field) {
      cut = cut == 0 ? std::string_view::npos : rest.rfind('$', cut - 1);
      if (cut == std::string_view::npos || cut == 0) return debug;
    }
    const std::string_view number = rest.substr(cut + 1, rest.find('$', cut + 1) - cut - 1);
    if (!ParseLineNumber(number, debug.line)) return debug;
    debug.file = rest.substr(0, cut);
    debug.kind = DebugName::Kind::kCLine;
    return debug;
  }
  if (text.starts_with("A$")) {
    const std::string_view rest = text.substr(2);
    const std::size_t cut = rest.rfind('$');
    if (cut == std::string_view::npos || cut == 0 || !ParseLineNumber(rest.substr(cut + 1), debug.line)) return debug;
    debug.file = rest.substr(0, cut);
    debug.kind = DebugName::Kind::kAsmLine;
    return debug;
  }
  std::string_view scoped = text;
  if (scoped.front() == 'X') {
    debug.end = true;
    scoped.remove_prefix(1);
  }
  const std::size_t dollar = scoped.find('$');
  if (dollar == std::string_view::npos || scoped.empty()) return debug;
  const std::string_view scope = scoped.substr(0, dollar);
  std::size_t nameEnd = scoped.find('$', dollar + 1);
  if (nameEnd == std::string_view::npos) nameEnd = scoped.size();
  debug.name = scoped.substr(dollar + 1, nameEnd - dollar - 1);
  debug.key = scoped.substr(0, nameEnd);
  if (debug.name.empty()) return debug;
  if (scope == "G") {
    debug.kind = DebugName::Kind::kGlobal;
  } else if (scope.size() > 1 && scope.front() == 'F') {
    debug.kind = DebugName::Kind::kFile;
  } else if (scope.size() > 1 && scope.front() == 'L') {
    const std::size_t dot = scope.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == scope.size()) return debug;
    debug.function = scope.substr(dot + 1);
    debug.kind = DebugName::Kind::kLocal;
  }
  return debug;
}

// The assembler's NoICE line symbols (sdas -j): "module.line".
bool ParseLineSymbol(std::string_view name, std::string_view& module, int& line) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.find('$') != std::string_view::npos) return false;
  if (!ParseLineNumber(name.substr(dot + 1), line)) return false;
  module = name.substr(0, dot);
  return true;
}

SourceLine MakeLine(const DebugName& debug, std::uint32_t address) {
  SourceLine line;
  line.assembly = debug.kind == DebugName::Kind::kAsmLine;
  line.file = std::string(debug.file) + (line.assembly ? ".asm" : "");
  line.line = debug.line;
  line.address = static_cast<std::uint16_t>(address);
  return line;
}

// Where a map or a .sym puts an area's symbols, by the area's attributes and
// SDCC's names for its areas.
enum class AreaKind { kSkip, kCode, kInternal, kIdata, kXdata, kBit };

AreaKind KindOfArea(std::string_view name, bool code, bool xdata, bool bit) {
  // Absolute symbols are equates: SFRs, sbits, __at variables and plain
  // numbers, which no attribute tells apart.
  if (name == ".ABS.") return AreaKind::kSkip;
  if (code) return AreaKind::kCode;
  if (xdata) return AreaKind::kXdata;
  if (bit) return AreaKind::kBit;
  for (const std::string_view prefix : {"CSEG", "HOME", "GSINIT", "GSFINAL", "CONST", "XINIT", "CABS"}) {
    if (name.starts_with(prefix)) return AreaKind::kCode;
  }
  for (const std::string_view prefix : {"XSEG", "PSEG", "XISEG", "XABS"}) {
    if (name.starts_with(prefix)) return AreaKind::kXdata;
  }
  if (name.starts_with("BSEG") && !name.starts_with("BSEG_BYTES")) return AreaKind::kBit;
  for (const std::string_view prefix : {"ISEG", "IABS", "SSEG"}) {
    if (name.starts_with(prefix)) return AreaKind::kIdata;
  }
  return AreaKind::kInternal;
}

// The linker's own s_<area> and l_<area>, the start and length of each area,
// listed under whichever area comes first. Area names are upper case.
bool IsAreaBound(std::string_view name) {
  return name.size() > 2 && (name.starts_with("s_") || name.starts_with("l_")) &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_", 2) == std::string_view::npos;
}

// Code areas that hold tables and initial values rather than functions.
bool IsDataInCode(std::string_view area) {
  return area.starts_with("CONST") || area.starts_with("XINIT") || area.starts_with("CABS");
}

}  // namespace

// ---------------------------------------------------------------------------
// Building

// Collects what a reader finds, checks each address against its memory, and
// hands over the indexed Symbols.
class SymbolsBuilder {
 public:
  // The fault of an address beyond its memory, or empty. An internal RAM
  // address from 80 up is idata: only indirect addressing reaches it.
  static ByteText Place(SymbolSpace& space, std::uint32_t address) {
    switch (space) {
      case SymbolSpace::kCode:
        return address < kCodeSpace ? ByteText() : "地址 "_gbk + HexAddress(address) + " 超出 64 KB 的代码空间"_gbk;
      case SymbolSpace::kXdata:
        return address < 0x10000 ? ByteText() : "地址 "_gbk + HexAddress(address) + " 超出 64 KB 的外部 RAM"_gbk;
      case SymbolSpace::kData:
      case SymbolSpace::kIdata:
        if (address >= 0x80) space = SymbolSpace::kIdata;
        return address < 0x100 ? ByteText() : "地址 "_gbk + HexAddress(address) + " 超出内部 RAM（00-FF）"_gbk;
      case SymbolSpace::kBit:
        return address < 0x100 ? ByteText() : "位地址 "_gbk + HexAddress(address) + " 超出 00-FF"_gbk;
      case SymbolSpace::kSfr:
        return address >= 0x80 && address < 0x100 ? ByteText()
                                                   : "地址 "_gbk + HexAddress(address) + " 不是特殊功能寄存器的地址（80-FF）"_gbk;
    }
    return {};
  }

  ByteText AddSymbol(Symbol symbol) {
    ByteText fault = Place(symbol.space, symbol.address);
    if (fault.empty() && !symbol.name.empty()) symbols_.symbols_.push_back(std::move(symbol));
    return fault;
  }
  ByteText AddLine(const DebugName& debug, std::uint32_t address) {
    if (address >= kCodeSpace) return "地址 "_gbk + HexAddress(address) + " 超出 64 KB 的代码空间"_gbk;
    symbols_.lines_.push_back(MakeLine(debug, address));
    return {};
  }
  void AddCodeArea(std::uint32_t begin, std::uint32_t size) {
    if (size == 0 || begin >= kCodeSpace) return;
    symbols_.codeAreas_.push_back({begin, std::min<std::uint32_t>(kCodeSpace, begin + std::min(size, kCodeSpace))});
  }
  bool empty() const { return symbols_.empty(); }

  Symbols Finish() {
    symbols_.Index();
    return std::move(symbols_);
  }

 private:
  Symbols symbols_;
};

namespace {

SymbolsRead Failure(ByteText message) {
  SymbolsRead read;
  read.message = std::move(message);
  return read;
}

SymbolsRead Success(SymbolsBuilder& builder) {
  SymbolsRead read;
  read.ok = true;
  read.symbols = builder.Finish();
  return read;
}

// A function's size from its entry and the address of its last instruction
// (the RET that SDCC ends every function with, one byte).
int FunctionSize(std::uint32_t entry, std::uint32_t last) {
  return last >= entry && last - entry < kCodeSpace ? static_cast<int>(last - entry + 1) : 0;
}

// ---------------------------------------------------------------------------
// .cdb: the linker's merge of every module's debug records.
//   M:module
//   F:<scoped name>(<type>),<space>,...   a function defined in the module
//   S:<scoped name>({size}<type>),<space>,<on stack>,<offset>[,[registers]]
//   L:<debug name>:<hex address>           what the linker placed where
// The space letters: C function, D code, E data, F xdata, G idata, H bit,
// I SFR, J sbit, P paged xdata; R registers and A/B the stack have no
// address of their own.

SymbolsRead ReadCdb(std::string_view file) {
  struct Declared {
    std::string_view fullName;  // with level and block, as the L record names it too
    char space;
    int size;
  };
  struct Placed {
    std::uint32_t address;
    int line;
  };
  std::vector<Declared> declared;
  std::map<std::string, Placed, std::less<>> placed;      // by the full debug name
  std::map<std::string, std::vector<Placed>, std::less<>> placedByKey;  // by scope and name
  std::map<std::string, std::uint32_t, std::less<>> ends;
  SymbolsBuilder builder;
  bool recognised = false;

  LineReader lines(file);
  std::string_view text;
  while (lines.Next(text)) {
    if (text.size() < 2 || text[1] != ':') continue;
    const char kind = text[0];
    const std::string_view record = text.substr(2);
    if (kind == 'M' || kind == 'T') {
      recognised = true;
    } else if (kind == 'S' || kind == 'F') {
      recognised = true;
      const std::size_t open = record.find('(');
      const std::size_t close = open == std::string_view::npos ? open : record.find("),", open);
      if (close == std::string_view::npos || close + 2 >= record.size() || open == 0) {
        return Failure(LineFault(lines.number(), "记录不完整（应为“名字(类型),空间,…”）"_gbk));
      }
      Declared entry{record.substr(0, open), kind == 'F' ? 'C' : record[close + 2], 0};
      const DebugName debug = ParseDebugName(entry.fullName);
      if (debug.kind == DebugName::Kind::kNone || debug.kind == DebugName::Kind::kCLine ||
          debug.kind == DebugName::Kind::kAsmLine || debug.end) {
        continue;
      }
      const std::string_view type = record.substr(open + 1, close - open - 1);
      std::uint32_t size = 0;
      if (type.starts_with('{') && ParseNumber(type.substr(1, type.find('}') - 1), 10, size) && size <= kCodeSpace) {
        entry.size = static_cast<int>(size);
      }
      declared.push_back(entry);
    } else if (kind == 'L') {
      recognised = true;
      const std::size_t colon = record.rfind(':');
      std::uint32_t address = 0;
      if (colon == std::string_view::npos || colon == 0) {
        return Failure(LineFault(lines.number(), "记录不完整（应为“名字:地址”）"_gbk));
      }
      if (!ParseNumber(record.substr(colon + 1), 16, address)) {
        return Failure(LineFault(lines.number(), "地址应是十六进制数，至多 8 位"_gbk));
      }
      const std::string_view name = record.substr(0, colon);
      const DebugName debug = ParseDebugName(name);
      switch (debug.kind) {
        case DebugName::Kind::kCLine:
        case DebugName::Kind::kAsmLine:
          if (ByteText fault = builder.AddLine(debug, address); !fault.empty()) {
            return Failure(LineFault(lines.number(), fault));
          }
          break;
        case DebugName::Kind::kGlobal:
        case DebugName::Kind::kFile:
        case DebugName::Kind::kLocal:
          if (debug.end) {
            ends[std::string(debug.key)] = address;
          } else {
            placed[std::string(name)] = {address, lines.number()};
            placedByKey[std::string(debug.key)].push_back({address, lines.number()});
          }
          break;
        case DebugName::Kind::kNone:
          break;
      }
    }
  }
  if (!recognised) return Failure("不是 SDCC 的调试信息文件（.cdb）"_gbk);

  for (const Declared& entry : declared) {
    const DebugName debug = ParseDebugName(entry.fullName);
    // A function's L record names it with level and block written "0$0",
    // its S record "0_0$0": the scope and name find it then.
    const Placed* where = nullptr;
    if (auto found = placed.find(entry.fullName); found != placed.end()) {
      where = &found->second;
    } else if (auto byKey = placedByKey.find(debug.key); byKey != placedByKey.end() && byKey->second.size() == 1) {
      where = &byKey->second.front();
    }
    if (where == nullptr) continue;  // in registers, on the stack, or never linked

    Symbol symbol;
    symbol.name = std::string(debug.name);
    if (debug.kind == DebugName::Kind::kLocal) symbol.scope = std::string(debug.function);
    symbol.address = where->address;
    symbol.size = entry.size;
    switch (entry.space) {
      case 'C':
        symbol.space = SymbolSpace::kCode;
        symbol.function = true;
        symbol.size = 0;
        if (auto end = ends.find(debug.key); end != ends.end()) symbol.size = FunctionSize(where->address, end->second);
        break;
      case 'D': symbol.space = SymbolSpace::kCode; break;
      case 'E': symbol.space = SymbolSpace::kData; break;
      case 'F':
      case 'P': symbol.space = SymbolSpace::kXdata; break;
      case 'G': symbol.space = SymbolSpace::kIdata; break;
      case 'H':
      case 'J':
        symbol.space = SymbolSpace::kBit;
        symbol.size = 1;
        break;
      case 'I': symbol.space = SymbolSpace::kSfr; break;
      default: continue;
    }
    if (ByteText fault = builder.AddSymbol(std::move(symbol)); !fault.empty()) {
      return Failure(LineFault(where->line, fault));
    }
  }
  if (builder.empty()) return Failure("文件里没有符号和行号"_gbk);
  return Success(builder);
}

// ---------------------------------------------------------------------------
// .map: sdld's map, area by area:
//   Area                 Addr      Size      Decimal Bytes (Attributes)
//   CSEG             0000006D  000001A9 =        425. bytes (REL,CON,CODE)
//         Value  Global              Global Defined In Module
//   C:   0000006D  _key1_isr         ex4_keycount
// in the radix its page header names. Without -w the symbols come three to a
// line, separated by "|", their names cut to nine characters.

struct MapArea {
  std::string name;
  AreaKind kind = AreaKind::kSkip;
};

bool ParseMapArea(std::string_view text, int radix, MapArea& area, std::uint32_t& begin, std::uint32_t& size) {
  const std::size_t open = text.rfind('(');
  if (open == std::string_view::npos || !text.ends_with(')')) return false;
  const std::string_view attributes = text.substr(open + 1, text.size() - open - 2);
  Words words = SplitWords(text.substr(0, open));
  std::size_t at = 0;
  if (words.count > 0 && words.word[0] == ".") at = 1;  // ".  .ABS."
  if (words.count < at + 3) return false;
  area.name = std::string(words.word[at]);
  if (!ParseNumber(words.word[at + 1], radix, begin) || !ParseNumber(words.word[at + 2], radix, size)) return false;
  auto has = [&](std::string_view attribute) {
    std::size_t from = 0;
    while (from <= attributes.size()) {
      std::size_t comma = attributes.find(',', from);
      if (comma == std::string_view::npos) comma = attributes.size();
      if (attributes.substr(from, comma - from) == attribute) return true;
      from = comma + 1;
    }
    return false;
  };
  area.kind = KindOfArea(area.name, has("CODE"), has("XDATA"), has("BIT"));
  return true;
}

int RadixOf(std::string_view text) {
  if (text.starts_with("Hexadecimal")) return 16;
  if (text.starts_with("Decimal")) return 10;
  if (text.starts_with("Octal")) return 8;
  return 0;
}

// One "value name [module]" entry of a map's symbol list.
bool ParseMapEntry(std::string_view entry, int radix, std::uint32_t& value, std::string_view& name) {
  entry = Trim(entry);
  // The wide map marks code with "C:" and xdata with "D:", the digits
  // following at once in octal.
  if (entry.size() > 2 && entry[1] == ':' && entry[0] >= 'A' && entry[0] <= 'Z') entry = Trim(entry.substr(2));
  const Words words = SplitWords(entry);
  if (words.count < 2 || words.count > 3 || words.more) return false;
  name = words.word[1];
  return ParseNumber(words.word[0], radix, value);
}

SymbolsRead ReadMap(std::string_view file) {
  struct Found {
    std::string_view name;
    std::uint32_t value;
    AreaKind kind;
    bool functionArea;
    int line;
  };
  std::vector<Found> found;
  int radix = 16;
  bool areaSeen = false;
  bool inSymbols = false;
  bool narrow = false;
  MapArea area;
  SymbolsBuilder builder;

  LineReader lines(file);
  std::string_view text;
  while (lines.Next(text)) {
    if (text.empty() || text.starts_with("ASxxxx") || text.starts_with("-----")) continue;
    if (const int named = RadixOf(text); named != 0) {
      radix = named;
      continue;
    }
    if (text.starts_with("Area ")) {
      inSymbols = false;
      area = MapArea();
      continue;
    }
    if (text.starts_with("Value ")) {
      inSymbols = true;
      continue;
    }
    // The files and libraries linked and the base addresses given follow
    // the last area; none of it names a symbol.
    if (text.starts_with("Files Linked")) break;
    if (!inSymbols) {
      std::uint32_t begin = 0;
      std::uint32_t size = 0;
      if (ParseMapArea(text, radix, area, begin, size)) {
        areaSeen = true;
        if (area.kind == AreaKind::kCode) builder.AddCodeArea(begin, size);
      }
      continue;
    }
    if (!areaSeen) return Failure(LineFault(lines.number(), "符号出现在任何区段之前"_gbk));
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t bar = text.find('|', from);
      if (bar == std::string_view::npos) bar = text.size();
      narrow = narrow || bar < text.size();
      const std::string_view entry = Trim(text.substr(from, bar - from));
      from = bar + 1;
      if (entry.empty()) continue;
      std::uint32_t value = 0;
      std::string_view name;
      if (!ParseMapEntry(entry, radix, value, name)) {
        return Failure(LineFault(lines.number(), "看不懂这一行（应为“地址 名字 模块”）"_gbk));
      }
      if (area.kind == AreaKind::kSkip || name.starts_with('.')) continue;
      if (IsAreaBound(name)) continue;
      const bool functionArea = area.kind == AreaKind::kCode && !IsDataInCode(area.name);
      found.push_back({name, value, area.kind, functionArea, lines.number()});
    }
  }
  if (!areaSeen) return Failure("不是 SDCC 的链接映射文件（.map）"_gbk);

  // Without -w the map cuts names to nine characters: a debug name or line
  // symbol that long may have lost its line number or its block, and is not
  // read. A plain name stays, cut or not.
  constexpr std::size_t kNarrowName = 9;
  auto cut = [&](std::string_view name) {
    return narrow && name.size() >= kNarrowName && name.find_first_of("$.") != std::string_view::npos;
  };
  std::map<std::string_view, std::uint32_t> endAddress;  // a function's last instruction, by scope and name
  for (const Found& entry : found) {
    const DebugName debug = ParseDebugName(entry.name);
    if (debug.end && !cut(entry.name)) endAddress[debug.key] = entry.value;
  }
  for (const Found& entry : found) {
    const DebugName debug = ParseDebugName(entry.name);
    if (debug.end || cut(entry.name)) continue;
    ByteText fault;
    std::string_view module;
    int asmLine = 0;
    if (debug.kind == DebugName::Kind::kCLine || debug.kind == DebugName::Kind::kAsmLine) {
      if (entry.kind == AreaKind::kCode) fault = builder.AddLine(debug, entry.value);
    } else if (entry.kind == AreaKind::kCode && ParseLineSymbol(entry.name, module, asmLine)) {
      DebugName line;
      line.kind = DebugName::Kind::kAsmLine;
      line.file = module;
      line.line = asmLine;
      fault = builder.AddLine(line, entry.value);
    } else if (debug.kind != DebugName::Kind::kNone || entry.name.find('$') == std::string_view::npos) {
      Symbol symbol;
      symbol.address = entry.value;
      switch (entry.kind) {
        case AreaKind::kCode: symbol.space = SymbolSpace::kCode; break;
        case AreaKind::kInternal: symbol.space = SymbolSpace::kData; break;
        case AreaKind::kIdata: symbol.space = SymbolSpace::kIdata; break;
        case AreaKind::kXdata: symbol.space = SymbolSpace::kXdata; break;
        case AreaKind::kBit:
          symbol.space = SymbolSpace::kBit;
          symbol.size = 1;
          break;
        case AreaKind::kSkip: continue;
      }
      if (debug.kind == DebugName::Kind::kNone) {
        symbol.name = CName(entry.name);
        symbol.function = entry.functionArea && entry.name.starts_with('_');
      } else {
        symbol.name = std::string(debug.name);
        if (debug.kind == DebugName::Kind::kLocal) symbol.scope = std::string(debug.function);
        if (auto end = endAddress.find(debug.key); end != endAddress.end() && entry.kind == AreaKind::kCode) {
          symbol.function = true;
          symbol.size = FunctionSize(entry.value, end->second);
        }
      }
      fault = builder.AddSymbol(std::move(symbol));
    }
    if (!fault.empty()) return Failure(LineFault(entry.line, fault));
  }
  if (builder.empty()) {
    return Failure("文件里没有符号：汇编程序的标号要用“::”或 .globl 声明成全局的，才会写进 .map"_gbk);
  }
  return Success(builder);
}

// ---------------------------------------------------------------------------
// .noi: sdld -j, one "DEF name 0xvalue" a line and a LOAD of the HEX file.
// NoICE knows one address space, so nothing says whether a plain name is
// code or data: only SDCC's debug names are read (functions, whose end the
// file also gives, and lines), and the assembler's "module.line" symbols.

SymbolsRead ReadNoi(std::string_view file) {
  struct Def {
    std::string_view name;
    std::uint32_t value;
    int line;
  };
  std::vector<Def> defs;
  std::set<std::string_view> plainNames;
  std::map<std::string_view, std::uint32_t> endAddress;
  bool recognised = false;

  LineReader lines(file);
  std::string_view text;
  while (lines.Next(text)) {
    const Words words = SplitWords(text);
    if (words.count == 0) continue;
    if (EqualsNoCase(words.word[0], "LOAD")) recognised = true;
    if (!EqualsNoCase(words.word[0], "DEF")) continue;
    recognised = true;
    std::uint32_t value = 0;
    if (words.count != 3 || words.more) return Failure(LineFault(lines.number(), "DEF 应为“DEF 名字 值”"_gbk));
    const std::string_view digits = words.word[2];
    if (!(digits.starts_with("0x") || digits.starts_with("0X")) || !ParseNumber(digits.substr(2), 16, value)) {
      return Failure(LineFault(lines.number(), "值不是“0x”开头的十六进制数"_gbk));
    }
    const std::string_view name = words.word[1];
    const DebugName debug = ParseDebugName(name);
    if (debug.end) {
      endAddress[debug.key] = value;
    } else {
      if (name.find('$') == std::string_view::npos) plainNames.insert(name);
      defs.push_back({name, value, lines.number()});
    }
  }
  if (!recognised) return Failure("不是 NoICE 符号文件（.noi）"_gbk);

  SymbolsBuilder builder;
  for (const Def& def : defs) {
    const DebugName debug = ParseDebugName(def.name);
    ByteText fault;
    std::string_view module;
    int asmLine = 0;
    if (debug.kind == DebugName::Kind::kCLine || debug.kind == DebugName::Kind::kAsmLine) {
      fault = builder.AddLine(debug, def.value);
    } else if (debug.kind == DebugName::Kind::kNone) {
      // "P1.0" is a bit of P1, which the file defines too; a module is no
      // symbol.
      if (ParseLineSymbol(def.name, module, asmLine) && !plainNames.contains(module)) {
        DebugName line;
        line.kind = DebugName::Kind::kAsmLine;
        line.file = module;
        line.line = asmLine;
        fault = builder.AddLine(line, def.value);
      }
    } else if (auto end = endAddress.find(debug.key); end != endAddress.end()) {
      Symbol symbol;
      symbol.name = std::string(debug.name);
      symbol.address = def.value;
      symbol.function = true;
      symbol.size = FunctionSize(def.value, end->second);
      fault = builder.AddSymbol(std::move(symbol));
    }
    if (!fault.empty()) return Failure(LineFault(def.line, fault));
  }
  if (builder.empty()) {
    return Failure("文件里没有认得出的代码符号：.noi 不分代码和数据，用 --debug 编译，函数名和行号才认得出来"_gbk);
  }
  return Success(builder);
}

// ---------------------------------------------------------------------------
// .sym: the assembler's symbol table of one module, then its area table:
//    2 start      000100 R        a label, in area 2, relative to it
//      flag    =  000020          an equate
//      __divuint  ****** GX       defined in another module
//    2 CSEG0      size  16   flags 28
// Without -w three entries share a line, separated by "|", names cut to
// eight characters. A label's value is final only in an absolute area
// (flags 08): elsewhere the linker has yet to place the area.

SymbolsRead ReadSym(std::string_view file) {
  struct Entry {
    std::uint32_t area;
    std::string_view name;
    std::uint32_t value;
    int line;
  };
  struct Area {
    std::string_view name;
    std::uint32_t flags;
  };
  constexpr std::uint32_t kAbsolute = 0x08;
  constexpr std::uint32_t kCodeArea = 0x20;
  constexpr std::uint32_t kXdataArea = 0x40;
  constexpr std::uint32_t kBitArea = 0x80;

  std::vector<Entry> entries;
  std::map<std::uint32_t, Area> areas;
  std::set<std::string_view> plainNames;
  int radix = 16;
  enum class Section { kNone, kSymbols, kAreas } section = Section::kNone;
  bool recognised = false;
  bool narrow = false;

  LineReader lines(file);
  std::string_view text;
  while (lines.Next(text)) {
    if (text.empty() || text.starts_with("ASxxxx")) continue;
    if (const int named = RadixOf(text); named != 0) {
      radix = named;
      continue;
    }
    if (text == "Symbol Table") {
      section = Section::kSymbols;
      recognised = true;
      continue;
    }
    if (text == "Area Table") {
      section = Section::kAreas;
      recognised = true;
      continue;
    }
    if (section == Section::kAreas) {
      const Words words = SplitWords(text);
      std::uint32_t index = 0;
      std::uint32_t flags = 0;
      if (words.count >= 6 && words.word[2] == "size" && words.word[4] == "flags" &&
          ParseNumber(words.word[0], radix, index) && ParseNumber(words.word[5], radix, flags)) {
        areas[index] = {words.word[1], flags};
      }
      continue;
    }
    if (section != Section::kSymbols) continue;
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t bar = text.find('|', from);
      if (bar == std::string_view::npos) bar = text.size();
      narrow = narrow || bar < text.size();
      const std::string_view cell = Trim(text.substr(from, bar - from));
      from = bar + 1;
      if (cell.empty()) continue;
      const std::size_t equals = cell.find('=');
      if (equals != std::string_view::npos) {
        // An equate; its name still tells a bit such as "P1.0" from a line.
        const Words words = SplitWords(cell.substr(0, equals));
        if (words.count == 1) plainNames.insert(words.word[0]);
        continue;
      }
      const Words words = SplitWords(cell);
      std::uint32_t index = 0;
      std::uint32_t value = 0;
      const bool flagsOnly = words.count == 3 && words.word[2].find_first_not_of("GLRX") == std::string_view::npos;
      if (flagsOnly && (words.word[1].starts_with('*') || ParseNumber(words.word[1], radix, value))) {
        continue;  // no area: undefined here, or absolute
      }
      if (words.count < 3 || words.count > 4 || !ParseNumber(words.word[0], radix, index) ||
          !ParseNumber(words.word[2], radix, value)) {
        return Failure(LineFault(lines.number(), "看不懂这一项（应为“区段 名字 值 标志”）"_gbk));
      }
      entries.push_back({index, words.word[1], value, lines.number()});
      if (words.word[1].find('$') == std::string_view::npos) plainNames.insert(words.word[1]);
    }
  }
  if (!recognised) return Failure("不是 SDCC 汇编器的符号表（.sym）"_gbk);

  // Without -w names are cut to eight characters, as in the map.
  constexpr std::size_t kNarrowName = 8;
  SymbolsBuilder builder;
  int relocatable = 0;
  for (const Entry& entry : entries) {
    if (narrow && entry.name.size() >= kNarrowName && entry.name.find_first_of("$.") != std::string_view::npos) {
      continue;
    }
    const auto area = areas.find(entry.area);
    if (area == areas.end() || !(area->second.flags & kAbsolute)) {
      ++relocatable;
      continue;
    }
    const std::uint32_t flags = area->second.flags;
    const AreaKind kind =
        KindOfArea(area->second.name, (flags & kCodeArea) != 0, (flags & kXdataArea) != 0, (flags & kBitArea) != 0);
    const DebugName debug = ParseDebugName(entry.name);
    ByteText fault;
    std::string_view module;
    int asmLine = 0;
    if (entry.name.starts_with('.') || kind == AreaKind::kSkip) continue;
    if (debug.kind == DebugName::Kind::kCLine || debug.kind == DebugName::Kind::kAsmLine) {
      if (kind == AreaKind::kCode) fault = builder.AddLine(debug, entry.value);
    } else if (debug.kind != DebugName::Kind::kNone || entry.name.find('$') != std::string_view::npos) {
      continue;
    } else if (ParseLineSymbol(entry.name, module, asmLine) && !plainNames.contains(module)) {
      if (kind != AreaKind::kCode) continue;
      DebugName line;
      line.kind = DebugName::Kind::kAsmLine;
      line.file = module;
      line.line = asmLine;
      fault = builder.AddLine(line, entry.value);
    } else {
      Symbol symbol;
      symbol.name = CName(entry.name);
      symbol.address = entry.value;
      switch (kind) {
        case AreaKind::kCode:
          symbol.space = SymbolSpace::kCode;
          symbol.function = entry.name.starts_with('_') && !IsDataInCode(area->second.name);
          break;
        case AreaKind::kInternal: symbol.space = SymbolSpace::kData; break;
        case AreaKind::kIdata: symbol.space = SymbolSpace::kIdata; break;
        case AreaKind::kXdata: symbol.space = SymbolSpace::kXdata; break;
        case AreaKind::kBit:
          symbol.space = SymbolSpace::kBit;
          symbol.size = 1;
          break;
        case AreaKind::kSkip: continue;
      }
      fault = builder.AddSymbol(std::move(symbol));
    }
    if (!fault.empty()) return Failure(LineFault(entry.line, fault));
  }
  if (builder.empty()) {
    if (relocatable > 0) {
      return Failure("这个模块的标号在可重定位的区段里，链接后才有地址：请改用链接器给出的 .map、.noi 或 .cdb 文件"_gbk);
    }
    return Failure("文件里没有符号"_gbk);
  }
  return Success(builder);
}

enum class FileKind { kNone, kMap, kNoi, kSym, kCdb };

FileKind KindOfName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return FileKind::kNone;
  const std::string_view extension = name.substr(dot + 1);
  if (EqualsNoCase(extension, "map")) return FileKind::kMap;
  if (EqualsNoCase(extension, "noi")) return FileKind::kNoi;
  if (EqualsNoCase(extension, "sym")) return FileKind::kSym;
  if (EqualsNoCase(extension, "cdb")) return FileKind::kCdb;
  return FileKind::kNone;
}

// What the first line that says anything shows the file to be.
FileKind KindOfContent(std::string_view file) {
  LineReader lines(file);
  std::string_view text;
  while (lines.Next(text)) {
    if (text.empty()) continue;
    if (text.starts_with("ASxxxx Linker")) return FileKind::kMap;
    if (text.starts_with("ASxxxx Assembler")) return FileKind::kSym;
    if (text.size() > 2 && text[1] == ':' && std::string_view("MFSLT").find(text[0]) != std::string_view::npos) {
      return FileKind::kCdb;
    }
    const Words words = SplitWords(text);
    if (EqualsNoCase(words.word[0], "DEF") || EqualsNoCase(words.word[0], "LOAD")) return FileKind::kNoi;
    return FileKind::kNone;
  }
  return FileKind::kNone;
}

// Which of the variables' lookup groups a space's lookup goes to; -1 for code.
int GroupOf(SymbolSpace space, std::uint32_t address) {
  switch (space) {
    case SymbolSpace::kData: return address < 0x80 ? 0 : 1;
    case SymbolSpace::kIdata: return 0;
    case SymbolSpace::kSfr: return 1;
    case SymbolSpace::kBit: return 2;
    case SymbolSpace::kXdata: return 3;
    case SymbolSpace::kCode: return -1;
  }
  return -1;
}

// Of several names for one address, the one to show: a function's entry
// before a plain label, a global before a function's static, the learner's
// names before the library's and the compiler's own (which keep an
// underscore), then the shorter.
bool Preferred(const Symbol& a, const Symbol& b) {
  return std::forward_as_tuple(!a.function, !a.scope.empty(), a.name.starts_with('_'), a.name.size(), a.name, a.scope) <
         std::forward_as_tuple(!b.function, !b.scope.empty(), b.name.starts_with('_'), b.name.size(), b.name, b.scope);
}

std::string Qualified(const Symbol& symbol) {
  return symbol.scope.empty() ? symbol.name : symbol.scope + "." + symbol.name;
}

std::string WithOffset(std::string name, std::uint32_t offset) {
  if (offset != 0) {
    name += '+';
    name += std::to_string(offset);
  }
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Symbols

void Symbols::Merge(const Symbols& other) {
  symbols_.insert(symbols_.end(), other.symbols_.begin(), other.symbols_.end());
  lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
  codeAreas_.insert(codeAreas_.end(), other.codeAreas_.begin(), other.codeAreas_.end());
  Index();
}

void Symbols::Index() {
  // The same name at the same place, from two records or two files: one
  // symbol with what each knew.
  std::sort(symbols_.begin(), symbols_.end(), [](const Symbol& a, const Symbol& b) {
    return std::tie(a.space, a.address, a.name, a.scope) < std::tie(b.space, b.address, b.name, b.scope);
  });
  std::vector<Symbol> merged;
  merged.reserve(symbols_.size());
  for (Symbol& symbol : symbols_) {
    if (!merged.empty()) {
      Symbol& last = merged.back();
      if (last.space == symbol.space && last.address == symbol.address && last.name == symbol.name &&
          last.scope == symbol.scope) {
        last.function = last.function || symbol.function;
        last.size = std::max(last.size, symbol.size);
        continue;
      }
    }
    merged.push_back(std::move(symbol));
  }
  std::stable_sort(merged.begin(), merged.end(), [](const Symbol& a, const Symbol& b) {
    if (a.space != b.space) return a.space < b.space;
    if (a.address != b.address) return a.address < b.address;
    return Preferred(a, b);
  });
  symbols_ = std::move(merged);

  std::sort(lines_.begin(), lines_.end(), [](const SourceLine& a, const SourceLine& b) {
    return std::tie(a.address, a.assembly, a.file, a.line) < std::tie(b.address, b.assembly, b.file, b.line);
  });
  lines_.erase(std::unique(lines_.begin(), lines_.end(),
                           [](const SourceLine& a, const SourceLine& b) {
                             return a.address == b.address && a.assembly == b.assembly && a.line == b.line &&
                                    a.file == b.file;
                           }),
               lines_.end());

  // Areas listed on several pages, or by two files, count once; areas that
  // overlap (absolute ones may) are one.
  std::sort(codeAreas_.begin(), codeAreas_.end(),
            [](const Range& a, const Range& b) { return std::tie(a.begin, a.end) < std::tie(b.begin, b.end); });
  std::vector<Range> areas;
  for (const Range& range : codeAreas_) {
    if (!areas.empty() && range.begin < areas.back().end) {
      areas.back().end = std::max(areas.back().end, range.end);
    } else {
      areas.push_back(range);
    }
  }
  codeAreas_ = std::move(areas);
  auto areaEnd = [this](std::uint32_t address) -> std::uint32_t {
    auto after = std::upper_bound(codeAreas_.begin(), codeAreas_.end(), address,
                                  [](std::uint32_t value, const Range& range) { return value < range.begin; });
    if (after != codeAreas_.begin() && address < std::prev(after)->end) return std::prev(after)->end;
    return kCodeSpace;
  };

  labels_.clear();
  std::vector<Range> functions;  // the code of each function of known size
  std::vector<std::uint32_t> entries;  // every function's entry
  for (std::uint32_t i = 0; i < symbols_.size(); ++i) {
    const Symbol& symbol = symbols_[i];
    if (symbol.space != SymbolSpace::kCode) continue;
    if (symbol.function) {
      entries.push_back(symbol.address);
      if (symbol.size > 0) functions.push_back({symbol.address, symbol.address + symbol.size});
    }
    if (!labels_.empty() && labels_.back().address == symbol.address) continue;
    const std::uint32_t reach = symbol.size > 0 ? symbol.address + symbol.size
                                                : std::min(symbol.address + kLabelReach, areaEnd(symbol.address));
    labels_.push_back({symbol.address, std::min(reach, kCodeSpace), i});
  }

  for (auto& extents : extents_) extents.clear();
  for (std::uint32_t i = 0; i < symbols_.size(); ++i) {
    const Symbol& symbol = symbols_[i];
    const int group = GroupOf(symbol.space, symbol.address);
    if (group < 0) continue;
    const std::uint32_t size = std::max(symbol.size, 1);
    extents_[group].push_back({symbol.address, symbol.address + size, 0, i});
  }
  for (auto& extents : extents_) {
    std::stable_sort(extents.begin(), extents.end(),
                     [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
    std::uint32_t maxEnd = 0;
    for (Extent& extent : extents) {
      maxEnd = std::max(maxEnd, extent.end);
      extent.maxEnd = maxEnd;
    }
  }

  // A line's code runs to the next line's, but not past the end of the
  // function it is in, into the next function, or out of its area: the
  // library's code after a function has no lines of its own.
  std::sort(functions.begin(), functions.end(),
            [](const Range& a, const Range& b) { return std::tie(a.begin, a.end) < std::tie(b.begin, b.end); });
  std::sort(entries.begin(), entries.end());
  auto spanEnd = [&](std::uint32_t begin, std::uint32_t next) {
    std::uint32_t end = std::min(next, areaEnd(begin));
    auto after = std::upper_bound(entries.begin(), entries.end(), begin);
    if (after != entries.end()) end = std::min(end, *after);
    auto function = std::upper_bound(functions.begin(), functions.end(), begin,
                                     [](std::uint32_t value, const Range& range) { return value < range.begin; });
    if (function != functions.begin() && begin < std::prev(function)->end) {
      end = std::min(end, std::prev(function)->end);
    }
    return end;
  };
  auto buildSpans = [&](bool assembly, std::vector<LineSpan>& spans) {
    spans.clear();
    for (std::uint32_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].assembly != assembly) continue;
      // Of the lines that start at one address (a function's opening line
      // and its first statement), the later one is what runs there.
      if (!spans.empty() && lines_[spans.back().line].address == lines_[i].address) {
        if (lines_[i].line > lines_[spans.back().line].line) spans.back().line = i;
        continue;
      }
      spans.push_back({lines_[i].address, 0, i});
    }
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const std::uint32_t next = i + 1 < spans.size() ? spans[i + 1].begin : kCodeSpace;
      spans[i].end = spanEnd(spans[i].begin, next);
    }
  };
  buildSpans(false, cSpans_);
  buildSpans(true, asmSpans_);
}

const Symbol* Symbols::CodeLabelAt(std::uint16_t address) const {
  auto found = std::lower_bound(labels_.begin(), labels_.end(), address,
                                [](const Label& label, std::uint32_t value) { return label.address < value; });
  if (found == labels_.end() || found->address != address) return nullptr;
  return &symbols_[found->symbol];
}

std::string Symbols::NameCode(std::uint16_t address) const {
  auto after = std::upper_bound(labels_.begin(), labels_.end(), address,
                                [](std::uint32_t value, const Label& label) { return value < label.address; });
  if (after == labels_.begin()) return {};
  const Label& label = *std::prev(after);
  if (address >= label.reach) return {};
  return WithOffset(Qualified(symbols_[label.symbol]), address - label.address);
}

const Symbol* Symbols::DataSymbol(int group, std::uint32_t address, std::uint32_t& offset) const {
  const std::vector<Extent>& extents = extents_[group];
  auto after = std::upper_bound(extents.begin(), extents.end(), address,
                                [](std::uint32_t value, const Extent& extent) { return value < extent.begin; });
  const Extent* best = nullptr;
  for (auto at = after; at != extents.begin();) {
    --at;
    if (at->maxEnd <= address) break;
    if (at->end <= address) continue;
    // The walk meets the nearest start first; a global still wins over a
    // function's static that shares the byte (overlaid locals).
    if (best == nullptr || (symbols_[at->symbol].scope.empty() && !symbols_[best->symbol].scope.empty())) best = &*at;
  }
  if (best == nullptr) return nullptr;
  offset = address - best->begin;
  return &symbols_[best->symbol];
}

std::string Symbols::NameData(SymbolSpace space, std::uint32_t address) const {
  const int group = GroupOf(space, address);
  if (group < 0) return address < kCodeSpace ? NameCode(static_cast<std::uint16_t>(address)) : std::string();
  std::uint32_t offset = 0;
  const Symbol* symbol = DataSymbol(group, address, offset);
  return symbol == nullptr ? std::string() : WithOffset(Qualified(*symbol), offset);
}

const SourceLine* Symbols::LineAt(std::uint16_t address) const {
  for (const std::vector<LineSpan>* spans : {&cSpans_, &asmSpans_}) {
    auto after = std::upper_bound(spans->begin(), spans->end(), address,
                                  [](std::uint32_t value, const LineSpan& span) { return value < span.begin; });
    if (after == spans->begin()) continue;
    const LineSpan& span = *std::prev(after);
    if (address < span.end) return &lines_[span.line];
  }
  return nullptr;
}

bool IsSymbolFileName(std::string_view name) { return KindOfName(name) != FileKind::kNone; }

SymbolsRead ReadSymbolFile(std::string_view name, std::string_view bytes) {
  const FileKind named = KindOfName(name);
  if (named == FileKind::kNone) return Failure("不认识的文件类型：符号文件应是 .map、.noi、.sym 或 .cdb"_gbk);
  if (bytes.size() > kMaxSymbolFileBytes) return Failure("文件超过 8 MB"_gbk);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  bool hasText = false;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsBinary(byte)) return Failure("文件不是文本（含有二进制数据）"_gbk);
    if (!IsBlank(byte) && !IsLineEnd(byte)) hasText = true;
  }
  if (!hasText) return Failure("文件为空"_gbk);

  const FileKind content = KindOfContent(bytes);
  switch (content != FileKind::kNone ? content : named) {
    case FileKind::kMap: return ReadMap(bytes);
    case FileKind::kNoi: return ReadNoi(bytes);
    case FileKind::kSym: return ReadSym(bytes);
    case FileKind::kCdb: return ReadCdb(bytes);
    case FileKind::kNone: break;
  }
  return Failure("不认识的文件类型"_gbk);
}

}  // namespace board51
