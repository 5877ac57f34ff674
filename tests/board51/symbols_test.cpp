// The symbol files' readers, on what SDCC made of the programs in
// tests/board51/symbols/ when the tests were built: the linker's three
// files of one program must agree with each other and with the code in its
// HEX file. Then damaged and foreign files.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "board51/symbols.h"
#include "mcs51/hex.h"
#include "radixcore/gbk.h"

// The files, by name, such as "debug/counter.cdb" (symbols/symbols.cmake).
std::string_view SymbolTestFile(std::string_view name);

namespace board51 {
namespace {

Symbols Read(std::string_view name) {
  const std::string_view bytes = SymbolTestFile(name);
  EXPECT_FALSE(bytes.empty()) << name;
  SymbolsRead read = ReadSymbolFile(name, bytes);
  EXPECT_TRUE(read.ok) << name << ": " << Utf8FromGbk(read.message);
  EXPECT_TRUE(read.message.empty()) << name;
  return std::move(read.symbols);
}

std::unique_ptr<mcs51::CodeImage> Code(std::string_view name) {
  mcs51::HexLoad load = mcs51::ReadIntelHex(SymbolTestFile(name));
  EXPECT_TRUE(load.ok) << name << ": " << Utf8FromGbk(load.message);
  return std::move(load.image);
}

// The symbol of that name and scope outside the SFRs and their bits (which
// the C headers name in every module), or nullptr.
const Symbol* Find(const Symbols& symbols, std::string_view name, std::string_view scope = "") {
  for (const Symbol& symbol : symbols.symbols()) {
    if (symbol.space == SymbolSpace::kSfr || (symbol.space == SymbolSpace::kBit && symbol.address >= 0x80)) continue;
    if (symbol.name == name && symbol.scope == scope) return &symbol;
  }
  return nullptr;
}

std::uint32_t AddressOf(const Symbols& symbols, std::string_view name, std::string_view scope = "") {
  const Symbol* symbol = Find(symbols, name, scope);
  EXPECT_NE(symbol, nullptr) << name;
  return symbol == nullptr ? 0 : symbol->address;
}

std::vector<std::string> LinesOf(const Symbols& symbols, bool assembly) {
  std::vector<std::string> lines;
  for (const SourceLine& line : symbols.lines()) {
    if (line.assembly != assembly) continue;
    lines.push_back(line.file + ":" + std::to_string(line.line) + "@" + std::to_string(line.address));
  }
  return lines;
}

std::vector<std::uint8_t> Bytes(const mcs51::CodeImage& image, std::uint32_t address, std::size_t count) {
  return {image.bytes.begin() + address, image.bytes.begin() + address + count};
}

std::vector<std::uint8_t> Ljmp(std::uint32_t target) {
  return {0x02, static_cast<std::uint8_t>(target >> 8), static_cast<std::uint8_t>(target)};
}

// Whether the code from `from` to `to` holds LCALL target.
bool Calls(const mcs51::CodeImage& image, std::uint32_t from, std::uint32_t to, std::uint32_t target) {
  for (std::uint32_t at = from; at + 2 < to; ++at) {
    if (Bytes(image, at, 3) == std::vector<std::uint8_t>{0x12, static_cast<std::uint8_t>(target >> 8),
                                                         static_cast<std::uint8_t>(target)}) {
      return true;
    }
  }
  return false;
}

TEST(SymbolFiles, TheLinkersThreeFilesOfOneProgramAgree) {
  const Symbols map = Read("debug/counter.map");
  const Symbols noi = Read("debug/counter.noi");
  const Symbols cdb = Read("debug/counter.cdb");

  int functions = 0;
  for (const Symbol& function : cdb.symbols()) {
    if (!function.function) continue;
    ++functions;
    SCOPED_TRACE(function.name);
    for (const Symbols* other : {&map, &noi}) {
      const Symbol* same = Find(*other, function.name);
      ASSERT_NE(same, nullptr);
      EXPECT_TRUE(same->function);
      EXPECT_EQ(same->address, function.address);
      EXPECT_EQ(same->size, function.size);
    }
  }
  EXPECT_EQ(functions, 4);  // timer0_isr, main, scale, add_sample

  // Every variable both files name, in the same place; the map gives no
  // sizes, the .cdb gives them from the types.
  for (const auto& [name, scope, space, size] : std::vector<std::tuple<std::string, std::string, SymbolSpace, int>>{
           {"counter", "", SymbolSpace::kData, 1},
           {"ticks", "", SymbolSpace::kData, 1},
           {"calls", "main", SymbolSpace::kData, 1},
           {"calls", "add_sample", SymbolSpace::kData, 1},
           {"total", "", SymbolSpace::kData, 2},
           {"next", "", SymbolSpace::kData, 1},
           {"buffer", "", SymbolSpace::kIdata, 8},
           {"samples", "", SymbolSpace::kXdata, 8},
           {"history", "", SymbolSpace::kXdata, 16},
           {"table", "", SymbolSpace::kCode, 4}}) {
    SCOPED_TRACE(name);
    const Symbol* fromCdb = Find(cdb, name, scope);
    const Symbol* fromMap = Find(map, name, scope);
    ASSERT_NE(fromCdb, nullptr);
    ASSERT_NE(fromMap, nullptr);
    EXPECT_EQ(fromCdb->space, space);
    EXPECT_EQ(fromMap->space, space);
    EXPECT_EQ(fromMap->address, fromCdb->address);
    EXPECT_EQ(fromCdb->size, size);
  }
  // Absolute variables are only placed in the .cdb; bit variables nowhere,
  // as SDCC 4.2's linker writes no address for them.
  EXPECT_EQ(AddressOf(cdb, "fixed"), 0x30u);
  EXPECT_EQ(AddressOf(cdb, "port_image"), 0x1000u);
  EXPECT_EQ(Find(map, "fixed"), nullptr);
  EXPECT_EQ(Find(cdb, "ready"), nullptr);

  EXPECT_FALSE(LinesOf(cdb, false).empty());
  EXPECT_FALSE(LinesOf(cdb, true).empty());
  for (const bool assembly : {false, true}) {
    EXPECT_EQ(LinesOf(map, assembly), LinesOf(cdb, assembly));
    EXPECT_EQ(LinesOf(noi, assembly), LinesOf(cdb, assembly));
  }
}

TEST(SymbolFiles, NamesPointAtTheCodeTheHexHolds) {
  Symbols symbols = Read("debug/counter.map");
  symbols.Merge(Read("debug/counter.cdb"));
  const auto image = Code("debug/counter.ihx");
  ASSERT_NE(image, nullptr);

  const std::uint32_t isr = AddressOf(symbols, "timer0_isr");
  const std::uint32_t main = AddressOf(symbols, "main");
  EXPECT_EQ(Bytes(*image, 0x000B, 3), Ljmp(isr));  // timer 0's vector
  EXPECT_EQ(Bytes(*image, AddressOf(symbols, "_sdcc_program_startup"), 3), Ljmp(main));
  EXPECT_EQ(Bytes(*image, AddressOf(symbols, "table"), 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  const std::uint32_t mainEnd = main + Find(symbols, "main")->size;
  EXPECT_TRUE(Calls(*image, main, mainEnd, AddressOf(symbols, "add_sample")));
  EXPECT_TRUE(Calls(*image, main, mainEnd, AddressOf(symbols, "blink")));  // the assembly module's

  // The ISR's first line, "ticks++;", is INC ticks.
  const SourceLine* line = symbols.LineAt(static_cast<std::uint16_t>(isr));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->file, "counter.c");
  EXPECT_EQ(line->line, 19);
  const auto ticks = static_cast<std::uint8_t>(AddressOf(symbols, "ticks"));
  EXPECT_EQ(Bytes(*image, isr, 2), (std::vector<std::uint8_t>{0x05, ticks}));
}

TEST(SymbolFiles, AddressesByNameInEachMemory) {
  const Symbols cdb = Read("debug/counter.cdb");
  Symbols symbols = Read("debug/counter.map");
  symbols.Merge(cdb);
  const std::uint32_t main = AddressOf(symbols, "main");
  const std::uint32_t blink = AddressOf(symbols, "blink");
  const std::uint32_t table = AddressOf(symbols, "table");

  ASSERT_NE(symbols.CodeLabelAt(static_cast<std::uint16_t>(main)), nullptr);
  EXPECT_EQ(symbols.CodeLabelAt(static_cast<std::uint16_t>(main))->name, "main");
  EXPECT_TRUE(symbols.CodeLabelAt(static_cast<std::uint16_t>(main))->function);
  EXPECT_EQ(symbols.CodeLabelAt(static_cast<std::uint16_t>(main + 1)), nullptr);
  for (const auto& [address, name] : std::vector<std::pair<std::uint32_t, std::string>>{
           {main, "main"},
           {main + 3, "main+3"},
           {blink + 2, "blink+2"},  // a label of unknown size, inside its area
           {table + 3, "table+3"},
           {table + 4, ""},  // past the table, past the area
           {0x0003, ""},     // the vectors carry no label
       }) {
    EXPECT_EQ(symbols.NameCode(static_cast<std::uint16_t>(address)), name) << address;
  }
  // The .cdb alone knows where the C functions end: the assembly routine
  // after them has no name there.
  EXPECT_EQ(cdb.NameCode(static_cast<std::uint16_t>(blink)), "");

  const std::uint32_t buffer = AddressOf(symbols, "buffer");
  for (const auto& [space, address, name] : std::vector<std::tuple<SymbolSpace, std::uint32_t, std::string>>{
           {SymbolSpace::kData, AddressOf(symbols, "counter"), "counter"},
           {SymbolSpace::kData, AddressOf(symbols, "total") + 1, "total+1"},
           {SymbolSpace::kData, AddressOf(symbols, "calls", "main"), "main.calls"},
           {SymbolSpace::kIdata, buffer + 2, "buffer+2"},
           {SymbolSpace::kData, buffer + 2, "buffer+2"},  // one RAM, two ways to reach it
           {SymbolSpace::kData, 0x30, "fixed"},
           {SymbolSpace::kData, 0x7F, ""},
           {SymbolSpace::kXdata, AddressOf(symbols, "samples") + 7, "samples+7"},
           {SymbolSpace::kXdata, 0x1000, "port_image"},
           {SymbolSpace::kSfr, 0x90, "P1"},
           {SymbolSpace::kData, 0x90, "P1"},  // direct addresses from 80 are SFRs
           {SymbolSpace::kBit, 0x90, "P1_0"},
           {SymbolSpace::kCode, table + 1, "table+1"},
       }) {
    EXPECT_EQ(symbols.NameData(space, address), name) << address;
  }

  const SourceLine* line = symbols.LineAt(static_cast<std::uint16_t>(main));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->line, 28);  // the first statement, not "void main(void)" at the same address
  line = symbols.LineAt(static_cast<std::uint16_t>(blink + 1));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->assembly);
  EXPECT_EQ(line->file + ":" + std::to_string(line->line), "blink.asm:7");
  // The library's code after the program's own has no line.
  EXPECT_EQ(symbols.LineAt(static_cast<std::uint16_t>(AddressOf(symbols, "_sdcc_external_startup"))), nullptr);
}

TEST(SymbolFiles, AnAssemblyProgramThatPlacesItself) {
  const Symbols narrow = Read("asm/vectors.sym");
  const Symbols wide = Read("asm/vectors_wide.sym");
  const auto image = Code("asm/vectors.ihx");
  ASSERT_NE(image, nullptr);

  for (const Symbols* symbols : {&narrow, &wide}) {
    ASSERT_EQ(symbols->symbols().size(), 4u);  // start, loop, timer0, ticks
    const std::uint32_t start = AddressOf(*symbols, "start");
    EXPECT_EQ(Bytes(*image, 0x0000, 3), Ljmp(start));
    EXPECT_EQ(Bytes(*image, 0x000B, 3), Ljmp(AddressOf(*symbols, "timer0")));
    EXPECT_EQ(Bytes(*image, start, 3), (std::vector<std::uint8_t>{0x75, 0x81, 0x60}));  // MOV SP,#60h
    EXPECT_EQ(symbols->NameCode(static_cast<std::uint16_t>(start + 4)), "start+4");
    EXPECT_EQ(symbols->NameData(SymbolSpace::kData, 0x30), "ticks");
  }
  // The map lists the one global label; the narrow table cuts the line
  // symbols' names, so only the wide one has lines, the same as the linker's.
  const Symbols map = Read("asm/vectors.map");
  ASSERT_EQ(map.symbols().size(), 1u);
  EXPECT_EQ(map.symbols()[0].address, AddressOf(wide, "timer0"));
  EXPECT_TRUE(narrow.lines().empty());
  EXPECT_FALSE(wide.lines().empty());
  EXPECT_EQ(LinesOf(Read("asm/vectors.noi"), true), LinesOf(wide, true));
  EXPECT_EQ(LinesOf(Read("asm/vectors.cdb"), true), LinesOf(wide, true));
  const SourceLine* line = wide.LineAt(static_cast<std::uint16_t>(AddressOf(wide, "loop") + 2));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->file + ":" + std::to_string(line->line), "vectors.asm:19");  // MOV P1,A
}

