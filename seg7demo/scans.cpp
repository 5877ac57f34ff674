#include "seg7demo/scans.h"

#include "seg7demo/display_window.h"
#include "seg7demo/names.h"
#include "seg7demo/scan_steps.h"

namespace seg7demo {

std::int32_t SingleScanIndex = 0;
std::int32_t DynamicScanState = 0;

namespace {

const ByteText& DigitCode(int entry) { return DigitCodes[static_cast<std::size_t>(entry - 1)]; }

bool IsRunning(const ByteText& timer) { return tk::GetTimerPeriod(timer) != 0; }

void ToggleSingleScan() {
  const Names& names = ControlNames();
  SingleScanIndex = 1;
  if (IsRunning(names.singleScanTimer)) {
    tk::SetTimerPeriod(names.singleScanTimer, 0);
    tk::SetText(names.selectCode, "FF");
    RefreshDisplay();
  } else {
    // LED1 is powered at once but shows nothing new until the first tick.
    tk::SetTimerPeriod(names.singleScanTimer, kScanStartPeriod);
    tk::SetText(names.selectCode, "BF");
  }
}

void SingleScanTick() {
  const Names& names = ControlNames();
  // Only a tick before the first start could find the index out of range.
  if (SingleScanIndex < 1 || SingleScanIndex > kSingleScanLength) SingleScanIndex = 1;
  tk::SetText(names.segmentCode, DigitCode(SingleScanIndex));
  SingleScanIndex = NextSingleScanIndex(SingleScanIndex);
  RefreshDisplay();
}

void ToggleDynamicScan() {
  const Names& names = ControlNames();
  DynamicScanState = 1;
  if (!IsRunning(names.dynamicScanTimer)) {
    // Always starts slow, whatever the slider shows, so each step can be read.
    tk::SetTimerPeriod(names.dynamicScanTimer, kScanStartPeriod);
  } else {
    tk::SetTimerPeriod(names.dynamicScanTimer, 0);
    tk::SetText(names.selectCode, "FF");
    RefreshDisplay();
  }
}

void DynamicScanTick() {
  const Names& names = ControlNames();
  const DynamicScanStep step = DynamicScanStepFor(DynamicScanState);
  tk::SetText(names.segmentCode, DigitCode(step.codeEntry));
  tk::SetText(names.selectCode, step.selectCode);
  DynamicScanState = step.nextState;
  RefreshDisplay();
}

// The slider sets the speed of a running dynamic scan only; while it is
// stopped the position is not remembered.
void ApplySliderToDynamicScan() {
  const Names& names = ControlNames();
  if (!IsRunning(names.dynamicScanTimer)) return;
  tk::SetTimerPeriod(names.dynamicScanTimer, DynamicScanPeriod(tk::GetSliderPosition(names.speedSlider)));
}

}  // namespace

void ResetScanCounters() {
  SingleScanIndex = 0;
  DynamicScanState = 0;
}

std::vector<tk::Binding> ScanBindings() {
  const Names& names = ControlNames();
  return {
      tk::On(names.singleScanButton, tk::EventKind::Clicked, ToggleSingleScan),
      tk::On(names.singleScanTimer, tk::EventKind::Tick, SingleScanTick),
      tk::On(names.dynamicScanButton, tk::EventKind::Clicked, ToggleDynamicScan),
      tk::On(names.dynamicScanTimer, tk::EventKind::Tick, DynamicScanTick),
      tk::On(names.speedSlider, tk::EventKind::LeftButtonReleased, ApplySliderToDynamicScan),
  };
}

}  // namespace seg7demo
