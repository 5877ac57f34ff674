#pragma once
// The base converter as one value for the toolkit to run.

#include "toolkit/toolkit.h"

namespace radixconv {

// The window's layout and the handlers bound to it. The program keeps no
// state of its own, so it has no initialisation and no exit routine.
tk::Program ProgramDefinition();

}  // namespace radixconv
