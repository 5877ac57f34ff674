/*
 * Tests ConvertRadix, which rewrites a digit string from one base between 2 and 36 into another,
 * and BaseName, which spells a base as an amount reading. The rows cover ordinary conversions, the
 * folding of full-width and lower-case digits, the overwriting of the argument with its normalised
 * text, and the GBK messages for bad digits and bad bases. They also check exactness far past 64
 * bits. Those checks use modular arithmetic and the standard library's to_chars and from_chars
 * rather than a second big-number routine.
 */
#include "radixcore/convert_radix.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "radixcore/gbk.h"

namespace {

// The text is taken by value, so ConvertRadix, which replaces its argument with the normalised
// text, only ever changes this copy and never the row's text.
ByteText Convert(ByteText text, int from, int to) { return ConvertRadix(text, from, to); }

std::string UpperCase(std::string text) {
  // Only ASCII letters change; the cast through unsigned char keeps GBK bytes above 0x7F from
  // reaching toupper as negative values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The expected bad-digit message puts the normalised text and the base's name between fixed GBK
// pieces: "1g" in base 16 gives the message naming "1G" and "一十六".
ByteText DigitMessage(const char* normalisedUtf8, const char* baseNameUtf8) {
  return "参数错误-"_gbk + GbkFromUtf8(normalisedUtf8) + "不是一个有效的"_gbk + GbkFromUtf8(baseNameUtf8) +
         "进制数！"_gbk;
}

struct Row {
  ByteText text;
  int from, to;
  ByteText expected;
};

// Output is always upper-case and has no leading zeros; empty input between different bases gives
// "0", and full-width digits are folded before they are read.
TEST(ConvertRadix, ConvertsDigitStrings) {
  const Row rows[] = {
      {"FF", 16, 2, "11111111"},
      {"ff", 16, 2, "11111111"},
      {"ＦＦ"_gbk, 16, 2, "11111111"},
      {"1f", 16, 2, "11111"},
      {"", 16, 2, "0"},
      {"007", 10, 16, "7"},
      {"000", 2, 16, "0"},
      {"255", 10, 16, "FF"},
      {"10101010", 2, 10, "170"},
      {"10101010", 2, 16, "AA"},
      {"AA", 16, 2, "10101010"},
      {"ZZ", 36, 10, "1295"},
      {"z", 36, 2, "100011"},
      {"１２"_gbk, 10, 16, "C"},
      {"ａｂ"_gbk, 16, 10, "171"},
      {"4294967296", 10, 2, "1" + std::string(32, '0')},
      {"100000000", 16, 2, "1" + std::string(32, '0')},
      {"FFFFFFFF", 16, 10, "4294967295"},
      {"2147483648", 10, 2, "1" + std::string(31, '0')},
      {"9007199254740991", 10, 16, "1FFFFFFFFFFFFF"},
      {"1FFFFFFFFFFFFF", 16, 10, "9007199254740991"},
      // Past 2^64 every digit is still exact.
      {"18446744073709551616", 10, 16, "10000000000000000"},
      {"123456789012345678901234567890", 10, 36, "BYW97UM9S91DLZ68TSI"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Convert(row.text, row.from, row.to), row.expected) << row.text << " " << row.from << "->" << row.to;
  }
}

// With equal bases nothing is converted, so leading zeros stay ("007") and empty text stays empty
// instead of becoming "0"; only case and width are folded.
TEST(ConvertRadix, EqualBasesReturnTheNormalisedText) {
  const Row rows[] = {
      {"", 10, 10, ""},
      {"007", 10, 10, "007"},
      {"ff", 16, 16, "FF"},
      {"ｚ"_gbk, 36, 36, "Z"},
  };
  for (const Row& row : rows) EXPECT_EQ(Convert(row.text, row.from, row.to), row.expected) << row.text;
}

TEST(ConvertRadix, ReplacesItsArgumentByTheNormalisedText) {
  ByteText text = "ｆｆ"_gbk;
  // The argument is rewritten to its folded, upper-case form even though only the return value
  // carries the result.
  ConvertRadix(text, 16, 2);
  EXPECT_EQ(text, "FF");
  ByteText bad = "zz";
  ConvertRadix(bad, 1, 10);
  EXPECT_EQ(bad, "zz") << "a bad base leaves the text unexamined";
}

// The message quotes the text after folding, so "1g" and "1G" give the same message, and digits
// are still checked when the bases are equal. Base 35 rejects "Z", whose digit value is 35.
TEST(ConvertRadix, NamesTheWholeNormalisedTextInTheDigitMessage) {
  const Row rows[] = {
      {"1G", 16, 2, DigitMessage("1G", "一十六")},
      {"1g", 16, 2, DigitMessage("1G", "一十六")},
      {"12", 2, 10, DigitMessage("12", "二")},
      {"-5", 10, 2, DigitMessage("-5", "一十")},
      {"1.5", 10, 2, DigitMessage("1.5", "一十")},
      {" 1", 10, 2, DigitMessage(" 1", "一十")},
      {"A3", 10, 2, DigitMessage("A3", "一十")},
      {"十"_gbk, 10, 2, DigitMessage("十", "一十")},
      {"１ｇ"_gbk, 16, 16, DigitMessage("1G", "一十六")},
      {"Z", 35, 10, DigitMessage("Z", "三十五")},
  };
  for (const Row& row : rows) EXPECT_EQ(Convert(row.text, row.from, row.to), row.expected) << row.text;
}

// Either base outside 2 to 36 gives one fixed message, and the base is checked before the text, so
// empty text with base -5 still fails on the base.
TEST(ConvertRadix, RejectsBasesOutsideTwoToThirtySix) {
  const ByteText message = "参数错误-进制只能在2-36之间"_gbk;
  const Row rows[] = {
      {"10", 37, 10, message}, {"zz", 1, 10, message}, {"10", 10, 1, message},
      {"10", 10, 37, message}, {"1G", 0, 16, message}, {"", -5, 2, message},
  };
  for (const Row& row : rows) EXPECT_EQ(Convert(row.text, row.from, row.to), row.expected) << row.from << "->" << row.to;
}

// The names read like amounts: 10 is "一十", not "十".
TEST(ConvertRadix, BaseNamesAreAmountReadings) {
  EXPECT_EQ(BaseName(2), "二"_gbk);
  EXPECT_EQ(BaseName(10), "一十"_gbk);
  EXPECT_EQ(BaseName(16), "一十六"_gbk);
  EXPECT_EQ(BaseName(20), "二十"_gbk);
  EXPECT_EQ(BaseName(36), "三十六"_gbk);
}

TEST(ConvertRadix, HugeInputsConvertExactly) {
  // A million binary ones is 2^1000000 - 1: in base 16 every digit is F.
  EXPECT_EQ(Convert(std::string(1000000, '1'), 2, 16), std::string(250000, 'F'));
  const ByteText leadingZeros = std::string(5000, '0') + "255";
  EXPECT_EQ(Convert(leadingZeros, 10, 16), "FF");
  // The bad digit is the last of a million, and the message quotes the whole text, so its length
  // is the two fixed pieces plus the full input.
  const ByteText invalid = std::string(999999, '1') + "2";
  const ByteText message = Convert(invalid, 2, 10);
  EXPECT_EQ(message.size(), "参数错误-"_gbk.size() + invalid.size() + "不是一个有效的二进制数！"_gbk.size());
}

// (base^exponent) mod modulus, for a modulus below 2^64.
std::uint64_t PowerModulo(std::uint64_t base, int exponent, std::uint64_t modulus) {
  // Square-and-multiply over the exponent's bits. Both factors stay below the modulus, which is
  // below 2^64, so the 128-bit product cannot overflow before the reduction; for example 16^3 mod
  // 9 is 7·4 mod 9 = 1.
  unsigned __int128 result = 1;
  unsigned __int128 square = base % modulus;
  for (; exponent > 0; exponent >>= 1) {
    if (exponent & 1) result = result * square % modulus;
    square = square * square % modulus;
  }
  return static_cast<std::uint64_t>(result);
}

// Large enough that conversion takes its divide-and-conquer and FFT paths.
// 16^n - 1 is n hexadecimal Fs; its decimal digits are checked by facts that
// need no big-number arithmetic: how many there are, the last eighteen, the
// residues modulo 9 and 11 read from digit sums, and the way back.
TEST(ConvertRadix, LongValuesConvertExactlyThroughDecimal) {
  // Three hundred thousand hex digits are 1.2 million bits.
  constexpr int kHexDigits = 300000;
  const ByteText hex(kHexDigits, 'F');
  const ByteText decimal = Convert(hex, 16, 10);

  // 16^n - 1 lies just below 2^(4n), and 4n·log10(2) is never a whole number, so the digit count
  // is its floor plus one.
  ASSERT_EQ(decimal.size(), static_cast<std::size_t>(std::floor(4 * kHexDigits * std::log10(2.0))) + 1);
  constexpr std::uint64_t kTenTo18 = 1000000000000000000ULL;
  // The last eighteen digits are (16^n - 1) mod 10^18; adding 10^18 before subtracting 1 keeps the
  // unsigned value from wrapping if the residue were 0.
  const std::uint64_t last18 = (PowerModulo(16, kHexDigits, kTenTo18) + kTenTo18 - 1) % kTenTo18;
  char expectedTail[19];
  // Zero padding to eighteen places matters because the tail may start with zeros.
  std::snprintf(expectedTail, sizeof expectedTail, "%018llu", static_cast<unsigned long long>(last18));
  EXPECT_EQ(decimal.substr(decimal.size() - 18), expectedTail);
  int digitSum = 0;
  int alternatingSum = 0;
  // The digit sum mod 9 equals the value mod 9, and the alternating sum from the right equals the
  // value mod 11; adding 11 - digit subtracts the digit mod 11 without going negative.
  for (std::size_t fromRight = 0; fromRight < decimal.size(); ++fromRight) {
    const int digit = decimal[decimal.size() - 1 - fromRight] - '0';
    digitSum = (digitSum + digit) % 9;
    alternatingSum = (alternatingSum + (fromRight % 2 == 0 ? digit : 11 - digit)) % 11;
  }
  // Adding 8 (and 10 below) is subtracting 1 modulo 9 (and 11) without an unsigned underflow.
  EXPECT_EQ(digitSum, static_cast<int>((PowerModulo(16, kHexDigits, 9) + 8) % 9));
  EXPECT_EQ(alternatingSum, static_cast<int>((PowerModulo(16, kHexDigits, 11) + 10) % 11));

  // The way back must give exactly the original text, upper-case and with no leading zeros.
  EXPECT_EQ(Convert(decimal, 10, 16), hex);
}

// The digits of a 128-bit value, for checking values just past 64 bits.
std::string DigitsOf(unsigned __int128 value, int base) {
  std::string digits;
  do {
    // Remainders are prepended, so the most significant digit ends up first; the do-while gives
    // "0" for zero, and the letters are upper-case as ConvertRadix writes them.
    digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % static_cast<unsigned>(base)]);
    value /= static_cast<unsigned>(base);
  } while (value != 0);
  return digits;
}

