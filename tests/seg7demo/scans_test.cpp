// Both scans driven through their buttons, the slider and delivered timer
// ticks, so no test waits for real time but the last one.

#include <QTest>

#include "seg7demo/display_window.h"
#include "seg7demo/names.h"
#include "toolkit/qt/testing.h"
#include "toolkit/toolkit.h"
#include "window_fixture.h"

namespace seg7demo::testing {
namespace {

using SingleScan = DisplayWindowTest;
using DynamicScan = DisplayWindowTest;
using BothScans = DisplayWindowTest;

// Runs the timer's tick as if it had fired, so no test waits out the 1000 ms period.
void SingleTick() { tk::testing::DeliverTick(ControlNames().singleScanTimer); }
void DynamicTick() { tk::testing::DeliverTick(ControlNames().dynamicScanTimer); }

TEST_F(SingleScan, StartPowersLed1AndEachTickCountsOnWrappingAfterNine) {
  // Starting powers LED1 through 位码 "BF" but leaves 段码 at "FF", so LED1 stays dark until a tick
  // writes a code.
  Click(names.singleScanButton);
  EXPECT_EQ(tk::GetTimerPeriod(names.singleScanTimer), 1000);
  EXPECT_EQ(tk::GetText(names.selectCode), "BF");
  EXPECT_EQ(LitLamps(), "");  // nothing new until the first tick

  SingleTick();
  // The first tick writes the code for 0.
  EXPECT_EQ(tk::GetText(names.segmentCode), "28");
  EXPECT_EQ(LitLamps(), "A1 B1 C1 D1 E1 F1");
  // Ticks 2 to 10 step through 1 to 9. Tick 10 leaves "A0", the 9, which lights every segment but
  // E and DP.
  for (int tick = 2; tick <= 10; ++tick) SingleTick();
  EXPECT_EQ(tk::GetText(names.segmentCode), "A0");
  EXPECT_EQ(LitLamps(), "A1 B1 C1 D1 F1 G1");
  // Tick 11 wraps to 0, and tick 12 gives "EE", the 1.
  SingleTick();
  EXPECT_EQ(tk::GetText(names.segmentCode), "28");
  SingleTick();
  EXPECT_EQ(tk::GetText(names.segmentCode), "EE");
}

TEST_F(SingleScan, StopDarkensKeepingTheLastCodeAndRestartBeginsAtZero) {
  Click(names.singleScanButton);
  for (int tick = 1; tick <= 3; ++tick) SingleTick();
  // Three ticks show 0, 1 and 2, and the last code, "32", stays in the field.
  EXPECT_EQ(LitLamps(), "A1 B1 D1 E1 G1");  // the digit 2

  // Stopping sets the period to 0 and 位码 back to "FF", darkening LED1. 段码 keeps "32".
  Click(names.singleScanButton);
  EXPECT_EQ(tk::GetTimerPeriod(names.singleScanTimer), 0);
  EXPECT_EQ(tk::GetText(names.selectCode), "FF");
  EXPECT_EQ(tk::GetText(names.segmentCode), "32");
  EXPECT_EQ(LitLamps(), "");

  // A restart counts from 0 again, not on from 2.
  Click(names.singleScanButton);
  EXPECT_EQ(tk::GetTimerPeriod(names.singleScanTimer), 1000);
  SingleTick();
  EXPECT_EQ(tk::GetText(names.segmentCode), "28");
}

TEST_F(DynamicScan, StartChangesOnlyThePeriodThenEachTickPowersTheNextDigit) {
  // Starting sets only the period. Both fields stay "FF" until the first tick.
  Click(names.dynamicScanButton);
  EXPECT_EQ(tk::GetTimerPeriod(names.dynamicScanTimer), 1000);
  EXPECT_EQ(tk::GetText(names.segmentCode), "FF");
  EXPECT_EQ(tk::GetText(names.selectCode), "FF");

  const struct {
    ByteText p0, p2;
    std::string lit;
  } steps[] = {
      {"EE", "BF", "B1 C1"},
      {"32", "DF", "A2 B2 D2 E2 G2"},
      {"A2", "EF", "A3 B3 C3 D3 G3"},
      {"E4", "7F", "B4 C4 F4 G4"},
      {"EE", "BF", "B1 C1"},
  };
  // Each tick powers the next digit from LED1 to LED4, with 位码 BF, DF, EF and 7F clearing bits 6,
  // 5, 4 and 7. LED n shows digit n, and the fifth tick is back at LED1.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.p2);
    DynamicTick();
    EXPECT_EQ(tk::GetText(names.segmentCode), step.p0);
    EXPECT_EQ(tk::GetText(names.selectCode), step.p2);
    EXPECT_EQ(LitLamps(), step.lit);
  }
}

TEST_F(DynamicScan, StopDarkensAndRestartResumesAtLed1AtOneSecond) {
  Click(names.dynamicScanButton);
  // With the slider at 100, the period becomes 10 ms while the scan runs.
  ReleaseSliderAt(100);
  DynamicTick();
  DynamicTick();
  // The scan is stopped after showing 1 and 2, so 段码 keeps "32".
  Click(names.dynamicScanButton);
  EXPECT_EQ(tk::GetTimerPeriod(names.dynamicScanTimer), 0);
  EXPECT_EQ(tk::GetText(names.selectCode), "FF");
  EXPECT_EQ(tk::GetText(names.segmentCode), "32");
  EXPECT_EQ(LitLamps(), "");

  Click(names.dynamicScanButton);
  // A restart sets 1000 again. Only a slider release changes the period.
  EXPECT_EQ(tk::GetTimerPeriod(names.dynamicScanTimer), 1000);  // whatever the slider shows
  DynamicTick();
  EXPECT_EQ(tk::GetText(names.selectCode), "BF");
  EXPECT_EQ(tk::GetText(names.segmentCode), "EE");
}

// A release while stopped leaves the timer at 0. While running, the period is 110 minus the
// position: 1 gives 109, 50 gives 60 and 100 gives 10.
TEST_F(DynamicScan, SliderReleaseSetsThePeriodOnlyWhileRunning) {
  ReleaseSliderAt(1);
  EXPECT_EQ(tk::GetTimerPeriod(names.dynamicScanTimer), 0);
  Click(names.dynamicScanButton);
  EXPECT_EQ(tk::GetTimerPeriod(names.dynamicScanTimer), 1000);

  const struct {
    int position, period;
  } rows[] = {{1, 109}, {50, 60}, {100, 10}};
  for (const auto& row : rows) {
    ReleaseSliderAt(row.position);
    EXPECT_EQ(tk::GetTimerPeriod(names.dynamicScanTimer), row.period) << row.position;
  }
  // The slider drives the dynamic timer alone.
  EXPECT_EQ(tk::GetTimerPeriod(names.singleScanTimer), 0);
}

TEST_F(DynamicScan, RunningTimerTicksOnItsOwn) {
  Click(names.dynamicScanButton);
  ReleaseSliderAt(100);  // 10 ms
  // This is the one real wait. With a 10 ms period, the first tick, which selects LED1, must come
  // within a second.
  EXPECT_TRUE(QTest::qWaitFor([this] { return tk::GetText(names.selectCode) == "BF"; }, 1000));
  // Stopped again so that no tick runs after the test.
  Click(names.dynamicScanButton);
}

TEST_F(BothScans, StoppingTheDynamicScanLeavesTheSingleScanCountingInTheDark) {
  Click(names.singleScanButton);
  Click(names.dynamicScanButton);
  SingleTick();
  // Both scans write the same two fields. The dynamic tick powers LED1 with its 1, and the single
  // scan's second tick then writes its own 1.
  DynamicTick();  // LED1 powered, showing 1
  SingleTick();   // the single scan's next code replaces it: 1 again
  EXPECT_EQ(tk::GetText(names.segmentCode), "EE");
  EXPECT_EQ(LitLamps(), "B1 C1");

  // Stopping the dynamic scan sets 位码 to "FF", which also darkens the single scan's digit. The
  // single scan keeps its 1000 ms period.
  Click(names.dynamicScanButton);
  EXPECT_EQ(tk::GetTimerPeriod(names.singleScanTimer), 1000);
  EXPECT_EQ(LitLamps(), "");
  // The single scan counts on to 2, but 位码 stays "FF", so nothing lights.
  SingleTick();
  EXPECT_EQ(tk::GetText(names.segmentCode), "32");
  EXPECT_EQ(tk::GetText(names.selectCode), "FF");
  EXPECT_EQ(LitLamps(), "");
}

}  // namespace
}  // namespace seg7demo::testing
