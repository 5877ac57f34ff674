/*
 * Tests the GBK byte-string helpers: cutting by byte positions, folding full-width characters and
 * case, printing numbers in a fixed style, reading a leading integer, amount readings of small
 * numbers and normalising an integer field. Texts are GBK bytes, so every length and position
 * counts bytes, and a Chinese character counts two.
 */
#include "radixcore/text.h"

#include "radixcore/gbk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The float with these bits. Emscripten's C++ library has no std::bit_cast.
float FloatWithBits(std::uint32_t bits) {
  float value;
  static_assert(sizeof value == sizeof bits);
  // memcpy moves the bits without reading the integer through a float pointer; the static_assert
  // stops the build where float is not four bytes.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(ByteCuts, CountAndCutBytes) {
  struct Row {
    ByteText text;
    int start, count;
    ByteText mid;
  };
  // Positions count from 1: start 8 on "10101010" gives its eighth byte, start 0 or past the end
  // gives nothing, and a count past the end keeps only what remains ("bc").
  const Row rows[] = {
      {"10101010", 8, 1, "0"}, {"10101010", 0, 1, ""}, {"10101010", 9, 1, ""},
      {"abc", 2, 5, "bc"},     {"abc", 1, 0, ""},      {"abc", -3, 2, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TextMid(row.text, row.start, row.count), row.mid) << row.text << " at " << row.start;
  }
  // A count longer than the text gives the whole text, and zero or a negative count gives an empty
  // one.
  EXPECT_EQ(TextRight("101", 8), "101");
  EXPECT_EQ(TextRight("abcdef", 2), "ef");
  EXPECT_EQ(TextRight("abc", 0), "");
  EXPECT_EQ(TextRight("abc", -1), "");
  EXPECT_EQ(TextLength("数码"_gbk), 4);
  // A cut may split a two-byte character: only its lead byte comes out.
  EXPECT_EQ(TextMid("数码"_gbk, 2, 1), "数"_gbk.substr(1, 1));
}

TEST(Folding, HalfWidthAndUpperCase) {
  struct Row {
    ByteText text;
    ByteText halfWidth;
  };
  const Row rows[] = {
      {"１２ＡＢ"_gbk, "12AB"},
      {"ａｂ"_gbk, "ab"},
      {"　"_gbk, " "},            // ideographic space
      {"～"_gbk, "~"},            // full-width tilde
      {"☆★"_gbk, "**"},          // the two stars
      {"￥"_gbk, "$"},            // full-width yen
      {"￣"_gbk, "~"},            // full-width macron
      {"＄"_gbk, "＄"_gbk},       // the full-width dollar sign is not folded
      {"十"_gbk, "十"_gbk},
      {"a b", "a b"},
      {"12" + ByteText(1, '\xB0'), "12"},  // a lone lead byte at the end is dropped
  };
  for (const Row& row : rows) EXPECT_EQ(ToHalfWidth(row.text), row.halfWidth) << row.text;

  // Only single-byte a to z change; full-width letters need ToHalfWidth first.
  EXPECT_EQ(ToUpperCase("ff"), "FF");
  EXPECT_EQ(ToUpperCase("ｆｆ"_gbk), "ｆｆ"_gbk);
  EXPECT_EQ(ToUpperCase(ToHalfWidth("ｆｆ"_gbk)), "FF");
  // The trail byte of a two-byte character stays as it is even in a to z.
  const ByteText pair = ByteText(1, '\x81') + 'a';
  EXPECT_EQ(ToUpperCase(pair + "b"), pair + "B");
  // Unlike ToHalfWidth, ToUpperCase keeps a lone lead byte at the end.
  EXPECT_EQ(ToUpperCase("x" + ByteText(1, '\xB0')), "X" + ByteText(1, '\xB0'));
}

