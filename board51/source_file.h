#pragma once
// A learner's source file as the editor holds it. Files come in UTF-8 (with
// or without the mark some editors put first) or in GBK, as editors on
// Chinese Windows write them, with Windows' or Unix's line ends. The editor
// shows GBK text with "\r\n" between lines; saving writes the file back in
// the encoding and line ends it came with, and a text the learner did not
// change as the very bytes that were read. Pure logic.

#include <string>
#include <string_view>

#include "radixcore/bytetext.h"

namespace board51 {

enum class TextEncoding { kUtf8, kUtf8WithMark, kGbk };

// The largest source file the editor opens: a textbook program is a few KB.
inline constexpr std::size_t kMaxSourceBytes = 1024 * 1024;

struct SourceFile {
  ByteText name;  // without folders; "" for a new file not yet saved
  TextEncoding encoding = TextEncoding::kUtf8;
  bool windowsLineEnds = false;
  std::string bytes;  // as read or as last saved
  ByteText text;      // what the editor showed of them
};

struct OpenedSource {
  bool ok = false;
  SourceFile file;
  ByteText message;  // why it did not open, or what to know about it ("" for nothing)
};

OpenedSource OpenSource(const ByteText& name, std::string_view bytes);

// A new file: UTF-8, Unix line ends, nothing saved yet.
SourceFile NewSource(const ByteText& text);

// The bytes to write for the editor's text, in the file's own encoding and
// line ends.
std::string SourceBytes(const SourceFile& file, const ByteText& text);

// What the status of a file says of its encoding: "UTF-8", "GBK".
const char* EncodingName(TextEncoding encoding);

// Whether the text reads as UTF-8: every sequence well formed, none over
// U+10FFFF, no surrogates or overlong forms.
bool IsUtf8(std::string_view bytes);

}  // namespace board51
