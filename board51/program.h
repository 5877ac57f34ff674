#pragma once
// The board as one value for the toolkit to run.

#include "toolkit/toolkit.h"

namespace board51 {

// The window's layout, its handlers and the exit routine that lets the
// board go.
tk::Program ProgramDefinition();

}  // namespace board51
