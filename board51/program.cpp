#include "board51/program.h"

#include "board51/board_window.h"
#include "board51/layout.h"

namespace board51 {

tk::Program ProgramDefinition() {
  return {
      .layout = BoardWindowLayout(),
      .bindings = BoardBindings(),
      .initialise = {},
      .exitRoutine = ReleaseSession,
  };
}

}  // namespace board51
