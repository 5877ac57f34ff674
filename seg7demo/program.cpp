#include "seg7demo/program.h"

#include <iterator>
#include <vector>

#include "seg7demo/display_window.h"
#include "seg7demo/layout.h"
#include "seg7demo/scans.h"

namespace seg7demo {

namespace {

// Before the window exists no scan can run: DigitCodes holds one empty text
// until the window's creation fills it, and both counters rest at 0.
void InitialiseProgramState() {
  DigitCodes = {ByteText()};
  ResetScanCounters();
}

}  // namespace

tk::Program ProgramDefinition() {
  tk::Program program{
      .layout = DisplayWindowLayout(),
      .bindings = DisplayBindings(),
      .initialise = InitialiseProgramState,
      .exitRoutine = ReleaseDigitCodes,
  };
  std::vector<tk::Binding> scans = ScanBindings();
  program.bindings.insert(program.bindings.end(), std::make_move_iterator(scans.begin()),
                          std::make_move_iterator(scans.end()));
  return program;
}

}  // namespace seg7demo
