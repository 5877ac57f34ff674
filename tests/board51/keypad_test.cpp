// The matrix keypad's lines: a table of keys held and lines pulled low, and
// the lines the port then reads low, ghost keys included.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "board51/keypad.h"

namespace board51 {
namespace {

std::uint16_t Held(std::initializer_list<int> keys) {
  std::uint16_t held = 0;
  for (const int key : keys) held = static_cast<std::uint16_t>(held | 1u << key);
  return held;
}

constexpr std::uint8_t Row(int row) { return static_cast<std::uint8_t>(1u << row); }
constexpr std::uint8_t Column(int column) { return static_cast<std::uint8_t>(1u << (kKeypadRows + column)); }

struct LinesCase {
  const char* name;
  std::uint16_t held;
  std::uint8_t pulledLow;
  std::uint8_t low;
};

TEST(Keypad, LinesReadLowThroughTheKeysHeld) {
  const LinesCase cases[] = {
      {"no key: the scanned row alone", 0, Row(0), Row(0)},
      {"a key on the scanned row pulls its column", Held({KeypadKey(1, 1)}), Row(1), Row(1) | Column(1)},
      {"a key on another row pulls nothing", Held({KeypadKey(1, 1)}), Row(0), Row(0)},
      {"two keys on one row pull both columns", Held({KeypadKey(2, 0), KeypadKey(2, 3)}), Row(2),
       Row(2) | Column(0) | Column(3)},
      // Three corners of a rectangle held: scanning the fourth corner's row
      // reads its column low, a key nobody holds.
      {"ghost: the fourth corner of three held", Held({KeypadKey(0, 0), KeypadKey(0, 1), KeypadKey(1, 0)}), Row(1),
       Row(0) | Row(1) | Column(0) | Column(1)},
      {"ghost through a chain of three rows",
       Held({KeypadKey(0, 0), KeypadKey(1, 0), KeypadKey(1, 2), KeypadKey(2, 2), KeypadKey(2, 3)}), Row(0),
       Row(0) | Row(1) | Row(2) | Column(0) | Column(2) | Column(3)},
      // Line reversal: every column pulled low, the rows read.
      {"columns pulled, the held key's row reads low", Held({KeypadKey(3, 2)}), 0xF0, 0xF0 | Row(3)},
      {"every key held joins every line", 0xFFFF, Row(0), 0xFF},
      {"nothing pulled low: every line high", 0xFFFF, 0, 0},
  };
  for (const LinesCase& each : cases) {
    EXPECT_EQ(KeypadLowLines(each.pulledLow, each.held), each.low) << each.name;
  }
}

TEST(Keypad, KeysAreMarkedZeroToFRowByRow) {
  for (int key = 0; key < 16; ++key) {
    EXPECT_EQ(KeypadKeyFor(KeypadMarking(key)), key);
  }
  EXPECT_EQ(KeypadKeyFor('a'), KeypadKey(2, 2));
  EXPECT_EQ(KeypadKeyFor('F'), KeypadKey(3, 3));
  for (const char other : {'G', '*', '#', ' ', '\0'}) EXPECT_FALSE(KeypadKeyFor(other).has_value()) << other;
}

}  // namespace
}  // namespace board51
