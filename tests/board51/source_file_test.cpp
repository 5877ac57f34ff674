// A learner's file opened in the editor and saved again: the encoding and
// line ends it came with, and the very bytes when nothing changed.
#include "board51/source_file.h"

#include <gtest/gtest.h>

#include "radixcore/gbk.h"

namespace board51 {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
  bool windowsLineEnds;
  ByteText shown;  // what the editor shows: GBK, "\r\n" between lines
};

// The source is UTF-8: a plain literal is the UTF-8 file, _gbk the GBK one.
const std::string kMark = "\xEF\xBB\xBF";
const Case kCases[] = {
    {"UTF-8 with Unix line ends", "// 灯\nP1 = 0;\n", TextEncoding::kUtf8, false, "// 灯\r\nP1 = 0;\r\n"_gbk},
    {"GBK with Windows line ends", "// 灯\r\nP1 = 0;\r\n"_gbk, TextEncoding::kGbk, true, "// 灯\r\nP1 = 0;\r\n"_gbk},
    {"UTF-8 with its mark", kMark + "// 灯\r\n", TextEncoding::kUtf8WithMark, true, "// 灯\r\n"_gbk},
    {"plain ASCII", "void main(void) {}\n", TextEncoding::kUtf8, false, "void main(void) {}\r\n"},
    {"an overlong sequence is no UTF-8", "// \xC0\xAF\n", TextEncoding::kGbk, false, "// \xC0\xAF\r\n"},
    {"an old Mac's line ends", "a\rb\r", TextEncoding::kUtf8, false, "a\r\nb\r\n"},
};

TEST(SourceFile, OpensInItsEncodingAndSavesBackUnchanged) {
  for (const Case& c : kCases) {
    const OpenedSource opened = OpenSource("main.c", c.bytes);
    ASSERT_TRUE(opened.ok) << c.name;
    EXPECT_EQ(opened.file.encoding, c.encoding) << c.name;
    EXPECT_EQ(opened.file.windowsLineEnds, c.windowsLineEnds) << c.name;
    EXPECT_EQ(opened.file.text, c.shown) << c.name;
    EXPECT_EQ(SourceBytes(opened.file, opened.file.text), c.bytes) << c.name << ": the very bytes read";
  }
}

TEST(SourceFile, AnEditIsSavedInTheFilesOwnEncodingAndLineEnds) {
  struct Edit {
    const char* name;
    std::string bytes;
    std::string saved;  // after a line "// 改" is added at the end
  };
  const Edit edits[] = {
      {"UTF-8, Unix", "a\n", "a\n// 改\n"},
      {"GBK, Windows", "灯\r\n"_gbk, "灯\r\n// 改\r\n"_gbk},
      {"UTF-8 with its mark", kMark + "a\n", kMark + "a\n// 改\n"},
  };
  for (const Edit& edit : edits) {
    const OpenedSource opened = OpenSource("main.c", edit.bytes);
    ASSERT_TRUE(opened.ok) << edit.name;
    EXPECT_EQ(SourceBytes(opened.file, opened.file.text + "// 改\r\n"_gbk), edit.saved) << edit.name;
  }
  // A new file is UTF-8 with Unix line ends.
  EXPECT_EQ(SourceBytes(NewSource("x"), "// 改\r\ny"_gbk), "// 改\ny");
}

TEST(SourceFile, CharactersGbkLacksAreNamedByLineAndKeptWhenUnchanged) {
  const std::string bytes = "a\nb 😀\n";  // GBK has no emoji
  const OpenedSource opened = OpenSource("main.c", bytes);
  ASSERT_TRUE(opened.ok);
  EXPECT_NE(opened.message.find("第 2 行"_gbk), ByteText::npos) << Utf8FromGbk(opened.message);
  EXPECT_EQ(SourceBytes(opened.file, opened.file.text), bytes);
}

TEST(SourceFile, WhatIsNoSourceIsRefusedWithAReason) {
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {{"a zero byte", std::string("int x;\0", 7)}, {"larger than any source", std::string(kMaxSourceBytes + 1, 'x')}};
  for (const auto& file : refused) {
    const OpenedSource opened = OpenSource("main.c", file.bytes);
    EXPECT_FALSE(opened.ok) << file.name;
    EXPECT_NE(opened.message.find("main.c"), ByteText::npos) << file.name;
  }
}

}  // namespace
}  // namespace board51
