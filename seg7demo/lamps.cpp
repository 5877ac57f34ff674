/*
 * Appends one digit's eight segment lamps to a layout. Each is an unlit ellipse (a circle for DP),
 * named from the shared lamp-name table so the handlers can find it.
 */
#include "seg7demo/lamps.h"

#include <algorithm>
#include <string_view>

#include "seg7demo/decoding.h"
#include "seg7demo/names.h"

namespace seg7demo {

void AddDigitLamps(std::vector<tk::Control>& controls, int n, int dx, int dy) {
  using enum tk::Kind;
  using enum tk::ShapeKind;
  // Each digit steps 48 px to the right: digit 3 with dx 0 gives X = 96, so its A lamp sits at x
  // 269 + 96 = 365.
  const int X = 48 * (n - 1) + dx;
  const int Y = dy;
  // The lamp of segment `segment` of digit n, as the names table holds it.
  const auto lamp = [n](std::string_view segment) -> const ByteText& {
    // This is the segment's index in lamp order; for digit 2 and "DP", s = 7 and the name is entry
    // 1 × 8 + 7 = 15, which is DP2.
    const auto s = std::find(kSegmentNames.begin(), kSegmentNames.end(), segment) - kSegmentNames.begin();
    return ControlNames().lamps[static_cast<std::size_t>((n - 1) * kSegmentsPerDigit + s)];
  };
  // Rows are in lamp order A … DP; horizontal bars are 30 × 8 and vertical ones 8 × 30.
  controls.insert(controls.end(), {
      {.kind = ShapeBox, .name = lamp("A"), .x = 269 + X, .y = 11 + Y, .width = 30, .height = 8, .shape = Ellipse, .fill = kLampUnlit},
      {.kind = ShapeBox, .name = lamp("B"), .x = 295 + X, .y = 16 + Y, .width = 8, .height = 30, .shape = Ellipse, .fill = kLampUnlit},
      {.kind = ShapeBox, .name = lamp("C"), .x = 295 + X, .y = 48 + Y, .width = 8, .height = 30, .shape = Ellipse, .fill = kLampUnlit},
      {.kind = ShapeBox, .name = lamp("D"), .x = 269 + X, .y = 75 + Y, .width = 30, .height = 8, .shape = Ellipse, .fill = kLampUnlit},
      {.kind = ShapeBox, .name = lamp("E"), .x = 264 + X, .y = 48 + Y, .width = 8, .height = 30, .shape = Ellipse, .fill = kLampUnlit},
      {.kind = ShapeBox, .name = lamp("F"), .x = 264 + X, .y = 16 + Y, .width = 8, .height = 30, .shape = Ellipse, .fill = kLampUnlit},
      {.kind = ShapeBox, .name = lamp("G"), .x = 269 + X, .y = 43 + Y, .width = 30, .height = 8, .shape = Ellipse, .fill = kLampUnlit},
      {.kind = ShapeBox, .name = lamp("DP"), .x = 304 + X, .y = 72 + Y, .width = 8, .height = 8, .shape = Circle, .fill = kLampUnlit},
  });
}

}  // namespace seg7demo
