#pragma once
// The display demo as one value for the toolkit to run.

#include "toolkit/toolkit.h"

namespace seg7demo {

// The window's layout, every handler bound to it (the scans' included), the
// program's own initialisation of DigitCodes and the scan counters, and the
// exit routine that releases DigitCodes.
tk::Program ProgramDefinition();

}  // namespace seg7demo
