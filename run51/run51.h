#pragma once
// run51: a learner's Intel HEX file on the simulated 8051, from the command
// line. What the program sends on its serial port comes out as a terminal
// would receive it, so that a teacher can check a class's programs in a
// script.
#include <iosfwd>
#include <string>
#include <vector>

namespace run51 {

// Exit statuses a script can test.
inline constexpr int kDone = 0;          // the limit was reached
inline constexpr int kUsage = 1;         // the command line was wrong
inline constexpr int kBadFile = 2;       // the file could not be read as Intel HEX
inline constexpr int kReservedOpcode = 3;

// Runs the whole command: arguments without the program's name.
int Main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The text of --help.
std::string HelpText();

}  // namespace run51
