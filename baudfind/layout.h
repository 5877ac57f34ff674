#pragma once
// The baud-rate finder's window, as data.

#include "toolkit/toolkit.h"

namespace baudfind {

// 编辑框1 comes first so that it holds the focus when the window opens.
tk::WindowLayout BaudFindLayout();

}  // namespace baudfind
