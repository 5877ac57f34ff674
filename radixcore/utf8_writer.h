#pragma once
// UTF-8 written from a code point, as the GBK tables need it: their
// generator, their conversions and the test that holds them to iconv. Any
// value up to 21 bits is written, surrogates included, so that a test can
// form the sequences UTF-8 forbids.

#include <string>

inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (code & 0x3F));
}

inline std::string Utf8Of(char32_t code) {
  std::string text;
  AppendUtf8(text, code);
  return text;
}
