#include "baudfind/program.h"

#include "baudfind/baud_window.h"
#include "baudfind/layout.h"

namespace baudfind {

tk::Program ProgramDefinition() {
  return {
      .layout = BaudFindLayout(),
      .bindings = BaudFindBindings(),
      .initialise = nullptr,
      .exitRoutine = nullptr,
  };
}

}  // namespace baudfind
