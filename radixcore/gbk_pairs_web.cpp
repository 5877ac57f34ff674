// The pairs' table of the WebAssembly build, made from the browser's own
// GBK decoder (gbk_table.h says why and how it matches iconv).
#include <emscripten/emscripten.h>

#include <vector>

#include "radixcore/gbk_table.h"

namespace gbk_table {
namespace {

// Every pair decoded at once, each followed by a line feed, which no pair
// holds: a pair that is no character decodes to U+FFFD, followed by its
// trail byte where that is ASCII (the decoder reads it again), so the
// pieces between the line feeds stay one to a pair. 0 when this engine
// has no GBK decoder.
EM_JS(int, DecodeGbkPairs, (std::uint16_t * out, int leads, int trails, int firstLead, int firstTrail), {
  var decoder;
  try {
    decoder = new TextDecoder('gbk');
  } catch (error) {
    return 0;
  }
  var count = leads * trails;
  var bytes = new Uint8Array(count * 3);
  for (var at = 0; at < count; ++at) {
    bytes[3 * at] = firstLead + Math.floor(at / trails);
    bytes[3 * at + 1] = firstTrail + at % trails;
    bytes[3 * at + 2] = 10;
  }
  var pieces = decoder.decode(bytes).split('\n');
  if (pieces.length !== count + 1) return 0;
  for (var at = 0; at < count; ++at) {
    var piece = pieces[at];
    HEAPU16[(out >> 1) + at] = piece.length === 1 && piece !== '\uFFFD' ? piece.charCodeAt(0) : 0;
  }
  return 1;
});

// Said where the page's errors are heard: the tests of every engine fail
// on it.
EM_JS(void, ReportDifferentPairs, (), {
  console.error('GBK: this browser decodes GBK otherwise than the desktop build; Chinese text may show as "?"');
});

}  // namespace

const std::uint16_t* Pairs() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> pairs(kLeads * kTrails, 0);
    if (DecodeGbkPairs(pairs.data(), kLeads, kTrails, kFirstLead, kFirstTrail)) {
      for (std::size_t run = 0; run < kUnmappedRunCount; ++run) {
        for (unsigned at = kUnmappedRuns[run].first; at <= kUnmappedRuns[run].last; ++at) pairs[at] = 0;
      }
    }
    if (DigestOf(pairs.data(), pairs.size()) != kPairsDigest) ReportDifferentPairs();
    return pairs;
  }();
  return table.data();
}

}  // namespace gbk_table
