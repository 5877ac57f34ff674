// What the debugger's views say of a board: the cells of the registers,
// RAM and SFRs with their marks and what a screen reader hears, the code
// listing's lines, the stops in words, and the hex a learner types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board51/views.h"
#include "hex_text.h"
#include "mcs51/sfr.h"
#include "radixcore/gbk.h"

namespace board51 {
namespace {

std::string U(const ByteText& text) { return Utf8FromGbk(text); }

TEST(Views, TypedHexIsReadAsLearnersWriteIt) {
  struct Row {
    const char* name;
    const char* typed;
    int digits;
    std::optional<unsigned> value;
  };
  const Row rows[] = {
      {"two digits", "5A", 2, 0x5A},       {"lower case", "5a", 2, 0x5A},    {"an H after", "5AH", 2, 0x5A},
      {"0x before", "0x5a", 2, 0x5A},      {"one digit", "7", 2, 7},         {"spaces round", " 3C ", 2, 0x3C},
      {"a word", "FFF0", 4, 0xFFF0},       {"too long", "123", 2, {}},       {"not hex", "5G", 2, {}},
      {"empty", "", 2, {}},                {"only an H", "H", 2, {}},        {"Chinese", "五", 2, {}},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseHex(operator""_gbk(row.typed, std::char_traits<char>::length(row.typed)), row.digits), row.value) << row.name;
}

// 0000 MOV SP,#2Fh ; 0003 LCALL 0008 ; 0006 SJMP 0006 ; 0008 PUSH ACC ; 000A RET
std::string StackProgram() { return HexText({0x75, 0x81, 0x2F, 0x12, 0x00, 0x08, 0x80, 0xFE, 0xC0, 0xE0, 0x22}); }

TEST(Views, RegistersAndRamMarkWhatChangedAndTheStack) {
  Board board;
  ASSERT_TRUE(board.Load(StackProgram()).ok);
  const Values before = Values::Of(board.cpu());
  for (int step = 0; step < 3; ++step) board.Step();  // into the routine, after the PUSH
  const auto sp = RegisterRow(board.cpu(), before, 10);
  EXPECT_EQ(sp[1].text, "32");
  EXPECT_EQ(sp[1].marks, kMarkChanged);
  EXPECT_EQ(U(sp[1].description), "堆栈指针 SP：32H，已改变");
  const auto a = RegisterRow(board.cpu(), before, 0);
  EXPECT_EQ(a[1].marks, 0);
  EXPECT_EQ(U(a[0].description), "累加器 A：00H");
  // The stack: from above where the program set SP (2F) up to SP.
  const Symbols none;
  for (const int address : {0x30, 0x31, 0x32}) {
    EXPECT_NE(IramCell(board, before, none, static_cast<std::uint8_t>(address)).marks & kMarkShaded, 0) << address;
  }
  EXPECT_EQ(IramCell(board, before, none, 0x2F).marks & kMarkShaded, 0);
  EXPECT_NE(U(IramCell(board, before, none, 0x30).description).find("在堆栈中"), std::string::npos);
  // The 8051 has no byte at 80H.
  EXPECT_EQ(IramCell(board, before, none, 0x80).text, "--");
}

TEST(Views, TheSfrsNameTheirBitsAndEachPortItsLatchAndPins) {
  Board board;
  // MOV TCON,#50h ; MOV P1,#0F0h ; SJMP $
  ASSERT_TRUE(board.Load(HexText({0x75, 0x88, 0x50, 0x75, 0x90, 0xF0, 0x80, 0xFE})).ok);
  board.Step();
  board.Step();
  board.SetKey(2, true);  // K3, on T0
  const Values before = Values::Of(board.cpu());
  std::vector<std::string> shown, heard;
  for (int row = 0; row < SfrRowCount(board.cpu()); ++row) {
    const auto cells = SfrRow(board, before, row);
    shown.push_back(U(cells[0].text) + "|" + U(cells[1].text) + "|" + U(cells[2].text));
    heard.push_back(U(cells[0].description));
  }
  const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has(shown, "TCON 88H|50|TR1 TR0"));
  EXPECT_TRUE(has(heard, "TCON（88H）= 50H：TF1 0，TR1 1，TF0 0，TR0 1，IE1 0，IT1 0，IE0 0，IT0 0"));
  EXPECT_TRUE(has(shown, "P1 90H|F0|锁存 F0H  引脚 F0H"));
  EXPECT_TRUE(has(shown, "P3 B0H|FF|锁存 FFH  引脚 EFH")) << "K3 holds P3.4 low";
  EXPECT_EQ(SfrRowCount(board.cpu()), 23) << "no timer 2 on the 8051";
}

TEST(Views, TheListingFollowsTheCodeNamesItAndKeepsTablesAsBytes) {
  Board board;
  ASSERT_TRUE(board.Load(StackProgram()).ok);
  Symbols symbols;  // none: addresses only
  Listing listing;
  listing.Rebuild(board.cpu(), board.loaded(), symbols);
  std::vector<std::string> lines;
  for (int row = 0; row < listing.rows(); ++row) {
    const auto cells = listing.Row(board, symbols, row);
    lines.push_back(U(cells[1].text) + " " + U(cells[2].text) + " " + U(cells[4].text));
  }
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "0000 75 81 2F MOV SP,#0x2F");
  EXPECT_EQ(lines[1], "0003 12 00 08 LCALL 0x0008");
  EXPECT_EQ(lines[2], "0006 80 FE SJMP 0x0006");
  EXPECT_EQ(lines[3], "0008 C0 E0 PUSH ACC");
  EXPECT_EQ(lines[5], "000B  （未载入 000BH–FFFFH）");
  EXPECT_EQ(listing.RowOf(0x0007), 2) << "inside an instruction: its line";
  // The PC's line is marked, and a breakpoint's.
  board.SetBreakpoint(0x0006, true);
  board.Step();
  board.Step();
  EXPECT_EQ(listing.Row(board, symbols, 3)[4].marks, kMarkCurrent);
  EXPECT_EQ(U(listing.Row(board, symbols, 2)[0].text), "●");
  EXPECT_NE(U(listing.Row(board, symbols, 3)[4].description).find("下一条要执行的指令"), std::string::npos);
}

TEST(Views, AStopSaysWhereAndWhy) {
  Board board;
  ASSERT_TRUE(board.Load(StackProgram()).ok);
  board.SetWriteWatch(0x31, false, true);
  for (int guard = 0; guard < 10 && board.stop().kind != Stop::Kind::kWrite; ++guard) board.Run(100);
  ASSERT_EQ(board.stop().kind, Stop::Kind::kWrite);
  const Symbols none;
  EXPECT_EQ(U(StopText(board.stop(), board, none)),
            "0x0003 处的指令写了 内部RAM 31H：00H → 00H，停在 0x0008，下一条是 PUSH ACC。");
}

}  // namespace
}  // namespace board51
