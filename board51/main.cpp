/*
 * Passes the command line and the board's program definition to the toolkit's runner.
 */
#include "board51/program.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) { return tk::Run(argc, argv, board51::ProgramDefinition()); }
