#include "board51/keypad.h"

#include <array>

namespace board51 {

std::uint8_t KeypadLowLines(std::uint8_t pulledLow, std::uint16_t held) {
  // The lines joined by held keys make groups; a group is low where any of
  // its lines is pulled low. Eight lines: joining until nothing changes is
  // as quick as anything cleverer.
  std::array<std::uint8_t, 8> group{};
  for (int line = 0; line < 8; ++line) group[static_cast<std::size_t>(line)] = static_cast<std::uint8_t>(1u << line);
  for (bool joined = true; joined;) {
    joined = false;
    for (int key = 0; key < kKeypadRows * kKeypadColumns; ++key) {
      if (!(held >> key & 1u)) continue;
      auto& row = group[static_cast<std::size_t>(key / kKeypadColumns)];
      auto& column = group[static_cast<std::size_t>(kKeypadRows + key % kKeypadColumns)];
      const auto both = static_cast<std::uint8_t>(row | column);
      if (row != both || column != both) {
        row = column = both;
        joined = true;
      }
    }
    // Groups that share a line are one group.
    for (auto& each : group) {
      for (const auto other : group) {
        if ((each & other) && (each | other) != each) {
          each = static_cast<std::uint8_t>(each | other);
          joined = true;
        }
      }
    }
  }
  std::uint8_t low = 0;
  for (int line = 0; line < 8; ++line) {
    if (group[static_cast<std::size_t>(line)] & pulledLow) low = static_cast<std::uint8_t>(low | 1u << line);
  }
  return low;
}

std::optional<int> KeypadKeyFor(char marking) {
  if (marking >= '0' && marking <= '9') return marking - '0';
  if (marking >= 'A' && marking <= 'F') return marking - 'A' + 10;
  if (marking >= 'a' && marking <= 'f') return marking - 'a' + 10;
  return std::nullopt;
}

char KeypadMarking(int key) { return "0123456789ABCDEF"[key & 15]; }

}  // namespace board51
