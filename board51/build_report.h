#pragma once
// What a build tells the learner, as the toolchain hands it to the editor:
// the messages on the learner's own lines, and which of the learner's lines
// each line of the built text came from. In the browser it is made in the
// compiler's worker and crosses to the page as bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "radixcore/bytetext.h"

namespace board51 {

struct BuildMessage {
  int line;              // the learner's line, from 1; 0: not tied to one
  bool error;            // false: a warning, which does not stop the build
  ByteText text;         // the tool's own words (GBK), without the file and line
  ByteText explanation;  // a short explanation in Chinese, or empty
};

struct BuildReport {
  std::vector<BuildMessage> messages;
  // originalLine[i]: the learner's line of the built text's line i + 1.
  std::vector<int> originalLine;
};

// The report as bytes and back; nothing for bytes that are not a report.
std::string EncodeReport(const BuildReport& report);
std::optional<BuildReport> DecodeReport(std::string_view bytes);

}  // namespace board51
