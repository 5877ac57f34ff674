/*
 * Binds the display window's events to the model in decoding.h. A key release in either port field
 * recomputes all 32 lamps from both texts. A click on an LED1 lamp flips that lamp and rewrites
 * the P0 field from LED1's eight lamps. DigitCodes is filled from DigitFont when the window is
 * created and emptied by the exit routine.
 */
#include "seg7demo/display_window.h"

#include <array>

#include "seg7demo/decoding.h"
#include "seg7demo/names.h"

namespace seg7demo {

std::vector<ByteText> DigitCodes;

namespace {

// Entries 0 to 7 of the lamp names are A1 … DP1, so a segment index in lamp order picks the
// matching LED1 lamp.
const ByteText& FirstDigitLamp(int segment) { return ControlNames().lamps[static_cast<std::size_t>(segment)]; }

void OnWindowCreated() {
  tk::SetVisualStyle(2);
  // Replaces the single empty text set before the window existed with the ten font codes the scans
  // read.
  DigitCodes = std::vector<ByteText>(DigitFont().begin(), DigitFont().end());
}

}  // namespace

void ReleaseDigitCodes() {
  DigitCodes.clear();
  DigitCodes.shrink_to_fit();
}

void RefreshDisplay() {
  const Names& names = ControlNames();
  const DisplayColours colours = DecodeDisplay(tk::GetText(names.segmentCode), tk::GetText(names.selectCode));
  // Both arrays follow LampNames(), so colour i belongs to lamp i.
  for (std::size_t lamp = 0; lamp < colours.size(); ++lamp) tk::SetFillColor(names.lamps[lamp], colours[lamp]);
}

void ToggleSegment(const ByteText& lamp) {
  tk::SetFillColor(lamp, ToggleLampColor(tk::GetFillColor(lamp)));
  // The lamps are read back after the flip, so the code written to 段码 includes the clicked lamp's
  // new colour.
  std::array<tk::LampColor, kSegmentsPerDigit> colours;
  for (int segment = 0; segment < kSegmentsPerDigit; ++segment) {
    colours[static_cast<std::size_t>(segment)] = tk::GetFillColor(FirstDigitLamp(segment));
  }
  tk::SetText(ControlNames().segmentCode, EncodeFirstDigit(colours));
}

void ToggleWindowHeight() {
  const int height = tk::GetWindowHeight();
  if (height == kTallWindowHeight) {
    tk::SetWindowHeight(kShortWindowHeight);
  } else if (height == kShortWindowHeight) {
    tk::SetWindowHeight(kTallWindowHeight);
  }
}

std::vector<tk::Binding> DisplayBindings() {
  const Names& names = ControlNames();
  std::vector<tk::Binding> bindings = {
      tk::On(tk::kWindow, tk::EventKind::Created, OnWindowCreated),
      tk::On(tk::kWindow, tk::EventKind::DoubleClick, ToggleWindowHeight),
      tk::On(names.schematic, tk::EventKind::DoubleClick, ToggleWindowHeight),
      tk::On(names.segmentCode, tk::EventKind::KeyReleased, RefreshDisplay),
      tk::On(names.selectCode, tk::EventKind::KeyReleased, RefreshDisplay),
  };
  // Only LED1 can be clicked: the other digits show what the ports say.
  for (int segment = 0; segment < kSegmentsPerDigit; ++segment) {
    const ByteText& lamp = FirstDigitLamp(segment);
    bindings.push_back(tk::On(lamp, tk::EventKind::LeftButtonReleased, [&lamp] { ToggleSegment(lamp); }));
  }
  return bindings;
}

}  // namespace seg7demo
