#pragma once
// Starts a program inside a test process the way its main starts it: with
// tk::Start and the program's one value. The test's own main has already
// initialised the toolkit with the process's arguments, so the arguments
// here only stand in; they live as long as the process all the same, since
// the toolkit may keep them.

#include "toolkit/toolkit.h"

inline void StartInTest(const tk::Program& program) {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  tk::Start(argc, argv, program);
}
