// Records made in memory for the savers: flat 16 x 16 blocks of colour, so
// that lossy coders keep them and every block differs from its neighbours.
#pragma once

#include <cstdint>

#include "image/OwnedRecord.h"

namespace pelora::test {

// A Complete record of width x height at depth 1, 2, 4, 8, 16, 24 or 32 with
// the default masks (alpha on 32 bits when withAlpha). Depths up to 8 get a
// palette of 2^depth distinct colours (or the grey ramp when grey).
[[nodiscard]] OwnedRecord MakeBlockRecord(int width, int height, int depth, bool withAlpha = false,
                                          bool grey = false);

}  // namespace pelora::test
