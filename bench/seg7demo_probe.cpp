// seg7demo's start, exactly as its main runs it, up to the first paint.
#include "first_paint.h"
#include "seg7demo/program.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  tk::Start(argc, argv, seg7demo::ProgramDefinition());
  return RunUntilFirstPaint();
}
