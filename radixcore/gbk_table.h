#pragma once
// The GBK conversions of gbk.h done with tables instead of iconv, for the
// WebAssembly build: Emscripten's iconv cannot encode GBK. The tables are
// written at build time by gbk_table_generator from the build machine's glibc
// iconv, and a native test holds the conversions here to the iconv ones over
// every character, so that both give the same bytes, "?" rule included.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "radixcore/bytetext.h"

namespace gbk_table {

// The same results as GbkFromUtf8 and Utf8FromGbk of the desktop build.
ByteText FromUtf8(std::string_view utf8);
std::string ToUtf8(std::string_view gbk);

// The tables, generated (gbk_table_generator.cpp). Bytes below 0x80 are
// ASCII both ways.

// A byte of 0x80 or above read alone: the code point it stands for, kLeadMark
// when it begins a two-byte character, 0 when it is no character.
constexpr std::uint16_t kLeadMark = 0xFFFF;
extern const std::uint16_t kByteAlone[0x80];

// Two-byte characters: lead 0x81 to 0xFE, trail 0x40 to 0xFE; the code
// point, or 0 for a pair that is no character, at
// Pairs()[(lead - kFirstLead) * kTrails + trail - kFirstTrail].
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLeads = 0xFE - kFirstLead + 1;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrails = 0xFE - kFirstTrail + 1;
const std::uint16_t* Pairs();
// The table iconv gave, generated. Natively Pairs() is this table. The
// WebAssembly build leaves it out (some 27 KB of every module, compressed)
// and makes Pairs() the first time a text needs it from the browser's own
// GBK decoder (TextDecoder): every engine maps each pair that iconv maps as
// iconv does, and maps some more, which kUnmappedRuns lists (the runs of
// pairs iconv maps to nothing, by their place in the table) to be cleared.
// The table made is held to kPairsDigest, its digest as generated.
extern const std::uint16_t kPairs[kLeads * kTrails];
struct PairRun {
  std::uint16_t first, last;
};
extern const PairRun kUnmappedRuns[];
extern const std::size_t kUnmappedRunCount;
extern const std::uint64_t kPairsDigest;
// FNV-1a over the entries, low byte first.
inline std::uint64_t DigestOf(const std::uint16_t* pairs, std::size_t count) {
  std::uint64_t digest = 14695981039346656037u;
  for (std::size_t at = 0; at < count; ++at) {
    digest = (digest ^ (pairs[at] & 0xFFu)) * 1099511628211u;
    digest = (digest ^ (pairs[at] >> 8u)) * 1099511628211u;
  }
  return digest;
}

// Code points to GBK are the decoding tables read backwards, built the
// first time a text needs them, so that no second table of some 70 KB
// travels with every WebAssembly module: a code point takes the form of the
// first byte or pair, in the order of kByteAlone and then Pairs(), that
// decodes to it. The generator lists every code point that iconv encodes
// otherwise: its form (a one-byte form below 0x100, lead << 8 | trail
// above), kDropped for a code point that converts to nothing at all (iconv
// passes over the tag characters without a trace), or 0 when GBK has no such
// character.
constexpr char32_t kCodePoints = 0x110000;
constexpr std::uint16_t kDropped = 0xFFFF;
struct EncodingException {
  char32_t code;
  std::uint16_t gbk;
};
extern const EncodingException kEncodingExceptions[];
extern const std::size_t kEncodingExceptionCount;

// The GBK form of a code point below kCodePoints, kDropped, or 0 for none.
std::uint16_t GbkFormOf(char32_t code);

}  // namespace gbk_table
