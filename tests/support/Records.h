// Small records made in tests, released when they go out of scope.
#pragma once

#include <cstdint>

#include "image/OwnedRecord.h"

namespace pelora::test {

struct TestRecord {
    // A Complete record of width x height at depth with zeroed pixels, the
    // masks of its depth and, up to 8 bits, a grey palette of 2^depth entries.
    TestRecord(int width, int height, int depth);
    TestRecord(const TestRecord&) = delete;
    TestRecord& operator=(const TestRecord&) = delete;

    // Pixel (x, y), y from the top row: 0xRRGGBB for 24 and 32 bits, a palette
    // index up to 8 bits, the raw value at 16 bits.
    void set(int x, int y, uint32_t value);
    [[nodiscard]] uint32_t get(int x, int y) const;

    OwnedRecord owned;
    ImageRecord& image = *owned;
};

// The same accessors on any record of depth 1 to 32.
void SetPixel(ImageRecord& image, int x, int y, uint32_t value);
[[nodiscard]] uint32_t GetPixel(const ImageRecord& image, int x, int y);

}  // namespace pelora::test
