// The table conversions of the WebAssembly build against glibc's iconv, the
// desktop's: over every code point, every GBK byte and byte pair, every short
// string of the bytes where UTF-8 and GBK change meaning, and cut-off
// sequences of every length. Built natively only, where iconv is glibc's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "radixcore/gbk.h"
#include "radixcore/gbk_table.h"
#include "radixcore/utf8_writer.h"

namespace {

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// Both directions on one byte string, which may be valid or not in either.
void ExpectSameBothWays(const std::string& bytes) {
  ASSERT_EQ(gbk_table::FromUtf8(bytes), GbkFromUtf8(bytes)) << "from UTF-8: " << Hex(bytes);
  ASSERT_EQ(gbk_table::ToUtf8(bytes), Utf8FromGbk(bytes)) << "from GBK: " << Hex(bytes);
}

// Every code point up to U+10FFFF and the surrogates, a block of 256 at a
// time, each one alone when its block differs so that the message names it.
TEST(GbkTable, EncodesEveryCodePointAsIconvDoes) {
  for (char32_t block = 0; block <= 0x10FFFF; block += 0x100) {
    std::string text;
    for (char32_t code = block; code < block + 0x100; ++code) text += Utf8Of(code);
    if (gbk_table::FromUtf8(text) == GbkFromUtf8(text)) continue;
    for (char32_t code = block; code < block + 0x100; ++code) {
      const std::string one = Utf8Of(code);
      ASSERT_EQ(gbk_table::FromUtf8(one), GbkFromUtf8(one)) << "U+" << std::hex << static_cast<unsigned>(code);
    }
  }
}

// Every byte from 0x80 alone (0x80 is a character by itself, the euro
// sign), and every pair it can begin: at the end of the text, and before a
// byte that cannot trail and one that can.
TEST(GbkTable, DecodesEveryByteAndPairAsIconvDoes) {
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    const std::string alone(1, static_cast<char>(lead));
    for (const char* after : {"", "0", "A"}) ExpectSameBothWays(alone + after);
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair = alone + static_cast<char>(trail);
      for (const char* after : {"", "0"}) ExpectSameBothWays(pair + after);
    }
  }
}

// The bytes where the two encodings change meaning: ASCII on either side of
// the GBK trail range, continuation bytes, every kind of UTF-8 lead (over-
// long, surrogate, past U+10FFFF, five and six bytes) and the GBK lead range.
const std::vector<char> kBoundaryBytes = {
    '\x00', '\x30', '\x3F', '\x40', '\x41', '\x7E', '\x7F', '\x80', '\x81', '\x8F', '\x90',
    '\x9F', '\xA0', '\xA1', '\xBF', '\xC0', '\xC1', '\xC2', '\xDF', '\xE0', '\xED', '\xEF',
    '\xF0', '\xF4', '\xF5', '\xF7', '\xF8', '\xFB', '\xFC', '\xFD', '\xFE', '\xFF'};

TEST(GbkTable, ConvertsEveryShortStringOfBoundaryBytesAsIconvDoes) {
  std::string text;
  const auto extend = [&](const auto& self, std::size_t length) -> void {
    ExpectSameBothWays(text);
    if (length == 3) return;
    for (const char byte : kBoundaryBytes) {
      text.push_back(byte);
      self(self, length + 1);
      text.pop_back();
      if (testing::Test::HasFatalFailure()) return;
    }
  };
  extend(extend, 0);
}

// Each lead byte followed by none to six continuation bytes: a sequence cut
// off by the end of the text is one "?" whatever length its lead announces.
TEST(GbkTable, ConvertsCutOffAndOverlongSequencesAsIconvDoes) {
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (const char continuation : {'\x80', '\xBF'}) {
      for (std::size_t count = 0; count <= 6; ++count) {
        const std::string sequence = static_cast<char>(lead) + std::string(count, continuation);
        for (const char* after : {"", "A", "\xE4\xB8\x80"}) ExpectSameBothWays(sequence + after);
      }
    }
  }
}

// Longer texts drawn from the boundary bytes and from real characters of
// both encodings.
TEST(GbkTable, ConvertsRandomMixedTextsAsIconvDoes) {
  std::vector<std::string> pieces;
  for (const char byte : kBoundaryBytes) pieces.emplace_back(1, byte);
  for (const char* piece : {"参数", "€", "·", "ａ", "😀", "한", "\xA1\xA4", "\xB2\xCE", "\x80", "\x81\x40"}) {
    pieces.emplace_back(piece);
  }
  std::mt19937 random(936);
  std::uniform_int_distribution<std::size_t> pieceOf(0, pieces.size() - 1);
  std::uniform_int_distribution<int> lengthOf(4, 16);
  for (int round = 0; round < 50000; ++round) {
    std::string text;
    for (int n = lengthOf(random); n > 0; --n) text += pieces[pieceOf(random)];
    ExpectSameBothWays(text);
  }
}

}  // namespace
