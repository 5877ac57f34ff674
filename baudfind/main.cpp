#include "baudfind/program.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) { return tk::Run(argc, argv, baudfind::ProgramDefinition()); }
