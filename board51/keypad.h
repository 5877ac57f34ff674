#pragma once
// The 4x4 matrix keypad of the textbooks' boards: sixteen keys on four row
// lines and four column lines, and no diodes. A held key joins its row to
// its column, so several keys held at once join lines the program never
// meant to join: pulling one row low can pull a column low through another
// row, and the program reads a key nobody holds (ghosting), as on the
// bench. Pure logic: the board gives which lines its port pulls low.

#include <cstdint>
#include <optional>

namespace board51 {

inline constexpr int kKeypadRows = 4;
inline constexpr int kKeypadColumns = 4;

// Lines are numbered rows first: rows 0-3 are lines 0-3, columns 0-3 are
// lines 4-7. Keys are numbered row by row, key = row * 4 + column, and are
// marked 0-9, A-F in that order.
constexpr int KeypadKey(int row, int column) { return row * kKeypadColumns + column; }

// The lines that read low: those pulled low (bit n for line n: an 8051 pin
// whose latch holds 0), and every line joined to one of them through the
// keys held (bit k for key k). A line no low pulls reads high, its pin's
// own pull-up holding it.
std::uint8_t KeypadLowLines(std::uint8_t pulledLow, std::uint16_t held);

// The key marked with this character (0-9, A-F, a-f), if any: the keys a
// keyboard or a screen reader presses.
std::optional<int> KeypadKeyFor(char marking);
// The marking of a key: '0'-'9', 'A'-'F'.
char KeypadMarking(int key);

}  // namespace board51