TEST(NumberTexts, IntegersAndDoubles) {
  EXPECT_EQ(IntToText(-5), "-5");
  EXPECT_EQ(IntToText(255), "255");
  EXPECT_EQ(IntToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");

  struct Row {
    double value;
    ByteText text;
  };
  // Up to thirteen significant digits are printed, and the exponent has a sign and at least three
  // digits. Plain notation holds from 0.0001 up to 9999999999999, and exponent form is used for
  // 1e13 and above and for 0.00001 and below.
  const Row rows[] = {
      {0.0, "0"},
      {255.0, "255"},
      {10416.666666666666, "10416.66666667"},
      {1e13, "1e+013"},
      {0.00001, "1e-005"},
      {0.0001, "0.0001"},
      {123456789012345.0, "1.234567890123e+014"},
      {-2.5, "-2.5"},
      {1e100, "1e+100"},
      {9999999999999.0, "9999999999999"},
  };
  for (const Row& row : rows) EXPECT_EQ(DoubleToText(row.value), row.text) << row.value;
}

TEST(NumberTexts, SinglePrecisionRounding) {
  struct Row {
    float value;
    ByteText text;
  };
  // Six significant digits: 10416.666… prints 10416.7 and 1041666.67 prints 1.04167e+006. Values
  // too small for six digits, and negative zero, print "0" with no sign.
  const Row rows[] = {
      {31250.0f, "31250"},
      {static_cast<float>(12000000.0 / 1152), "10416.7"},
      {static_cast<float>(12000000.0 / 2304), "5208.33"},
      {122.0703125f, "122.07"},
      {244.140625f, "244.141"},
      {7812.5f, "7812.5"},
      {0.390625f, "0.390625"},
      {static_cast<float>(400000000.0 / 384), "1.04167e+006"},
      {999999.5f, "1e+006"},
      {123456.5f, "123456"},  // the earlier step already rounded the half down
      {12.5f, "12.5"},
      {0.0f, "0"},
      {-31250.0f, "-31250"},
      {static_cast<float>(1.0 / 98304), "1.01725e-005"},
      {FloatWithBits(0x00000001u), "0"},  // rounds away below six digits
      {FloatWithBits(0x80000001u), "0"},
      {FloatWithBits(0x80000002u), "0"},
      {FloatWithBits(0x80000003u), "0"},
      {-0.0f, "0"},
  };
  for (const Row& row : rows) EXPECT_EQ(FloatToText(row.value), row.text) << row.value;
}

TEST(ReadingIntegers, FromTheFrontOfTheText) {
  struct Row {
    ByteText text;
    std::int32_t value;
  };
  // Leading whitespace, one sign and digits are read up to the first other byte, after full-width
  // folding; a space after the sign gives 0. Overflow wraps modulo 2^32: 3000000000 becomes
  // -1294967296 and 4294967296 becomes 0.
  const Row rows[] = {
      {"12000000", 12000000}, {"１２０００"_gbk, 12000}, {" 12", 12},
      {"\t\r\n12", 12},       {"-5", -5},                {"+7", 7},
      {"－５"_gbk, -5},       {"- 5", 0},                {"11.0592", 11},
      {"1e6", 1},             {"12MHz", 12},             {"abc", 0},
      {"", 0},                {"4294967296", 0},         {"3000000000", -1294967296},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const Row& row : rows) EXPECT_EQ(TextToInt(row.text), row.value) << row.text;

  EXPECT_EQ(DoubleToInt(0.390625), 0);
  EXPECT_EQ(DoubleToInt(99.609375), 99);
  // Truncation goes toward zero, so -2.7 gives -2.
  EXPECT_EQ(DoubleToInt(-2.7), -2);
  EXPECT_EQ(CharFromCode(9), "\t");
  // Code 0 gives an empty text, not a NUL byte.
  EXPECT_EQ(CharFromCode(0), "");
}

TEST(AmountReading, WholeNumbersOneToNinetyNine) {
  struct Row {
    int value;
    const char* utf8;
  };
  // Tens from 10 to 19 keep their leading "一", and every reading ends in "元整".
  const Row rows[] = {{1, "一元整"},   {2, "二元整"},     {9, "九元整"},   {10, "一十元整"},
                      {16, "一十六元整"}, {20, "二十元整"}, {36, "三十六元整"}, {99, "九十九元整"}};
  for (const Row& row : rows) EXPECT_EQ(AmountText(row.value), GbkFromUtf8(row.utf8)) << row.value;
}

TEST(IntegerFieldNormalisation, ClampsAndEmptiesZero) {
  struct Row {
    ByteText text;
    ByteText normalised;
  };
  // Unlike TextToInt, values outside int32 saturate at its bounds, and a zero result or no digits
  // gives empty text; "--5" is empty because the second sign ends the read.
  const Row rows[] = {
      {"007", "7"},
      {"0", ""},
      {"", ""},
      {"-0", ""},
      {"  -12abc", "-12"},
      {"+5", "5"},
      {"99999999999", "2147483647"},
      {"-99999999999", "-2147483648"},
      {"2147483648", "2147483647"},
      {"-2147483648", "-2147483648"},
      // Runs far past 64 bits saturate instead of wrapping.
      {"123456789012345678901234567890", "2147483647"},
      {"-123456789012345678901234567890", "-2147483648"},
      {"--5", ""},
      {"abc", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(NormaliseIntegerText(row.text), row.normalised) << row.text;
}

}  // namespace
