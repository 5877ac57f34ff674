#pragma once
// The learner's program as the textbooks print it, made readable to SDCC.
//
// Chinese textbooks print their C programs in the C51 dialect (sfr, sbit,
// bit, code, "interrupt 1 using 2", reg52.h, intrins.h) and their assembly in
// the A51 dialect (ORG, EQU, DB, 0FFH, $, END). SDCC reads neither, and a
// learner types a program as printed: the editor's build hands the file to
// TranslateForSdcc first and SDCC what comes out.
//
// A file already written for SDCC comes out byte for byte as it went in: a C
// file in SDCC's own forms (__sbit __at(0x90) LED; __interrupt(1); __code;
// <8052.h>), an assembly file in sdas8051's (.area, .org, .db: any directive
// with a leading dot).
//
// The source's bytes may be UTF-8 or GBK. Comments, string and character
// literals are never changed (except an A51 DB string, which sdas8051 cannot
// take as it stands and gets as the same bytes one by one), and no change
// falls inside a two-byte character.
//
// Lines stay where they were: a C file only gains, after its last line, the
// putchar that the textbooks' library gives printf. An assembly file gains
// a line before its first where its first line is already a statement (to
// open sdas8051's absolute code area), and loses everything after END, which
// A51 never reads.

#include <string>
#include <string_view>
#include <vector>

#include "radixcore/bytetext.h"

namespace board51 {

enum class SourceLanguage { C, Assembly };

// What the learner wrote that SDCC cannot be made to take, or that SDCC would
// take and then hang on (a string literal left open).
struct DialectProblem {
  int line;            // from 1
  ByteText construct;  // the words the learner wrote, in GBK
  ByteText message;    // "第 12 行：……", in GBK
};

struct Translated {
  std::string text;  // for SDCC, in the source's own encoding
  // originalLine[i]: the learner's line (from 1) that line i + 1 of text
  // came from. As many entries as text has lines (a last line without a line
  // end counts).
  std::vector<int> originalLine;
  // A translation with problems is not worth building: the learner should see
  // these instead of what the tools would say about the same places.
  std::vector<DialectProblem> problems;
};

Translated TranslateForSdcc(SourceLanguage language, std::string_view source);

}  // namespace board51
