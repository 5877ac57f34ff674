/*
 * Runs the two steps of a build. PrepareBuild translates the learner's file for SDCC, keeps its
 * line map and turns each dialect problem into an error message. ReadToolOutput comes after the
 * tools have run and replaces those messages with the ones read from the tools' output, mapped
 * through the same line map.
 */
#include "board51/build_steps.h"

#include <utility>

#include "board51/build_messages.h"

namespace board51 {

std::string_view ToolFileName(SourceLanguage language) {
  return language == SourceLanguage::Assembly ? "main.asm" : "main.c";
}

PreparedBuild PrepareBuild(SourceLanguage language, std::string_view source) {
  Translated translated = TranslateForSdcc(language, source);
  PreparedBuild prepared;
  prepared.language = language;
  // The build is worth running only when the translation found no problems.
  prepared.ok = translated.problems.empty();
  prepared.text = std::move(translated.text);
  prepared.report.originalLine = std::move(translated.originalLine);
  for (const DialectProblem& problem : translated.problems) {
    prepared.report.messages.push_back({.line = problem.line, .error = true, .text = problem.message, .explanation = {}});
  }
  return prepared;
}

void ReadToolOutput(PreparedBuild& prepared, std::string_view output) {
  // This assigns rather than appends, so the messages PrepareBuild left are dropped.
  prepared.report.messages =
      ParseBuildMessages(output, prepared.report.originalLine, ToolFileName(prepared.language));
}

}  // namespace board51
