// The WebAssembly build's pairs, made from the engine's own GBK decoder
// (here Node's), against the table iconv gave: every pair the same.
#include <gtest/gtest.h>

#include <cstdio>

#include "radixcore/gbk_table.h"

namespace {

TEST(GbkPairsFromTheEngine, AreIconvsEveryOne) {
  const std::uint16_t* made = gbk_table::Pairs();
  int differing = 0;
  for (unsigned at = 0; at < gbk_table::kLeads * gbk_table::kTrails; ++at) {
    if (made[at] == gbk_table::kPairs[at]) continue;
    if (++differing <= 10) {
      ADD_FAILURE() << std::hex << "pair " << (gbk_table::kFirstLead + at / gbk_table::kTrails) << " "
                    << (gbk_table::kFirstTrail + at % gbk_table::kTrails) << ": U+" << made[at] << ", iconv U+"
                    << gbk_table::kPairs[at];
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(gbk_table::DigestOf(made, gbk_table::kLeads * gbk_table::kTrails), gbk_table::kPairsDigest);
}

}  // namespace