TEST(SymbolFiles, WithoutDebugTheMapStillHasTheGlobals) {
  const Symbols map = Read("plain/counter.map");
  const auto image = Code("plain/counter.ihx");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Bytes(*image, AddressOf(map, "_sdcc_program_startup"), 3), Ljmp(AddressOf(map, "main")));
  EXPECT_TRUE(Find(map, "main")->function);
  EXPECT_NE(Find(map, "counter"), nullptr);
  EXPECT_EQ(Find(map, "ticks"), nullptr);  // a static
  EXPECT_TRUE(map.lines().empty());

  // What the others cannot tell, said so.
  for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
           {"plain/counter.noi", "文件里没有认得出的代码符号：.noi 不分代码和数据，用 --debug 编译，函数名和行号才认得出来"},
           {"debug/counter.sym", "这个模块的标号在可重定位的区段里，链接后才有地址：请改用链接器给出的 .map、.noi 或 .cdb 文件"},
       }) {
    const SymbolsRead read = ReadSymbolFile(name, SymbolTestFile(name));
    EXPECT_FALSE(read.ok) << name;
    EXPECT_EQ(Utf8FromGbk(read.message), message) << name;
    EXPECT_TRUE(read.symbols.empty()) << name;
  }
}

// A symbol section of a wide map, for the damaged map below.
const std::string kMapHead =
    "ASxxxx Linker V03.00 + NoICE + sdld,  page 1.\n"
    "Hexadecimal  [32-Bits]\n\n"
    "Area                                    Addr        Size        Decimal Bytes (Attributes)\n"
    "--------------------------------        ----        ----        ------- ----- ------------\n"
    "CSEG                                0000006D    000001A9 =         425. bytes (REL,CON,CODE)\n\n"
    "      Value  Global                              Global Defined In Module\n"
    "      -----  --------------------------------   ------------------------\n";

