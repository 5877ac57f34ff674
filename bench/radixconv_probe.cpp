// radixconv's start, exactly as its main runs it, up to the first paint.
#include "first_paint.h"
#include "radixconv/program.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  tk::Start(argc, argv, radixconv::ProgramDefinition());
  return RunUntilFirstPaint();
}
