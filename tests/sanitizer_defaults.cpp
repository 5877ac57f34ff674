// Fontconfig keeps a few allocations of its own until the process ends,
// which the leak checker reports even from a run that never draws, such as
// a test program listing its tests. They are fontconfig's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