// Conversions past 64 bits in a row, as key releases make them: the same
// digits again, the same digits in another base, other digits of the same
// length, a lower-case form. None may get another's result.
TEST(ConvertRadix, LongValuesInARowEachGetTheirOwnResult) {
  // Twenty hex Fs are 2^80 - 1.
  const unsigned __int128 all80 = (static_cast<unsigned __int128>(1) << 80) - 1;
  unsigned __int128 twentyFs36 = 0;
  // The value of twenty "F" digits read in base 36 (F is 15) is built by Horner's rule; it stays
  // below 36^20, which is under 2^104, so it fits in 128 bits.
  for (int digit = 0; digit < 20; ++digit) twentyFs36 = twentyFs36 * 36 + 15;
  struct Row {
    const char* name;
    ByteText text;
    int from, to;
    std::string expected;
  };
  const Row rows[] = {
      {"first", "FFFFFFFFFFFFFFFFFFFF", 16, 10, DigitsOf(all80, 10)},
      {"same digits, other target", "FFFFFFFFFFFFFFFFFFFF", 16, 2, std::string(80, '1')},
      {"same again", "FFFFFFFFFFFFFFFFFFFF", 16, 10, DigitsOf(all80, 10)},
      {"same digits, other source base", "FFFFFFFFFFFFFFFFFFFF", 36, 10, DigitsOf(twentyFs36, 10)},
      {"back to base 16", "FFFFFFFFFFFFFFFFFFFF", 16, 10, DigitsOf(all80, 10)},
      {"other digits, same length", "FFFFFFFFFFFFFFFFFFFE", 16, 10, DigitsOf(all80 - 1, 10)},
      {"lower case", "ffffffffffffffffffff", 16, 2, std::string(80, '1')},
      {"to base 36", "FFFFFFFFFFFFFFFFFFFF", 16, 36, DigitsOf(all80, 36)},
  };
  for (const Row& row : rows) {
    ByteText text = row.text;
    EXPECT_EQ(ConvertRadix(text, row.from, row.to), row.expected) << row.name;
    // Each call must also leave its own argument in upper case, whatever the earlier calls held.
    EXPECT_EQ(text, UpperCase(row.text)) << row.name;
  }
}

