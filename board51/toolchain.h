#pragma once
// Building the learner's source with SDCC, off the window's thread: on the
// desktop Debian's own sdcc, sdas8051 and sdld in a temporary folder; in
// the browser the same SDCC built to WebAssembly, in a worker. Either way
// the window starts a build and asks each frame whether it has finished,
// so that neither the board nor the window ever waits for the compiler.
//
// The learner's file is made ready for the tools first (PrepareBuild), then
// built by these commands, in a folder holding only it as main.c or
// main.asm (N: 128 on the 8051, 256 on the 8052):
//   C:        sdcc -mmcs51 --debug --iram-size N -o main.ihx main.c
//   assembly: sdas8051 -plosgffwy main.rel main.asm
//             sdld -n -m -u -w -x -i -y -I N main.ihx main.rel

#include <memory>
#include <optional>
#include <string>

#include "board51/build_report.h"
#include "board51/dialect.h"

namespace board51 {

struct BuildRequest {
  SourceLanguage language = SourceLanguage::C;
  std::string source;  // the learner's file as it would be saved, as bytes
  int iramSize = 128;
};

struct BuildResult {
  bool ok = false;
  std::string ihx;     // the program, Intel HEX; "" when the build failed
  std::string cdb;     // the debug records of the build; "" if none
  // The messages on the learner's lines, and the built text's lines: the
  // textbook's forms made SDCC's first (build_steps.h).
  BuildReport report;
  // What the tools printed, as they printed it, or why they could not run:
  // for when no message could be read from it.
  std::string output;
};

class Toolchain {
 public:
  virtual ~Toolchain() = default;
  // Starts a build; false when one is still under way.
  virtual bool Start(const BuildRequest& request) = 0;
  // The result once the build has finished, once; nothing before.
  virtual std::optional<BuildResult> Poll() = 0;
  virtual bool busy() const = 0;
};

// The platform's toolchain.
std::unique_ptr<Toolchain> CreateToolchain();

}  // namespace board51
