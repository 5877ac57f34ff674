#pragma once
// The steps of a build around SDCC's tools, the same in both toolchains (on
// the desktop's build thread, in the browser's compiler worker): the
// learner's file made ready for the tools (the textbooks' C51 and A51 made
// into SDCC's forms, dialect.h), and what the tools then print made into
// messages on the learner's own lines (build_messages.h).

#include <string>
#include <string_view>

#include "board51/build_report.h"
#include "board51/dialect.h"

namespace board51 {

struct PreparedBuild {
  // false: the file has what cannot be made SDCC's (report.messages says
  // what, where); the tools are not worth running.
  bool ok = false;
  SourceLanguage language = SourceLanguage::C;
  std::string text;    // what the tools read, as main.c or main.asm
  BuildReport report;  // the built text's lines; the messages once known
};

PreparedBuild PrepareBuild(SourceLanguage language, std::string_view source);
// The tools' output, read onto the learner's lines into prepared.report.
void ReadToolOutput(PreparedBuild& prepared, std::string_view output);
// The name the tools are given the file by.
std::string_view ToolFileName(SourceLanguage language);

}  // namespace board51
