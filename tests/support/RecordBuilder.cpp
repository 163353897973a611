/*
 * Fills a new record with a test picture made of 16 x 16 blocks. BlockValue hashes each block's
 * coordinates into one value, and that value becomes a palette index at low depths or is stored
 * directly as pixel bytes at 16, 24 and 32 bits. Rows are written bottom-up, following the
 * record's layout. The record is marked Complete only once every pixel is written.
 */
#include "tests/support/RecordBuilder.h"

#include <cstdlib>

namespace pelora::test {
namespace {

// The block's value, spread over the whole byte range.
uint32_t BlockValue(int x, int y) {
    // Dividing by 16 gives every pixel in a block the same value, while the multipliers make
    // neighbouring blocks differ across all bits.
    const uint32_t bx = uint32_t(x / 16), by = uint32_t(y / 16);
    return (bx * 2654435761u) ^ (by * 40503u + 0x9E3779B9u) ^ (bx * by * 97u);
}

void PutIndex(uint8_t* row, int x, int depth, uint32_t index) {
    switch (depth) {
        case 1:
            row[x / 8] |= uint8_t((index & 1) << (7 - x % 8));
            break;
        case 2:
            row[x / 4] |= uint8_t((index & 3) << (2 * (x % 4)));
            break;  // first pixel lowest
        case 4:
            row[x / 2] |= uint8_t((index & 15) << (x % 2 == 0 ? 4 : 0));
            break;
        default:
            row[x] = uint8_t(index);
    }
}

}  // namespace

OwnedRecord MakeBlockRecord(int width, int height, int depth, bool withAlpha, bool grey) {
    OwnedRecord owned;
    ImageRecord& image = *owned;
    image.header.biSize = 40;
    image.header.biWidth = width;
    image.header.biHeight = height;
    image.header.biPlanes = 1;
    image.header.biBitCount = uint16_t(depth);
    image.kind = Raster;
    image.imageCount = 1;
    image.bits = AllocatePixels(width, height, depth);
    // A test has no use for a record without pixels, so a failed allocation stops the program.
    if (image.bits == nullptr) std::abort();
    SetMasksByDepth(image, depth, withAlpha);
    if (depth <= 8) {
        const uint32_t entries = 1u << depth;
        image.header.biClrUsed = entries;
        for (uint32_t i = 0; i < entries; ++i) {
            // Grey entries repeat i in all three bytes; other entries scatter i by a
            // multiplicative hash and keep its top 24 bits.
            const uint32_t c = grey ? i * 0x010101u : (i * 0x9E3779B1u) >> 8;
            // RGBQUAD stores blue, green, red, so the low byte of c becomes blue.
            image.palette[i] = RGBQUAD{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
        }
    }
    const int32_t stride = RowStride(width, depth);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.bits + size_t(height - 1 - y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = BlockValue(x, y);
            if (depth <= 8) {
                // The value is reduced to the palette's 2^depth entries.
                PutIndex(row, x, depth, v % (1u << depth));
            } else if (depth == 16) {
                row[2 * x] = uint8_t(v);
                // The top bit of the high byte is cleared, which keeps 16-bit pixels within 5-5-5
                // values.
                row[2 * x + 1] = uint8_t((v >> 8) & 0x7F);
            } else {
                uint8_t* p = row + x * (depth / 8);
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v >> 16);
                // Without alpha the fourth byte is zero.
                if (depth == 32) p[3] = withAlpha ? uint8_t(v >> 24) : 0;
            }
        }
    }
    image.state = Complete;
    return owned;
}

}  // namespace pelora::test
