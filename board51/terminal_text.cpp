#include "board51/terminal_text.h"

#include <cstdio>

namespace board51 {
namespace {

ByteText Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "<%02X>", byte);
  return text;
}

bool IsGbkLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsGbkTrail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

}  // namespace

void TerminalText::Clear() {
  shown_.clear();
  lines_ = 1;
  column_ = 0;
  afterCr_ = false;
  lead_ = -1;
}

// Chinese text a program sends in GBK shows as itself; a byte that is no
// part of a GBK character shows in hex.
void TerminalText::Put(ByteText& out, unsigned char byte) {
  // A program that never ends a line still gets the box's lines counted.
  if (column_ >= kLineBytes) {
    out += "\r\n";
    ++lines_;
    column_ = 0;
  }
  const std::size_t linesBefore = lines_;
  const std::size_t before = out.size();
  PutByte(out, byte);
  column_ = lines_ != linesBefore ? 0 : column_ + (out.size() - before);
}

void TerminalText::PutByte(ByteText& out, unsigned char byte) {
  if (lead_ >= 0) {
    const auto lead = static_cast<unsigned char>(lead_);
    lead_ = -1;
    if (IsGbkTrail(byte)) {
      out += static_cast<char>(lead);
      out += static_cast<char>(byte);
      return;
    }
    out += Hex(lead);
  }
  const bool cr = byte == '\r';
  if (byte == '\n' && afterCr_) {
    afterCr_ = false;
    return;
  }
  afterCr_ = cr;
  if (cr || byte == '\n') {
    out += "\r\n";
    ++lines_;
  } else if ((byte >= 0x20 && byte < 0x7F) || byte == '\t') {
    out += static_cast<char>(byte);
  } else if (IsGbkLead(byte)) {
    lead_ = byte;
  } else {
    out += Hex(byte);
  }
}

TerminalText::Update TerminalText::Feed(std::string_view bytes) {
  Update update;
  for (const char byte : bytes) Put(update.text, static_cast<unsigned char>(byte));
  shown_ += update.text;
  if (lines_ <= maxLines_) return update;
  // Drop the oldest lines, whole.
  std::size_t cut = 0;
  while (lines_ > maxLines_) {
    const std::size_t end = shown_.find("\r\n", cut);
    if (end == ByteText::npos) break;
    cut = end + 2;
    --lines_;
  }
  shown_.erase(0, cut);
  return {.replace = true, .text = shown_};
}

}  // namespace board51
