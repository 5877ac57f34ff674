#pragma once
// The converter window's handlers: three fields that follow each other as
// the user types, the padding of the binary field and the bit lamps.

#include <vector>

#include "toolkit/toolkit.h"

namespace radixconv {

// The window's creation, and focus, Enter and key release in each field.
std::vector<tk::Binding> ConverterBindings();

}  // namespace radixconv