TEST(SymbolFiles, DamagedAndForeignFilesSayWhy) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    std::string message;  // UTF-8
  };
  const std::vector<Case> cases = {
      {"empty", "p.map", "", "文件为空"},
      {"blank lines and page breaks", "p.cdb", "\r\n \n\f\n", "文件为空"},
      {"binary", "p.noi", std::string("DEF a 0x1\n\0\x01\x02", 13), "文件不是文本（含有二进制数据）"},
      {"too big", "p.map", std::string(kMaxSymbolFileBytes + 1, 'x'), "文件超过 8 MB"},
      {"not a symbol file's name", "p.hex", ":00000001FF\n", "不认识的文件类型：符号文件应是 .map、.noi、.sym 或 .cdb"},
      {"prose named .map", "p.MAP", "hello\n", "不是 SDCC 的链接映射文件（.map）"},
      {"prose named .noi", "p.noi", "hello\n", "不是 NoICE 符号文件（.noi）"},
      {"prose named .sym", "p.sym", "hello\n", "不是 SDCC 汇编器的符号表（.sym）"},
      {"prose named .cdb", "p.cdb", "hello\n", "不是 SDCC 的调试信息文件（.cdb）"},
      {"cdb: address not hex", "p.cdb", "M:m\nL:G$x$0_0$0:12G4\n", "第 2 行：地址应是十六进制数，至多 8 位"},
      {"cdb: address past 32 bits", "p.cdb", "L:C$a.c$3$0_0$1:123456789\n", "第 1 行：地址应是十六进制数，至多 8 位"},
      {"cdb: S record cut short", "p.cdb", "M:m\nS:G$x$0_0$0({1}SC:U\n", "第 2 行：记录不完整（应为“名字(类型),空间,…”）"},
      {"cdb: L record without address", "p.cdb", "L:G$x$0_0$0\n", "第 1 行：记录不完整（应为“名字:地址”）"},
      {"cdb: function past 64 KB", "p.cdb", "S:G$f$0_0$0({2}DF,SV:S),C,0,0\r\nL:G$f$0$0:10000\r\n",
       "第 2 行：地址 0x10000 超出 64 KB 的代码空间"},
      {"cdb: line past 64 KB", "p.cdb", "L:C$a.c$3$0_0$1:FFFFF\n", "第 1 行：地址 0xFFFFF 超出 64 KB 的代码空间"},
      {"cdb: variable past internal RAM", "p.cdb", "S:G$v$0_0$0({1}SC:U),E,0,0\rL:G$v$0_0$0:100\r",
       "第 2 行：地址 0x0100 超出内部 RAM（00-FF）"},
      {"cdb: SFR below 80", "p.cdb", "S:G$R$0_0$0({1}SC:U),I,0,0\nL:G$R$0_0$0:20\n",
       "第 2 行：地址 0x0020 不是特殊功能寄存器的地址（80-FF）"},
      {"cdb: nothing placed", "p.cdb", "M:m\nS:Lm.f$i$1_0$1({1}SC:U),R,0,0,[r7]\n", "文件里没有符号和行号"},
      {"noi: DEF without value", "p.noi", "DEF main\n", "第 1 行：DEF 应为“DEF 名字 值”"},
      {"noi: value without 0x", "p.noi", "DEF G$f$0$0 0x10\nDEF XG$f$0$0 114\n", "第 2 行：值不是“0x”开头的十六进制数"},
      {"map: a line that is no symbol", "p.map", kMapHead + "C:   0000006D  _main   counter\nwhat is this\n",
       "第 11 行：看不懂这一行（应为“地址 名字 模块”）"},
      {"map: symbols before any area", "p.map", "ASxxxx Linker\n      Value  Global\nC: 0000006D _main\n",
       "第 3 行：符号出现在任何区段之前"},
      {"map: code past 64 KB", "p.map", kMapHead + "C:   00012345  _far   counter\n",
       "第 10 行：地址 0x12345 超出 64 KB 的代码空间"},
      {"sym: an entry that is no symbol", "p.sym", "ASxxxx Assembler V02.00\nSymbol Table\n  2 start\n",
       "第 3 行：看不懂这一项（应为“区段 名字 值 标志”）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SymbolsRead read = ReadSymbolFile(c.name, c.bytes);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(Utf8FromGbk(read.message), c.message);
    EXPECT_TRUE(read.symbols.empty());
  }
}

