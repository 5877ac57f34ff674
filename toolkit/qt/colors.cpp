/*
 * Builds an opaque Qt colour, taking red from the lowest byte, green from the next and blue from
 * the third; the top byte is ignored.
 */
#include "toolkit/qt/colors.h"

namespace tk::detail {

QColor ToQColor(Color color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace tk::detail
