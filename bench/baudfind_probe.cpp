// baudfind's start, exactly as its main runs it, up to the first paint.
#include "baudfind/program.h"
#include "first_paint.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  tk::Start(argc, argv, baudfind::ProgramDefinition());
  return RunUntilFirstPaint();
}