TEST(SymbolFiles, TheContentDecidesAndOddNamesPass) {
  // A .cdb saved under a map's name reads as what it is.
  SymbolsRead read = ReadSymbolFile("prog.map", "S:G$v$0_0$0({1}SC:U),E,0,0\nL:G$v$0_0$0:8\n");
  ASSERT_TRUE(read.ok) << Utf8FromGbk(read.message);
  EXPECT_EQ(read.symbols.NameData(SymbolSpace::kData, 8), "v");

  // A GBK file name, as SDCC writes it, passes through as it is.
  const std::string gbkFile = "测试.c"_gbk;
  read = ReadSymbolFile("prog.CDB", "\xEF\xBB\xBFL:C$" + gbkFile + "$3$0_0$1:6D\nL:C$" + gbkFile + "$4$0_0$1:70\n");
  ASSERT_TRUE(read.ok) << Utf8FromGbk(read.message);
  ASSERT_NE(read.symbols.LineAt(0x6F), nullptr);
  EXPECT_EQ(read.symbols.LineAt(0x6F)->file, gbkFile);
  EXPECT_EQ(read.symbols.LineAt(0x6F)->line, 3);

  // Two names for one place, and one name in two places, all stay; the
  // same one from two files counts once.
  read = ReadSymbolFile("prog.noi",
                        "DEF G$a$0$0 0x100\nDEF XG$a$0$0 0x10F\nDEF G$b$0$0 0x100\nDEF XG$b$0$0 0x100\n"
                        "DEF Fm$a$0$0 0x200\nDEF XFm$a$0$0 0x201\nLOAD prog.ihx\n");
  ASSERT_TRUE(read.ok) << Utf8FromGbk(read.message);
  Symbols symbols = read.symbols;
  symbols.Merge(read.symbols);
  EXPECT_EQ(symbols.symbols().size(), 3u);
  EXPECT_EQ(symbols.NameCode(0x100), "a");  // the longer function is no better; the name decides
  EXPECT_EQ(symbols.NameCode(0x10E), "a+14");
  EXPECT_EQ(symbols.NameCode(0x110), "");
  EXPECT_EQ(symbols.NameCode(0x201), "a+1");

  EXPECT_TRUE(IsSymbolFileName("C:\\课程\\Prog.Map"));
  EXPECT_TRUE(IsSymbolFileName("prog.noi"));
  EXPECT_FALSE(IsSymbolFileName("prog.hex"));
  EXPECT_FALSE(IsSymbolFileName("map"));
}

}  // namespace
}  // namespace board51
