// The board's steps around SDCC's tools (build_steps.h), built for the
// browser's compiler worker (web/sdcc/sdcc-pipeline.js): it hands the
// learner's file to board51_prepare, builds what comes out, and hands what
// the tools printed to board51_read_output. One build at a time; each
// answer lives until the next call.
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

#include "board51/build_steps.h"

namespace {

board51::PreparedBuild current;
std::string answer;

const char* Answer(std::string bytes, int* length) {
  answer = std::move(bytes);
  *length = static_cast<int>(answer.size());
  return answer.data();
}

}  // namespace

extern "C" {

// language: 0 C, 1 assembly. The answer: "1" and the text for the tools,
// or "0" and the report (build_report.h) of what keeps the file from them.
EMSCRIPTEN_KEEPALIVE const char* board51_prepare(int language, const char* source, int size, int* length) {
  current = board51::PrepareBuild(language == 1 ? board51::SourceLanguage::Assembly : board51::SourceLanguage::C,
                                  std::string_view(source, static_cast<std::size_t>(size)));
  return Answer(current.ok ? "1" + current.text : "0" + board51::EncodeReport(current.report), length);
}

// The report of the build board51_prepare began, from what the tools printed.
EMSCRIPTEN_KEEPALIVE const char* board51_read_output(const char* output, int size, int* length) {
  board51::ReadToolOutput(current, std::string_view(output, static_cast<std::size_t>(size)));
  return Answer(board51::EncodeReport(current.report), length);
}

}
