// The display demo window driven through its real widgets: start state,
// typing into the port fields, clicking LED1's lamps, the height toggle and
// closing with Esc.

#include <QAbstractSlider>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "seg7demo/decoding.h"
#include "seg7demo/display_window.h"
#include "seg7demo/names.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"
#include "window_fixture.h"

namespace seg7demo::testing {
namespace {

using StartState = DisplayWindowTest;
using PortTyping = DisplayWindowTest;
using LampClicks = DisplayWindowTest;
using HeightToggle = DisplayWindowTest;
using Closing = DisplayWindowTest;

const char* const kLed1ShowsZero = "A1 B1 C1 D1 E1 F1";

// The window opens tall, and its width stays 500 less the 6 px frame.
TEST_F(StartState, OpensTallWithBothPortsFfAndTheDisplayDark) {
  EXPECT_EQ(tk::GetText(tk::kWindow), "Velbrisk-数码管显示驱动演示"_gbk);
  EXPECT_EQ(tk::GetWindowHeight(), kTallWindowHeight);
  // The toolkit counts a notional 3 px frame on either side.
  EXPECT_EQ(tk::testing::Window()->width(), 500 - 6);
  EXPECT_EQ(tk::GetText(names.segmentCode), "FF");
  EXPECT_EQ(tk::GetText(names.selectCode), "FF");
  // With 位码 at "FF" no digit is powered, so no lamp may be lit, whatever 段码 holds.
  for (const std::string& lamp : names.lamps) EXPECT_EQ(tk::GetFillColor(lamp), kLampUnlit) << lamp;
  EXPECT_EQ(tk::GetSliderPosition(names.speedSlider), 50);
  // A period of 0 means the timer is stopped. The scan tests read 1000 once a scan has started.
  EXPECT_EQ(tk::GetTimerPeriod(names.singleScanTimer), 0);
  EXPECT_EQ(tk::GetTimerPeriod(names.dynamicScanTimer), 0);
  // The focus starts in the 段码 field, so the typing tests below can begin there.
  EXPECT_EQ(QApplication::focusWidget(), WidgetOf(names.segmentCode));
}

TEST_F(StartState, DigitCodesHoldTheFontWhileOpenAndAreReleasedAtExit) {
  // While the window is open, DigitCodes must equal the font, element by element. Closing the
  // window must empty it.
  EXPECT_EQ(DigitCodes, std::vector<ByteText>(DigitFont().begin(), DigitFont().end()));
  // Closing here leaves TearDown nothing to do, since it closes only a window that is still there.
  tk::testing::CloseWindow();
  EXPECT_TRUE(DigitCodes.empty());
}

TEST_F(PortTyping, EveryKeyReleaseRefreshesAndIntermediateCodesLightWhatTheyMean) {
  QWidget* segmentCode = WidgetOf(names.segmentCode);
  // Ctrl+A selects the "FF", so the typed keys replace it rather than add to it.
  QTest::keyClick(segmentCode, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(segmentCode, "28");
  EXPECT_EQ(tk::GetText(names.segmentCode), "28");
  // Each key release refreshes the display. But with 位码 still "FF", nothing is powered yet.
  EXPECT_EQ(LitLamps(), "");  // 位码 still FF: no digit powered

  QTest::keyClick(segmentCode, Qt::Key_Tab);
  QWidget* selectCode = WidgetOf(names.selectCode);
  // This is an assert, so the keys below cannot land in the wrong field.
  ASSERT_EQ(QApplication::focusWidget(), selectCode);
  QTest::keyClick(selectCode, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(selectCode, 'B');
  // "B" is 00001011: the four select bits are all 0, so every digit shows 0.
  EXPECT_EQ(LitLamps(), "A1 B1 C1 D1 E1 F1 A2 B2 C2 D2 E2 F2 A3 B3 C3 D3 E3 F3 A4 B4 C4 D4 E4 F4");
  // "BF" clears only bit 6, which selects LED1, so the 0 from "28" appears there alone.
  QTest::keyClick(selectCode, 'F');
  EXPECT_EQ(tk::GetText(names.selectCode), "BF");
  EXPECT_EQ(LitLamps(), kLed1ShowsZero);
}

TEST_F(PortTyping, DecodesWhateverThePortFieldsHold) {
  // Take "EE" with "7F". 7F clears only bit 7, powering LED4. EE clears bits 0 and 4, which the
  // lamp clicks below show are B and C, so B4 and C4 light.
  const struct {
    ByteText p0, p2;
    std::string lit;
  } rows[] = {
      {"28", "BF", kLed1ShowsZero},
      {"EE", "7F", "B4 C4"},
      {"00", "DF", "A2 B2 C2 D2 E2 F2 G2 DP2"},
      {"7F", "EF", "E3"},
      {"ee", "bf", "B1 C1"},                    // lower case reads as upper
      {"２８"_gbk, "ＢＦ"_gbk, kLed1ShowsZero},  // full-width digits are folded
      {"", "BF", "A1 B1 C1 D1 E1 F1 G1 DP1"},   // empty P0 is 0: every segment
      {"G1", "00", ""},                         // not hexadecimal: nothing lit
      {"28", "FF", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.p0 + " / " + row.p2);
    // EnterCodes writes both fields and releases End in 段码, so each row is decoded as typing would
    // decode it.
    EnterCodes(row.p0, row.p2);
    EXPECT_EQ(LitLamps(), row.lit);
    EXPECT_EQ(tk::GetText(names.segmentCode), row.p0);  // the field keeps what was typed
  }
}

// Clicking a lamp of LED1 flips its bit in 段码, with 0 meaning lit. B1 clears bit 0 (FF to FE), C1
// clears bit 4 (FE to EE), and a second click on C1 sets that bit again.
TEST_F(LampClicks, BuildTheSegmentCodeOfLed1) {
  Click("B1");
  EXPECT_EQ(tk::GetText(names.segmentCode), "FE");
  Click("C1");
  EXPECT_EQ(tk::GetText(names.segmentCode), "EE");
  EXPECT_EQ(LitLamps(), "B1 C1");
  Click("C1");
  EXPECT_EQ(tk::GetText(names.segmentCode), "FE");
  EXPECT_EQ(LitLamps(), "B1");
  for (const char* lamp : {"A1", "C1", "D1", "E1", "F1", "G1", "DP1"}) Click(lamp);
  // With all eight bits cleared, the field reads "0", not "00".
  EXPECT_EQ(tk::GetText(names.segmentCode), "0");
  EXPECT_EQ(LitLamps(), "A1 B1 C1 D1 E1 F1 G1 DP1");
}

TEST_F(LampClicks, LightTheLampEvenWhenLed1IsNotPoweredUntilTheNextRefresh) {
  // A1 is bit 2 (FF to FB). The lamp lights at once, although 位码 "FF" powers no digit.
  Click("A1");
  EXPECT_EQ(tk::GetText(names.segmentCode), "FB");
  EXPECT_EQ(LitLamps(), "A1");
  // Right changes no text, but its release refreshes the display. The refresh decodes "FF" as no
  // digit powered, so A1 goes dark.
  QTest::keyClick(WidgetOf(names.selectCode), Qt::Key_Right);
  EXPECT_EQ(LitLamps(), "");
}

TEST_F(LampClicks, OtherDigitsIgnoreClicks) {
  // "DF" powers LED2, so LED2 shows the 0 of "28" and LED1 stays dark.
  EnterCodes("28", "DF");
  // Clicks on lamps outside LED1 change neither 段码 nor any lamp.
  for (const char* lamp : {"B2", "G2", "A3", "DP4"}) Click(lamp);
  EXPECT_EQ(tk::GetText(names.segmentCode), "28");
  EXPECT_EQ(LitLamps(), "A2 B2 C2 D2 E2 F2");
}

TEST_F(HeightToggle, DoubleClickOnTheSchematicOrTheFreeAreaHidesAndShowsIt) {
  // The same point toggles the height. The first double click gives the short height, the second
  // gives tall again.
  DoubleClick(WidgetOf(names.schematic), QPoint(240, 100));
  EXPECT_EQ(tk::GetWindowHeight(), kShortWindowHeight);
  DoubleClick(WidgetOf(names.schematic), QPoint(240, 100));
  EXPECT_EQ(tk::GetWindowHeight(), kTallWindowHeight);

  const QPoint freeArea(250, 110);  // between the slider and the LED labels
  DoubleClickInWindow(freeArea);
  EXPECT_EQ(tk::GetWindowHeight(), kShortWindowHeight);
  DoubleClickInWindow(freeArea);
  EXPECT_EQ(tk::GetWindowHeight(), kTallWindowHeight);
  // The width does not follow the height.
  EXPECT_EQ(tk::testing::Window()->width(), 500 - 6);
}

TEST_F(HeightToggle, DoubleClicksOnControlsLeaveTheHeightAlone) {
  // A port field, a scan button, and lamps of LED1 and LED3 each keep the double click to
  // themselves.
  for (const ByteText& control : {names.segmentCode, names.dynamicScanButton, ByteText("A1"), ByteText("C3")}) {
    SCOPED_TRACE(control);
    QWidget* widget = WidgetOf(control);
    DoubleClick(widget, widget->rect().center());
    EXPECT_EQ(tk::GetWindowHeight(), kTallWindowHeight);
  }
  // The lamp's two releases toggled it twice, and the button's two clicks
  // started and stopped its scan.
  EXPECT_EQ(tk::GetFillColor("A1"), kLampUnlit);
  // C3's clicks are ignored and A1's two toggles cancel out, so 段码 is back at "FF".
  EXPECT_EQ(tk::GetText(names.segmentCode), "FF");
  EXPECT_EQ(tk::GetTimerPeriod(names.dynamicScanTimer), 0);
}

TEST_F(Closing, EscInAPortFieldClosesTheWindow) {
  QTest::keyClick(WidgetOf(names.selectCode), Qt::Key_Escape);
  QWidget* window = tk::testing::Window();
  // The window may be gone or only hidden; either outcome passes.
  EXPECT_TRUE(window == nullptr || !window->isVisible());
}

}  // namespace
}  // namespace seg7demo::testing
