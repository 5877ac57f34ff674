// Writes the GBK tables of gbk_table.h as C++ source files, read from this
// machine's glibc iconv: every byte and byte pair decoded, every Unicode code
// point encoded. The build runs it on the build machine, so the WebAssembly
// build, which has no iconv that encodes GBK, maps exactly as the desktop.
//
// It stops with a message, writing nothing, when iconv behaves in a way the
// table layout cannot hold (a two-byte character outside the lead and trail
// ranges, a character that becomes more than two bytes, ASCII not mapped to
// itself).
//
// Usage: gbk_table_generator TABLES.cpp PAIRS.cpp
// PAIRS.cpp holds the decoding of the pairs, kPairs, which the WebAssembly
// build takes from the browser instead; TABLES.cpp the rest.

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "radixcore/gbk_table.h"
#include "radixcore/utf8_writer.h"

namespace {

// Keep in step with gbk_table.h.
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;
constexpr std::uint16_t kLeadMark = 0xFFFF;
constexpr std::uint16_t kDropped = 0xFFFF;
constexpr char32_t kCodePoints = 0x110000;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "gbk_table_generator: %s\n", why.c_str());
  std::exit(1);
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

struct Outcome {
  enum Kind { kConverted, kIncomplete, kInvalid } kind;
  std::size_t consumed;  // input bytes converted
  std::string output;
};

// One whole-buffer conversion from the initial state.
Outcome Run(iconv_t cd, const std::string& input) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[64];
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char* out = buffer;
  std::size_t outLeft = sizeof buffer;
  const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
  const int error = errno;
  Outcome outcome{Outcome::kConverted, input.size() - inLeft, std::string(buffer, out)};
  if (rc == static_cast<std::size_t>(-1)) {
    if (error == EINVAL) {
      outcome.kind = Outcome::kIncomplete;
    } else if (error == EILSEQ) {
      outcome.kind = Outcome::kInvalid;
    } else {
      Fail("iconv failed on " + std::to_string(input.size()) + " bytes with errno " + std::to_string(error));
    }
  }
  return outcome;
}

// The one code point a complete UTF-8 output holds; fails on anything else.
char32_t SingleCodePoint(const std::string& utf8, const std::string& what) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  char32_t code = 0;
  std::size_t length = 0;
  if (!utf8.empty()) {
    const unsigned lead = byte(0);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && i < utf8.size(); ++i) code = (code << 6) | (byte(i) & 0x3F);
  }
  if (length == 0 || utf8.size() != length) Fail(what + " does not decode to one character");
  return code;
}

