#pragma once
// Builds the native widget (or timer) of one row of a layout.

#include "toolkit/backend.h"

class QTimer;
class QWidget;

namespace tk::detail {

class CodeBox;
class EditBox;
class FrameTimer;
class Grid;
class ShapeBox;
class TabBar;

struct NativeControl {
  QWidget* widget = nullptr;     // owned by the window; nullptr for timers
  EditBox* editBox = nullptr;    // edit boxes only
  ShapeBox* shapeBox = nullptr;  // shape boxes only
  QTimer* timer = nullptr;       // timers only, owned by the window
  FrameTimer* frameTimer = nullptr;  // frame timers only, owned by the window
  Grid* grid = nullptr;          // grids only
  TabBar* tabBar = nullptr;      // tab bars only
  CodeBox* codeBox = nullptr;    // code boxes only (editBox too)
};

// Creates the control as a child of window. The row's texts are UTF-8.
NativeControl CreateNativeControl(ControlId id, const Control& row, QWidget* window);

}  // namespace tk::detail
