#include "radixcore/gbk_table.h"

#include <vector>

#include "radixcore/utf8_writer.h"

namespace gbk_table {
namespace {

// What the iconv conversions of gbk.cpp put in place of a character the
// target lacks or the source does not form.
constexpr char kReplacement = '?';

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence a UTF-8 lead byte announces, as glibc reads it:
// five and six bytes included, so that a text cut off after such a lead ends
// like any other cut-off character. 0 for a byte that begins nothing.
std::size_t AnnouncedLength(unsigned char lead) {
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  if (lead < 0xFE) return 6;
  return 0;
}

// The code point of a complete sequence of `length` bytes, or -1 when it
// is overlong, a surrogate, past U+10FFFF or longer than four bytes.
long DecodeUtf8(const unsigned char* at, std::size_t length) {
  if (length > 4) return -1;
  long code = at[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (at[i] & 0x3F);
  constexpr long kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  return code;
}

// The bytes dropped with an unusable UTF-8 character, as gbk.cpp drops them:
// the whole sequence its lead announces (at most four bytes) when all its
// continuation bytes are there, else the one byte.
std::size_t Utf8Skip(const unsigned char* at, std::size_t left) {
  const unsigned char lead = at[0];
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= left || !IsContinuation(at[i])) return 1;
  }
  return length;
}

void AppendGbk(ByteText& out, std::uint16_t gbk) {
  if (gbk > 0xFF) out += static_cast<char>(gbk >> 8);
  out += static_cast<char>(gbk & 0xFF);
}

bool CanTrail(unsigned char byte) { return byte >= 0x40 && byte != 0x7F && byte != 0xFF; }

// Runs through text: ASCII is the same byte in both encodings and is copied
// a run at a time (a pasted million digits is one run); at any other byte,
// convertOne(at, left, out) appends what the character there becomes and
// returns how many bytes it took (all that are left when the text ends
// inside the character).
template <typename ConvertOne>
std::string ConvertEach(std::string_view text, std::size_t expectedSize, ConvertOne convertOne) {
  std::string out;
  out.reserve(expectedSize);
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = at + text.size();
  while (at != end) {
    const auto* const run = at;
    while (at != end && *at < 0x80) ++at;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at - run));
    if (at != end) at += convertOne(at, static_cast<std::size_t>(end - at), out);
  }
  return out;
}

// The encoding table in pages of 256 code points: pages without a GBK form
// share page 0, all zeros.
struct Encoding {
  std::vector<std::uint16_t> pageOf = std::vector<std::uint16_t>(kCodePoints / 0x100, 0);
  std::vector<std::uint16_t> pages = std::vector<std::uint16_t>(0x100, 0);

  std::uint16_t& At(char32_t code) {
    std::uint16_t& page = pageOf[code >> 8];
    if (page == 0) {
      page = static_cast<std::uint16_t>(pages.size() / 0x100);
      pages.resize(pages.size() + 0x100, 0);
    }
    return pages[page * 0x100u + (code & 0xFF)];
  }

  void KeepFirst(char32_t code, std::uint16_t gbk) {
    std::uint16_t& form = At(code);
    if (form == 0) form = gbk;
  }
};

const Encoding& EncodingTable() {
  static const Encoding table = [] {
    Encoding built;
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      const std::uint16_t code = kByteAlone[byte - 0x80];
      if (code != 0 && code != kLeadMark) built.KeepFirst(code, static_cast<std::uint16_t>(byte));
    }
    const std::uint16_t* pairs = Pairs();
    for (unsigned lead = 0; lead < kLeads; ++lead) {
      for (unsigned trail = 0; trail < kTrails; ++trail) {
        const std::uint16_t code = pairs[lead * kTrails + trail];
        if (code != 0) built.KeepFirst(code, static_cast<std::uint16_t>((kFirstLead + lead) << 8 | (kFirstTrail + trail)));
      }
    }
    for (std::size_t i = 0; i < kEncodingExceptionCount; ++i) {
      built.At(kEncodingExceptions[i].code) = kEncodingExceptions[i].gbk;
    }
    return built;
  }();
  return table;
}

}  // namespace

std::uint16_t GbkFormOf(char32_t code) {
  const Encoding& table = EncodingTable();
  return table.pages[table.pageOf[code >> 8] * 0x100u + (code & 0xFF)];
}

ByteText FromUtf8(std::string_view utf8) {
  return ConvertEach(utf8, utf8.size(), [](const unsigned char* at, std::size_t left, ByteText& out) {
    const std::size_t length = AnnouncedLength(at[0]);
    std::size_t continuations = 1;
    while (continuations < length && continuations < left && IsContinuation(at[continuations])) ++continuations;
    if (length != 0 && continuations == left && left < length) {
      out += kReplacement;  // a character cut off by the end of the text
      return left;
    }
    if (length != 0 && continuations == length) {
      const long code = DecodeUtf8(at, length);
      const std::uint16_t gbk = code >= 0 ? GbkFormOf(static_cast<char32_t>(code)) : 0;
      if (gbk != 0) {
        if (gbk != kDropped) AppendGbk(out, gbk);
        return length;
      }
    }
    out += kReplacement;
    return Utf8Skip(at, left);
  });
}

std::string ToUtf8(std::string_view gbk) {
  const std::uint16_t* pairs = Pairs();
  return ConvertEach(gbk, gbk.size() + gbk.size() / 2, [pairs](const unsigned char* at, std::size_t left, std::string& out) {
    const unsigned char lead = at[0];
    const std::uint16_t alone = kByteAlone[lead - 0x80];
    if (alone == kLeadMark) {
      if (left == 1) {
        out += kReplacement;  // a lead byte cut off by the end of the text
        return left;
      }
      const unsigned char trail = at[1];
      const std::uint16_t code =
          trail >= kFirstTrail && trail < kFirstTrail + kTrails ? pairs[(lead - kFirstLead) * kTrails + trail - kFirstTrail] : 0;
      if (code != 0) {
        AppendUtf8(out, code);
        return std::size_t{2};
      }
    } else if (alone != 0) {
      AppendUtf8(out, alone);
      return std::size_t{1};
    }
    // As gbk.cpp does: a lead byte takes a byte that can trail with it, any
    // other byte stays to be read.
    out += kReplacement;
    return left >= 2 && CanTrail(at[1]) ? std::size_t{2} : std::size_t{1};
  });
}

}  // namespace gbk_table