// Writes values as a braced list, sixteen to a line.
void WriteList(std::ostringstream& out, const std::vector<std::uint16_t>& values) {
  out << "{\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << (i % 16 == 0 ? "    " : " ") << Hex(values[i]) << ",";
    if (i % 16 == 15 || i + 1 == values.size()) out << "\n";
  }
  out << "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: gbk_table_generator TABLES.cpp PAIRS.cpp");
  const iconv_t decode = iconv_open("UTF-8", "GBK");
  const iconv_t encode = iconv_open("GBK", "UTF-8");
  if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
    Fail("this machine's iconv has no GBK");
  }

  for (unsigned byte = 0; byte < 0x80; ++byte) {
    const std::string ascii(1, static_cast<char>(byte));
    if (Run(decode, ascii).output != ascii || Run(encode, ascii).output != ascii) {
      Fail("ASCII " + Hex(byte) + " is not the same byte in GBK");
    }
  }

  // Bytes 0x80 to 0xFF read alone, then the pairs each lead byte begins.
  std::vector<std::uint16_t> byteAlone(0x80, 0);
  std::vector<std::uint16_t> pairs((kLastLead - kFirstLead + 1) * kTrails, 0);
  std::size_t pairCount = 0;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const Outcome alone = Run(decode, std::string(1, static_cast<char>(byte)));
    if (alone.kind == Outcome::kInvalid) continue;
    if (alone.kind == Outcome::kConverted) {
      const char32_t code = SingleCodePoint(alone.output, "GBK byte " + Hex(byte));
      if (code >= kLeadMark) Fail("GBK byte " + Hex(byte) + " decodes past U+FFFE");
      byteAlone[byte - 0x80] = static_cast<std::uint16_t>(code);
      continue;
    }
    if (byte < kFirstLead || byte > kLastLead) Fail("lead byte " + Hex(byte) + " is outside the table");
    byteAlone[byte - 0x80] = kLeadMark;
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair{static_cast<char>(byte), static_cast<char>(trail)};
      const Outcome outcome = Run(decode, pair);
      if (outcome.kind == Outcome::kInvalid && outcome.consumed == 0) continue;
      const std::string what = "GBK pair " + Hex(byte << 8 | trail);
      if (outcome.kind != Outcome::kConverted || outcome.consumed != 2) Fail(what + " is only partly a character");
      if (trail < kFirstTrail || trail > kLastTrail) Fail(what + " has its trail byte outside the table");
      const char32_t code = SingleCodePoint(outcome.output, what);
      if (code == 0 || code >= kLeadMark) Fail(what + " decodes to " + Hex(code));
      pairs[(byte - kFirstLead) * kTrails + trail - kFirstTrail] = static_cast<std::uint16_t>(code);
      ++pairCount;
    }
  }

  // Every code point past ASCII: the GBK bytes it becomes, kDropped when
  // iconv passes over it without a trace (it does so with the tag
  // characters, U+E0000 to U+E007F), 0 when GBK has no such character.
  std::vector<std::uint16_t> toGbk(kCodePoints, 0);
  std::size_t encodedCount = 0;
  for (char32_t code = 0x80; code < kCodePoints; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;  // UTF-8 forms none
    const Outcome outcome = Run(encode, Utf8Of(code));
    if (outcome.kind == Outcome::kInvalid && outcome.consumed == 0) continue;
    const std::string what = "U+" + Hex(code).substr(2);
    if (outcome.kind != Outcome::kConverted) Fail(what + " is only partly converted");
    const std::string& gbk = outcome.output;
    const auto first = gbk.empty() ? 0u : static_cast<unsigned char>(gbk[0]);
    if (gbk.empty()) {
      toGbk[code] = kDropped;
    } else if (gbk.size() == 1 && first != 0) {
      toGbk[code] = static_cast<std::uint16_t>(first);
    } else if (gbk.size() == 2 && first >= kFirstLead && first <= kLastLead) {
      toGbk[code] = static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(gbk[1]));
    } else {
      Fail(what + " becomes " + std::to_string(gbk.size()) + " GBK bytes");
    }
    ++encodedCount;
  }

  // The encoding the WebAssembly build derives from the decoding tables (the
  // first byte or pair that decodes to a code point), and every code point
  // that iconv encodes otherwise, which the table lists.
  std::vector<std::uint16_t> derived(kCodePoints, 0);
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const std::uint16_t code = byteAlone[byte - 0x80];
    if (code != 0 && code != kLeadMark && derived[code] == 0) derived[code] = static_cast<std::uint16_t>(byte);
  }
  for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
    for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
      const std::uint16_t code = pairs[(lead - kFirstLead) * kTrails + trail - kFirstTrail];
      if (code != 0 && derived[code] == 0) derived[code] = static_cast<std::uint16_t>(lead << 8 | trail);
    }
  }
  std::ostringstream exceptions;
  std::size_t exceptionCount = 0;
  for (char32_t code = 0x80; code < kCodePoints; ++code) {
    if (toGbk[code] == derived[code]) continue;
    exceptions << "    {" << Hex(code) << ", " << Hex(toGbk[code]) << "},\n";
    ++exceptionCount;
  }
  iconv_close(decode);
  iconv_close(encode);

  // The pairs iconv maps to nothing, in runs: the WebAssembly build
  // clears them in what the browser's decoder gives.
  std::ostringstream unmapped;
  std::size_t runCount = 0;
  for (std::size_t at = 0; at < pairs.size();) {
    if (pairs[at] != 0) {
      ++at;
      continue;
    }
    std::size_t last = at;
    while (last + 1 < pairs.size() && pairs[last + 1] == 0) ++last;
    unmapped << "    {" << at << ", " << last << "},\n";
    ++runCount;
    at = last + 1;
  }

  const std::string heading = "// Generated by gbk_table_generator from this machine's iconv: " +
                              std::to_string(pairCount) + " two-byte characters, " + std::to_string(encodedCount) +
                              " code points with a GBK form or none at all.\n"
                              "#include \"radixcore/gbk_table.h\"\n\nnamespace gbk_table {\n\n";
  std::ostringstream tables;
  tables << heading << "const std::uint16_t kByteAlone[0x80] = ";
  WriteList(tables, byteAlone);
  tables << ";\n\nconst EncodingException kEncodingExceptions[] = {\n" << exceptions.str() << "    {0, 0},\n};\n"
         << "const std::size_t kEncodingExceptionCount = " << exceptionCount << ";\n\n"
         << "const PairRun kUnmappedRuns[] = {\n" << unmapped.str() << "};\n"
         << "const std::size_t kUnmappedRunCount = " << runCount << ";\n\n"
         << "const std::uint64_t kPairsDigest = " << gbk_table::DigestOf(pairs.data(), pairs.size()) << "u;\n\n"
         << "}  // namespace gbk_table\n";
  std::ostringstream pairTable;
  pairTable << heading << "const std::uint16_t kPairs[kLeads * kTrails] = ";
  WriteList(pairTable, pairs);
  pairTable << ";\n\n}  // namespace gbk_table\n";

  for (const auto& [path, text] : {std::pair{argv[1], tables.str()}, std::pair{argv[2], pairTable.str()}}) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) Fail(std::string("cannot write ") + path);
  }
  return 0;
}
