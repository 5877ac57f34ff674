#include "board51/source_file.h"

#include <cstdio>

#include "radixcore/gbk.h"

namespace board51 {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Every line end as "\r\n", as the editor's text has them; a lone "\r" (an
// old Mac file) counts as one too.
ByteText WithWindowsLineEnds(std::string_view text) {
  ByteText out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\r') {
      out += "\r\n";
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string WithUnixLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    out += text[at];
  }
  return out;
}

// The first line holding a "?" that the conversion to GBK made of a
// character GBK lacks; 0 when none.
int FirstLostLine(std::string_view utf8, std::string_view gbk) {
  int line = 1;
  std::size_t in = 0;
  // Walk both texts character by character: one UTF-8 sequence gives one
  // GBK character.
  for (std::size_t out = 0; out < gbk.size() && in < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[in]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (gbk[out] == '?' && utf8[in] != '?') return line;
    if (utf8[in] == '\n') ++line;
    in += length;
    out += static_cast<unsigned char>(gbk[out]) >= 0x81 && out + 1 < gbk.size() ? 2 : 1;
  }
  return 0;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (at + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[at + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    at += length;
  }
  return true;
}

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return "UTF-8";
    case TextEncoding::kUtf8WithMark: return "UTF-8 BOM";
    case TextEncoding::kGbk: return "GBK";
  }
  return "";
}

OpenedSource OpenSource(const ByteText& name, std::string_view bytes) {
  OpenedSource opened;
  if (bytes.size() > kMaxSourceBytes) {
    opened.message = name + " 太大了（超过 1 MB），不像是一个源程序。"_gbk;
    return opened;
  }
  if (bytes.find('\0') != std::string_view::npos) {
    opened.message = name + " 不是文本文件（里面有 0 字节），打不开。"_gbk;
    return opened;
  }
  SourceFile& file = opened.file;
  file.name = name;
  file.bytes = std::string(bytes);
  std::string_view body = bytes;
  if (body.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    file.encoding = TextEncoding::kUtf8WithMark;
    body.remove_prefix(kUtf8Mark.size());
  } else if (IsUtf8(body)) {
    file.encoding = TextEncoding::kUtf8;
  } else {
    file.encoding = TextEncoding::kGbk;
  }
  file.windowsLineEnds = body.find("\r\n") != std::string_view::npos;
  if (file.encoding == TextEncoding::kGbk) {
    file.text = WithWindowsLineEnds(body);
  } else {
    const ByteText gbk = GbkFromUtf8(body);
    file.text = WithWindowsLineEnds(gbk);
    if (const int lost = FirstLostLine(body, gbk); lost > 0) {
      char line[16];
      std::snprintf(line, sizeof line, "%d", lost);
      opened.message = "注意：第 "_gbk + line +
                       " 行起有 GBK 里没有的字符，这里显示成“?”；不改它们就保存，文件原样不变。"_gbk;
    }
  }
  opened.ok = true;
  return opened;
}

SourceFile NewSource(const ByteText& text) {
  SourceFile file;
  file.text = text;
  return file;
}

std::string SourceBytes(const SourceFile& file, const ByteText& text) {
  if (!file.bytes.empty() && text == file.text) return file.bytes;
  const std::string lines = file.windowsLineEnds ? std::string(text) : WithUnixLineEnds(text);
  switch (file.encoding) {
    case TextEncoding::kGbk: return lines;
    case TextEncoding::kUtf8: return Utf8FromGbk(lines);
    case TextEncoding::kUtf8WithMark: return std::string(kUtf8Mark) + Utf8FromGbk(lines);
  }
  return lines;
}

}  // namespace board51
