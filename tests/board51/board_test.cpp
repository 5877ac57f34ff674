// The board without a window: what its lamps show over a frame, the two
// wirings, the terminal's two directions and the text the terminal box
// shows of any bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board51/board.h"
#include "board51/terminal_text.h"
#include "hex_text.h"

namespace board51 {
namespace {

// P1.0 low for a quarter of a 400-cycle loop, P1.1 always low:
//   loop: CLR P1.0 ; 98 NOPs ; SETB P1.0 ; 296 NOPs ; LJMP loop
std::vector<std::uint8_t> DutyProgram() {
  std::vector<std::uint8_t> code = {0x75, 0x90, 0xFD};  // MOV P1,#0FDh
  const std::size_t loop = code.size();
  code.insert(code.end(), {0xC2, 0x90});                 // CLR P1.0
  code.insert(code.end(), 98, 0x00);
  code.insert(code.end(), {0xD2, 0x90});                 // SETB P1.0
  code.insert(code.end(), 296, 0x00);
  code.insert(code.end(), {0x02, 0x00, static_cast<std::uint8_t>(loop)});  // LJMP loop
  return code;
}

TEST(Board, ALampsShareOfTheFrameIsTheShareOfCyclesItWasLit) {
  Board board;
  ASSERT_TRUE(board.Load(HexText(DutyProgram())).ok);
  board.Run(1000);
  board.TakeFrame();
  board.Run(40000);
  const Frame frame = board.TakeFrame();
  EXPECT_NEAR(frame.leds[0], 0.25, 0.01);
  EXPECT_NEAR(frame.leds[1], 1.0, 1e-9);
  EXPECT_NEAR(frame.leds[2], 0.0, 1e-9);
  // A paused board shows each lamp as it stands.
  const Frame still = board.TakeFrame();
  EXPECT_EQ(still.leds[1], 1.0);
  EXPECT_EQ(still.leds[2], 0.0);
}

TEST(Board, EachWiringLightsTheSegmentsItsBoardWouldLight) {
  struct Row {
    const char* name;
    Wiring wiring;
    std::uint8_t p0, p2;
    std::vector<int> lit;  // digit-major lamps: A1 = 0 … DP4 = 31
  };
  const Row rows[] = {
      {"the demo board's 1 on LED1", Wiring::kDemoBoard, 0xEE, 0xBF, {1, 2}},
      {"the demo board's 0 on LED4", Wiring::kDemoBoard, 0x28, 0x7F, {24, 25, 26, 27, 28, 29}},
      {"the demo board's DP on LED2 and LED3", Wiring::kDemoBoard, 0xDF, 0xCF, {15, 23}},
      {"in order: 1 on LED1", Wiring::kInOrder, 0xF9, 0xFE, {1, 2}},
      {"in order: DP on LED4", Wiring::kInOrder, 0x7F, 0xF7, {31}},
      {"no digit powered", Wiring::kDemoBoard, 0x00, 0xFF, {}},
  };
  for (const Row& row : rows) {
    Board board;
    board.SetWiring(row.wiring);
    // MOV P0,#p0 ; MOV P2,#p2 ; SJMP $
    ASSERT_TRUE(board.Load(HexText({0x75, 0x80, row.p0, 0x75, 0xA0, row.p2, 0x80, 0xFE})).ok);
    board.Run(10);
    board.TakeFrame();
    board.Run(100);
    const Frame frame = board.TakeFrame();
    std::vector<int> lit;
    for (int lamp = 0; lamp < kSegmentLamps; ++lamp) {
      if (frame.segments[static_cast<std::size_t>(lamp)] == 1.0) lit.push_back(lamp);
    }
    EXPECT_EQ(lit, row.lit) << row.name;
  }
}

// Echoes every byte it receives, at 9600 baud on 11.0592 MHz:
//   MOV TMOD,#20h ; MOV TH1,#0FDh ; MOV TL1,#0FDh ; MOV SCON,#50h ; SETB TR1
//   loop: JNB RI,$ ; CLR RI ; MOV A,SBUF ; MOV SBUF,A ; JNB TI,$ ; CLR TI ; SJMP loop
const std::vector<std::uint8_t> kEcho = {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0x75, 0x8B, 0xFD, 0x75, 0x98,
                                         0x50, 0xD2, 0x8E, 0x30, 0x98, 0xFD, 0xC2, 0x98, 0xE5, 0x99, 0xF5,
                                         0x99, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0x80, 0xF0};

TEST(Board, TheTerminalSendsAndHearsAtItsOwnRate) {
  struct Row {
    const char* name;
    double baud;
    bool heard;
  };
  const Row rows[] = {
      {"the program's rate", 9600, true},
      {"half the program's rate", 4800, false},
  };
  for (const Row& row : rows) {
    Board board;
    board.SetBaud(row.baud);
    ASSERT_TRUE(board.Load(HexText(kEcho)).ok);
    board.Run(100);
    board.Send("Echo \xD6\xD0\r\n");  // "中" in GBK
    board.Run(static_cast<std::uint64_t>(board.CyclesPerSecond() / 10));
    EXPECT_EQ(board.sending(), 0u) << row.name;
    const std::string heard = board.terminal().shown();
    if (row.heard) {
      EXPECT_EQ(heard, "Echo \xD6\xD0\r\n") << row.name;
    } else {
      EXPECT_NE(heard, "Echo \xD6\xD0\r\n") << row.name;
    }
  }
}

TEST(Board, AFaultyFileLeavesTheProgramAndItsState) {
  Board board;
  ASSERT_TRUE(board.Load(HexText(DutyProgram())).ok);
  board.Run(5000);
  const std::uint64_t cycles = board.cpu().cycles();
  const std::uint16_t pc = board.cpu().pc();
  const Board::Loaded loaded = board.Load(":0300000075E0\n");
  EXPECT_FALSE(loaded.ok);
  EXPECT_FALSE(loaded.message.empty());
  EXPECT_EQ(board.cpu().cycles(), cycles);
  EXPECT_EQ(board.cpu().pc(), pc);
  EXPECT_EQ(board.cpu().code(0), 0x75);
}

TEST(Board, TheReservedOpcodeStopsTheRunWithinTheSlice) {
  Board board;
  ASSERT_TRUE(board.Load(HexText({0x00, 0x00, 0xA5})).ok);
  EXPECT_LT(board.Run(1000000), 10u);
  EXPECT_TRUE(board.halted());
  EXPECT_EQ(board.Step(), 0);
}

TEST(Board, KeysPullTheirPinsLow) {
  Board board;
  ASSERT_TRUE(board.Load(HexText({0x80, 0xFE})).ok);
  for (int key = 0; key < kKeys; ++key) {
    board.SetKey(key, true);
    EXPECT_EQ(board.cpu().PortPins(3) >> (2 + key) & 1, 0) << key;
    board.SetKey(key, false);
    EXPECT_EQ(board.cpu().PortPins(3) >> (2 + key) & 1, 1) << key;
  }
  board.SetKey(7, true);  // no such key: nothing happens
  EXPECT_EQ(board.cpu().PortPins(3), 0xFF);
}

TEST(TerminalText, EveryByteShowsAndNoneDisturbsTheBox) {
  struct Row {
    const char* name;
    std::string bytes;
    ByteText shown;
  };
  const Row rows[] = {
      {"text", "Hello", "Hello"},
      {"CR LF is one break", "a\r\nb", "a\r\nb"},
      {"CR and LF alone each break", "a\rb\nc\n\rd", "a\r\nb\r\nc\r\n\r\nd"},
      {"control bytes in hex", std::string("\x1B[0m\x00\x7F", 6), "<1B>[0m<00><7F>"},
      {"a tab stays", "a\tb", "a\tb"},
      {"GBK characters", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
      {"a lead byte with no trail", "\x81\n\xFF", "<81>\r\n<FF>"},
  };
  for (const Row& row : rows) {
    TerminalText text;
    // A byte at a time as well as all at once: a slice may end anywhere.
    ByteText byByte;
    for (const char byte : row.bytes) byByte += text.Feed(std::string(1, byte)).text;
    EXPECT_EQ(byByte, row.shown) << row.name;
    TerminalText whole;
    EXPECT_EQ(whole.Feed(row.bytes).text, row.shown) << row.name;
  }
}

TEST(TerminalText, OldLinesGoAndEndlessLinesBreak) {
  TerminalText text(3);
  EXPECT_FALSE(text.Feed("1\n2\n").replace);
  const TerminalText::Update update = text.Feed("3\n4");
  EXPECT_TRUE(update.replace);
  EXPECT_EQ(update.text, "2\r\n3\r\n4");

  TerminalText endless(1000);
  const ByteText shown = endless.Feed(std::string(2500, 'x')).text;
  EXPECT_EQ(shown, std::string(1000, 'x') + "\r\n" + std::string(1000, 'x') + "\r\n" + std::string(500, 'x'));
}

}  // namespace
}  // namespace board51
