#pragma once
// The board's window as data: one row per control.

#include "toolkit/toolkit.h"

namespace board51 {

tk::WindowLayout BoardWindowLayout();

}  // namespace board51
