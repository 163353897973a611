/*
 * Builds records in memory for tests and reads or writes raw pixel values in them. TestRecord sets
 * up a Complete bottom-up record with a grey palette at palette depths. SetPixel and GetPixel find
 * the row with RowOf and pack or unpack one pixel by depth, with values that are palette indices
 * or raw little-endian pixel bytes.
 */
#include "tests/support/Records.h"

#include <cstring>

namespace pelora::test {

TestRecord::TestRecord(int width, int height, int depth) {
    image.header = BITMAPINFOHEADER{40, width, height, 1, uint16_t(depth), 0, 0, 0, 0, 0, 0};
    // biSizeImage covers the padded rows, so it is RowStride times the height.
    image.header.biSizeImage = uint32_t(RowStride(width, depth) * height);
    if (depth <= 8) {
        const int entries = 1 << depth;
        image.header.biClrUsed = uint32_t(entries);
        for (int i = 0; i < entries; ++i) {
            // An evenly spaced grey ramp: depth 2 gives 0, 85, 170, 255. The entries == 1 guard
            // avoids dividing by zero.
            const auto v = uint8_t(entries == 1 ? 0 : i * 255 / (entries - 1));
            image.palette[i] = RGBQUAD{v, v, v, 0};
        }
    }
    SetMasksByDepth(image, depth, false);
    image.bits = AllocatePixels(width, height, depth);
    image.kind = Raster;
    image.imageCount = 1;
    image.bottomUp = 1;
    image.sourceWidth = width;
    image.sourceHeight = height;
    image.state = Complete;
}

void TestRecord::set(int x, int y, uint32_t value) {
    SetPixel(image, x, y, value);
}
uint32_t TestRecord::get(int x, int y) const {
    return GetPixel(image, x, y);
}

namespace {

uint8_t* RowOf(const ImageRecord& image, int y) {
    const int32_t stride = RowStride(image.header.biWidth, image.header.biBitCount);
    // Row y counted from the top lies at biHeight - 1 - y because the bits are stored bottom-up.
    return image.bits + size_t(image.header.biHeight - 1 - y) * stride;
}

}  // namespace

void SetPixel(ImageRecord& image, int x, int y, uint32_t value) {
    uint8_t* row = RowOf(image, y);
    const int depth = image.header.biBitCount;
    if (depth < 8) {
        const int perByte = 8 / depth;
        // Below 8 bits the first pixel takes the highest bits: at depth 2, x = 5 is the second
        // pixel of byte 1, so the shift is 4 and the mask is 0x30.
        const int shift = 8 - depth * (x % perByte + 1);
        const uint8_t mask = uint8_t(((1 << depth) - 1) << shift);
        // Other pixels sharing the byte keep their bits, and bits of value above depth are dropped
        // by the mask.
        row[x / perByte] = uint8_t((row[x / perByte] & ~mask) | (value << shift & mask));
    } else if (depth == 8) {
        row[x] = uint8_t(value);
    } else if (depth == 16) {
        row[2 * x] = uint8_t(value);
        row[2 * x + 1] = uint8_t(value >> 8);
    } else {
        const int bytes = depth / 8;
        row[bytes * x] = uint8_t(value);
        row[bytes * x + 1] = uint8_t(value >> 8);
        row[bytes * x + 2] = uint8_t(value >> 16);
        // The fourth byte is written only at 32 bits; at 24 bits, bits 24 and up of the value are
        // dropped.
        if (bytes == 4) row[4 * x + 3] = uint8_t(value >> 24);
    }
}

uint32_t GetPixel(const ImageRecord& image, int x, int y) {
    const uint8_t* row = RowOf(image, y);
    const int depth = image.header.biBitCount;
    if (depth < 8) {
        const int perByte = 8 / depth;
        const int shift = 8 - depth * (x % perByte + 1);
        return (row[x / perByte] >> shift) & ((1u << depth) - 1);
    }
    if (depth == 8) return row[x];
    if (depth == 16) return uint32_t(row[2 * x] | row[2 * x + 1] << 8);
    const int bytes = depth / 8;
    uint32_t value = uint32_t(row[bytes * x]) | uint32_t(row[bytes * x + 1]) << 8 |
                     uint32_t(row[bytes * x + 2]) << 16;
    if (bytes == 4) value |= uint32_t(row[4 * x + 3]) << 24;
    return value;
}

}  // namespace pelora::test
