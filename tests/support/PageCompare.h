// Compares a loaded picture (the record or one frame of its chain) with a
// reference decode, for codecs whose pages other programs can decode too.
#pragma once

#include <gtest/gtest.h>

#include "image/ImageRecord.h"
#include "tests/support/PngReference.h"

namespace pelora::test {

// Page 0 is the record, page n the frame with index n; an empty image when
// there is no such page.
[[nodiscard]] RgbaImage PageRgba(const ImageRecord& image, int page);

// Same size, and every channel within tolerance. Grey pictures of fewer than
// 256 levels are compared by grey level (their palette ramp need not be the
// reference's), colour only where the picture is opaque, alpha everywhere.
[[nodiscard]] ::testing::AssertionResult SamePixels(const ImageRecord& image, int page,
                                                    const RgbaImage& reference, int tolerance);

}  // namespace pelora::test
