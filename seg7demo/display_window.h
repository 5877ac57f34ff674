#pragma once
// The display demo window's own handlers: those that tie the port fields and
// the lamps to the display model, the window's creation and the height
// toggle, and the program's working copy of the digit codes.

#include <vector>

#include "radixcore/bytetext.h"
#include "toolkit/toolkit.h"

namespace seg7demo {

// The program's working copy of DigitFont, which the scans read: one empty
// text before the window exists, the ten codes while it is open, empty
// again once the program has ended.
extern std::vector<ByteText> DigitCodes;

// The exit routine: DigitCodes gives up its texts and its storage.
void ReleaseDigitCodes();

// Recomputes all 32 lamps from the texts of 段码 and 位码.
void RefreshDisplay();

// A click on one of LED1's lamps (A1 … DP1): flips that lamp alone and
// writes the P0 code of LED1's lamps into 段码.
void ToggleSegment(const ByteText& lamp);

// Hides or shows the schematic by switching the window between its tall and
// short heights; any other height is left alone.
void ToggleWindowHeight();

inline constexpr int kTallWindowHeight = 350;
inline constexpr int kShortWindowHeight = 147;

// The window's creation, both double clicks, the key releases in the port
// fields and the clicks on LED1's lamps. The scans bind their own events.
std::vector<tk::Binding> DisplayBindings();

}  // namespace seg7demo
