/*
 * Runs the whole display demo through the toolkit and returns what the toolkit's run returns.
 */
#include "seg7demo/program.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) { return tk::Run(argc, argv, seg7demo::ProgramDefinition()); }
