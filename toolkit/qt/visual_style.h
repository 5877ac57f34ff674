#pragma once
// The three colour schemes of SetVisualStyle, as Qt palettes.

namespace tk::detail {

// 1 to 3 switch on one of the schemes; other values switch it off.
void ApplyVisualStyle(int style);

}  // namespace tk::detail
