#pragma once
// An Intel HEX file of a few bytes of code at address 0, for tests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string HexText(const std::vector<std::uint8_t>& code) {
  std::string text;
  for (std::size_t at = 0; at < code.size(); at += 16) {
    const std::size_t count = std::min<std::size_t>(16, code.size() - at);
    unsigned sum = static_cast<unsigned>(count + (at >> 8) + (at & 0xFF));
    char field[32];
    std::snprintf(field, sizeof field, ":%02zX%04zX00", count, at);
    text += field;
    for (std::size_t n = 0; n < count; ++n) {
      std::snprintf(field, sizeof field, "%02X", code[at + n]);
      text += field;
      sum += code[at + n];
    }
    std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += field;
  }
  return text + ":00000001FF\n";
}
