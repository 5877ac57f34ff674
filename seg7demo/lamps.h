#pragma once
// The display's 32 segment lamps, as the layout places them. Any window that
// shows the display board adds the same lamps, under the same names.

#include <vector>

#include "toolkit/toolkit.h"

namespace seg7demo {

// The eight lamps of digit n (LED1 at the left) in lamp order A … DP; each
// digit sits 48 × (n − 1) px to the right of LED1, whose lamps span x 264 to
// 312 and y 11 to 83 in the display window, moved by dx and dy.
void AddDigitLamps(std::vector<tk::Control>& controls, int n, int dx, int dy);

}  // namespace seg7demo
