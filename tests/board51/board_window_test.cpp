// The board's window on the in-memory backend, its frames on a virtual
// clock: each example runs for a fixed number of simulated seconds and the
// lamps, LEDs, terminal and status line show what the board must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "board51/board_window.h"
#include "board51/names.h"
#include "board51/program.h"
#include "board_window_fixture.h"
#include "fake_backend.h"
#include "hex_text.h"
#include "radixcore/gbk.h"
#include "seg7demo/decoding.h"
#include "toolkit/backend.h"

namespace tk {
std::unique_ptr<Backend> CreatePlatformBackend() { return std::make_unique<conformance::FakeBackend>(); }
}  // namespace tk

namespace board51 {
namespace {

using namespace window_test;

// The digit a display position shows, from its lit lamps; '?' for a
// pattern that is no digit, ' ' for none.
char DigitShown(int digit) {
  std::array<tk::Color, seg7demo::kSegmentsPerDigit> lit{};
  bool any = false;
  for (int segment = 0; segment < seg7demo::kSegmentsPerDigit; ++segment) {
    const bool on = Fake().description(Id(SegmentLamp(digit * 8 + segment))) != "灭";
    lit[static_cast<std::size_t>(segment)] = on ? seg7demo::kLampLit : seg7demo::kLampUnlit;
    any = any || on;
  }
  if (!any) return ' ';
  for (int value = 0; value < 10; ++value) {
    const auto colours = seg7demo::DecodeDisplay(seg7demo::DigitFont()[static_cast<std::size_t>(value)], "BF");
    if (std::equal(lit.begin(), lit.end(), colours.begin())) return static_cast<char>('0' + value);
  }
  return '?';
}

std::string DisplayShown() {
  std::string shown;
  for (int digit = 0; digit < 4; ++digit) shown += DigitShown(digit);
  return shown;
}


class BoardWindow : public ::testing::Test {
 protected:
  void SetUp() override { tk::Start(argc_, nullptr, ProgramDefinition()); }
  void TearDown() override { tk::CloseForTest(); }
  void Wait(int milliseconds) { Fake().advance(milliseconds); }
  void Example(int n) { Click(N().examples[static_cast<std::size_t>(n - 1)]); }
  void PressKey(int key, int holdMs) {
    Fake().pressButton(Id(N().keys[static_cast<std::size_t>(key)]), 5, 5);
    Wait(holdMs);
    Fake().releaseButton(Id(N().keys[static_cast<std::size_t>(key)]), 5, 5);
  }
  int argc_ = 0;
};

TEST_F(BoardWindow, Example1CountsOnLed1OnceASecond) {
  Example(1);
  std::string seen;
  for (int tenth = 0; tenth < 55; ++tenth) {
    Wait(100);
    const char digit = DigitShown(0);
    if (seen.empty() || seen.back() != digit) seen += digit;
  }
  EXPECT_EQ(seen, "012345");
  EXPECT_EQ(DisplayShown().substr(1), "   ");
}

TEST_F(BoardWindow, Example2ShowsAnEvenlyLit1234ThatFlickersWhenSlowed) {
  Example(2);
  Wait(1000);
  EXPECT_EQ(DisplayShown(), "1234");
  // Every lit segment glows alike: a fast scan looks steady.
  std::map<tk::Color, int> shades;
  for (int lamp = 0; lamp < 32; ++lamp) {
    const tk::Color fill = tk::GetFillColor(SegmentLamp(lamp));
    if (fill != seg7demo::kLampUnlit) ++shades[fill];
  }
  EXPECT_EQ(shades.size(), 1u);
  EXPECT_EQ(Fake().description(Id(SegmentLamp(1))), "亮");  // B1

  // Key 1 slows the scan down: each press doubles a digit's time, until a
  // frame shows a single digit.
  for (int press = 0; press < 7; ++press) {
    PressKey(0, 60);
    Wait(100);
  }
  int singleDigitFrames = 0;
  for (int frame = 0; frame < 60; ++frame) {
    Wait(17);
    const std::string shown = DisplayShown();
    if (std::count(shown.begin(), shown.end(), ' ') == 3) ++singleDigitFrames;
  }
  EXPECT_GE(singleDigitFrames, 40);
}

TEST_F(BoardWindow, Example3RunsALightAlongP1) {
  Example(3);
  std::vector<int> order;
  for (int step = 0; step < 200; ++step) {
    Wait(20);
    int litLed = -1;
    for (int led = 0; led < 8; ++led) {
      if (Fake().description(Id(N().leds[static_cast<std::size_t>(led)])) == "亮") litLed = led;
    }
    if (litLed >= 0 && (order.empty() || order.back() != litLed)) order.push_back(litLed);
  }
  ASSERT_GE(order.size(), 10u);
  for (std::size_t at = 1; at < order.size(); ++at) EXPECT_EQ(order[at], (order[at - 1] + 1) % 8) << at;
}

TEST_F(BoardWindow, Example4CountsKeyPresses) {
  Example(4);
  Wait(300);
  EXPECT_EQ(DisplayShown(), "   0");
  for (int press = 0; press < 3; ++press) {
    PressKey(0, 80);
    Wait(150);
  }
  Wait(200);
  EXPECT_EQ(DisplayShown(), "   3");
  // The keyboard's 1 holds the same key.
  Fake().press(Id(N().runButton), '1', U"", false);
  Wait(80);
  Fake().release(Id(N().runButton), '1', false);
  Wait(300);
  EXPECT_EQ(DisplayShown(), "   4");
}

TEST_F(BoardWindow, Examples5And6SayHelloOnlyOnTheRightCrystal) {
  Wait(5000);  // the window has been open a while: the load's message still holds
  Example(5);
  Wait(1000);
  EXPECT_NE(Message().find("已载入 例5"), std::string::npos) << Message();
  Wait(1500);
  EXPECT_NE(Utf8FromGbk(tk::GetText(N().terminal)).find("Hello\r\nHello\r\n"), std::string::npos);
  EXPECT_EQ(tk::GetText(N().crystal), "11059200");

  Click(N().clearButton);
  Example(6);
  Wait(2500);
  EXPECT_EQ(tk::GetText(N().crystal), "12000000");
  const std::string garbled = Utf8FromGbk(tk::GetText(N().terminal));
  EXPECT_FALSE(garbled.empty());
  EXPECT_EQ(garbled.find("Hello"), std::string::npos) << garbled;
}

TEST_F(BoardWindow, AFaultyFileOrPasteLeavesTheRunningProgram) {
  Example(1);
  Wait(1200);
  Fake().drop("bad.hex", ":0300000075E0\n");
  EXPECT_NE(Message().find("载入 bad.hex 失败"), std::string::npos) << Message();
  Wait(1000);
  EXPECT_EQ(DigitShown(0), '2') << "the example runs on";
  Fake().pasteKey(Id(N().runButton), "随便一段文字");
  EXPECT_NE(Message().find("粘贴的文本"), std::string::npos) << Message();
  Fake().pasteKey(Id(N().runButton), HexText({0x75, 0x90, 0x0F, 0x80, 0xFE}));
  EXPECT_NE(Message().find("已载入"), std::string::npos) << Message();
  Wait(100);
  EXPECT_EQ(Fake().description(Id(N().leds[0])), "灭");  // P1 = 0Fh: the high four are low, and lit
  EXPECT_EQ(Fake().description(Id(N().leds[7])), "亮");
}

TEST_F(BoardWindow, TheReservedOpcodeStopsTheBoardAndSaysWhere) {
  Fake().drop("stop.hex", HexText({0x00, 0xA5}));
  Wait(100);
  EXPECT_NE(Message().find("0xA5"), std::string::npos) << Message();
  EXPECT_FALSE(tk::GetFrameTimerRunning(N().frames));
  Click(N().resetButton);
  Click(N().stepButton);
  EXPECT_NE(Status().find("PC=0x0001"), std::string::npos) << Status();
}

TEST_F(BoardWindow, TheTerminalSendsTheTypedLine) {
  // MOV TMOD,#20h ; MOV TH1,#0FDh ; MOV TL1,#0FDh ; MOV SCON,#50h ; SETB TR1 ;
  // then echo whatever comes.
  Fake().drop("echo.hex", HexText({0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0x75, 0x8B, 0xFD, 0x75, 0x98, 0x50, 0xD2,
                                   0x8E, 0x30, 0x98, 0xFD, 0xC2, 0x98, 0xE5, 0x99, 0xF5, 0x99, 0x30, 0x99, 0xFD,
                                   0xC2, 0x99, 0x80, 0xF0}));
  Wait(50);
  tk::SetText(N().sendLine, "hi");
  Fake().press(Id(N().sendLine), 13, U"", false);
  Wait(200);
  EXPECT_EQ(tk::GetText(N().terminal), "hi\r\n");
  EXPECT_EQ(tk::GetText(N().sendLine), "");
}

}  // namespace
}  // namespace board51

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
