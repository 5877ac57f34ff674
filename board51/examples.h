#pragma once
// The board's built-in examples: the learner's first programs, written in C
// (one in assembly) and built by SDCC when the board is built, so that no
// binary file is kept in the tree. Each carries its source, for the learner
// to read beside the running board, and the Intel HEX text SDCC made of it.

#include <string>
#include <vector>

#include "radixcore/bytetext.h"

namespace board51 {

struct Example {
  ByteText caption;      // the button's caption, such as "例1 秒计数"
  std::string fileName;  // the source's file name, such as "ex1_count.c"
  ByteText source;       // the source text, GBK, lines ending in "\r\n"
  std::string hex;       // the Intel HEX text of the built program
  double crystalHz;      // the crystal the example is meant to run on
};

// The six examples in the order of their buttons.
const std::vector<Example>& Examples();

}  // namespace board51
