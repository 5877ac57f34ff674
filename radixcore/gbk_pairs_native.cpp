// The desktop's tables are the generated ones as they stand.
#include "radixcore/gbk_table.h"

namespace gbk_table {

const std::uint16_t* Pairs() { return kPairs; }

}  // namespace gbk_table
