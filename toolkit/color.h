#pragma once
// Colours as the programs and the toolkit write them: 0x00BBGGRR. Free of
// any GUI library, so that the programs' pure logic can name its colours.

#include <cstdint>

namespace tk {

// kDefaultColor is the button-face colour as a background and "no fill" as a
// shape box's fill.
using Color = std::uint32_t;
inline constexpr Color kDefaultColor = 0xFF000000u;
inline constexpr Color kBlack = 0x000000u;
inline constexpr Color kWhite = 0xFFFFFFu;
inline constexpr Color kRed = 0x0000FFu;
inline constexpr Color kBlue = 0xFF0000u;

// The fill colour of a lamp (a shape box).
using LampColor = Color;

// Builds a 0x00BBGGRR colour from its red, green and blue parts.
constexpr Color Rgb(int red, int green, int blue) {
  return static_cast<Color>((blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF));
}

}  // namespace tk