// Random digit strings in random bases, checked against the standard
// library's own integer parsing and printing.
TEST(ConvertRadix, AgreesWithStandardConversionOnRandomValues) {
  // A fixed seed makes every run draw the same values.
  std::mt19937_64 random(20261211);
  std::uniform_int_distribution<int> baseOf(2, 36);
  for (int round = 0; round < 5000; ++round) {
    const int from = baseOf(random);
    const int to = baseOf(random);
    // Shifting right by 0 to 63 places spreads the values over every length, from one bit to
    // sixty-four.
    const std::uint64_t value = random() >> (random() % 64);
    char source[80];
    // to_chars writes lower-case letters, which ConvertRadix accepts; the expected text is
    // upper-cased to match its output.
    const auto end = std::to_chars(source, source + sizeof source, value, from).ptr;
    ByteText text(source, end);
    if (round % 3 == 0) text = "00" + text;  // leading zeros change nothing

    char expected[80];
    const auto expectedEnd = std::to_chars(expected, expected + sizeof expected, value, to).ptr;
    const std::string upper = UpperCase(std::string(expected, expectedEnd));

    const ByteText converted = Convert(text, from, to);
    // Equal bases keep leading zeros, so the result is compared with the upper-cased input, not
    // with the printed value.
    if (from == to) {
      ASSERT_EQ(converted, UpperCase(text)) << "equal bases keep the digits as they are";
      continue;
    }
    ASSERT_EQ(converted, upper) << text << " " << from << "->" << to;
    std::uint64_t back = 0;
    // Parsing the result back in the target base must give the original value.
    std::from_chars(converted.data(), converted.data() + converted.size(), back, to);
    ASSERT_EQ(back, value);
  }
}

}  // namespace
