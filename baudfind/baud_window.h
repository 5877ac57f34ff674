#pragma once
// The baud-rate finder's handlers.

#include <vector>

#include "toolkit/toolkit.h"

namespace baudfind {

// Lists the whole table into the output box for the crystal and doubling
// setting of the moment, showing the progress in the window caption.
void ListBaudRates();

// The window's creation and the click on 按钮1.
std::vector<tk::Binding> BaudFindBindings();

}  // namespace baudfind
