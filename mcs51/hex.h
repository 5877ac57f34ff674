#pragma once
// Reading a program from an Intel HEX file, the form every 8051 toolchain
// writes, into the 64 KB of program memory.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "radixcore/bytetext.h"

namespace mcs51 {

inline constexpr std::size_t kCodeSpace = 65536;
// Larger files are refused unread: a full 64 KB image takes under 200 KB.
inline constexpr std::size_t kMaxHexFileBytes = 1048576;
// Overlaps told one by one; a last warning counts any more.
inline constexpr std::size_t kMaxHexWarnings = 10;

struct CodeImage {
  CodeImage() { bytes.fill(0xFF); }

  // A byte no record wrote reads 0xFF, as an erased chip does.
  std::array<std::uint8_t, kCodeSpace> bytes;
  std::bitset<kCodeSpace> written;
  // How many distinct addresses the records wrote; a byte written twice
  // keeps the later record's value and counts once.
  std::size_t byte_count = 0;
  // One past the highest address written, 0 when nothing was: the size of
  // ROM the program needs.
  std::size_t end_address = 0;
};

struct HexLoad {
  bool ok = false;
  // Set only when ok. The image is held on the heap: at 72 KB it is more
  // than a small stack, such as a WebAssembly build's, should carry.
  std::unique_ptr<CodeImage> image;
  // The fault, in Chinese, naming the line; empty when ok.
  ByteText message;
  // The faulty line from 1; 0 when the fault is the whole file's (empty,
  // too big, binary, no end record).
  int line = 0;
  // What loaded but may not be what was meant, in Chinese; set only when
  // ok. Two files pasted into one, or code placed over a table, overlap,
  // and part of the program silently goes. One warning for each pair of
  // data records where the later one writes again bytes the earlier one
  // left, naming both lines and the first such address; the image holds
  // the later bytes, as a chip programmer writing the records in order
  // would leave it. At most kMaxHexWarnings, then one counting the rest.
  std::vector<ByteText> warnings;
};

// file is the file's raw bytes. Reads record types 00 and 01, places data
// by types 02 and 04 as long as it stays inside 64 KB, and steps over the
// start addresses of types 03 and 05. Line ends may be CRLF, LF or CR, hex
// digits of either case, and blank lines, trailing blanks, a leading UTF-8
// byte order mark and anything after the end record are passed over.
HexLoad ReadIntelHex(std::string_view file);

}  // namespace mcs51
