/*
 * Bundles the converter window's layout and handler bindings into the program value the toolkit
 * runs.
 */
#include "radixconv/program.h"

#include "radixconv/converter_window.h"
#include "radixconv/layout.h"

namespace radixconv {

tk::Program ProgramDefinition() {
  return {
      .layout = ConverterLayout(),
      .bindings = ConverterBindings(),
      .initialise = nullptr,
      .exitRoutine = nullptr,
  };
}

}  // namespace radixconv
