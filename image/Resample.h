// Scaling of pictures to another size, for thumbnails, fitted views and
// ConvertRecord.
#pragma once

#include <cstdint>

#include "image/PixelRows.h"

namespace pelora {

// Scales the picture to width x height 24-bit rows (bottom-up, `stride` bytes
// apart): along a dimension that shrinks, each target pixel is the average of
// all the source pixels that fall into it (a box filter); along one that
// grows, source pixels are repeated. Returns false for an unreadable source.
[[nodiscard]] bool BoxResampleToBgr(const RowDecoder& source, int width, int height, uint8_t* out,
                                    int32_t stride);

// Source column (or row) of target pixel i when n target pixels sample
// `sourceSize` ones by the nearest pixel: the one under the target's centre.
[[nodiscard]] inline int NearestSource(int i, int n, int sourceSize) {
    return int((int64_t(2 * i + 1) * sourceSize) / (2 * int64_t(n)));
}

}  // namespace pelora
