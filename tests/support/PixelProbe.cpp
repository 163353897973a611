/*
 * Reads single pixels of a bottom-up DIB as 0xAARRGGBB, whatever the depth. Palette depths look
 * the colour up, 24 bits reads BGR bytes, and 16 and 32 bits extract each channel through its mask
 * with Channel. ToRgba applies PixelAt to the whole record, and ChannelDistance gives the largest
 * per-channel difference of two such values.
 */
#include "tests/support/PixelProbe.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace pelora::test {
namespace {

// The field of a mask, widened to 8 bits by rounding value * 255 / max.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint64_t max = uint64_t(mask) >> shift;
    const uint64_t value = (uint64_t(pixel) & mask) >> shift;
    // A 5-bit field scales with rounding: 31 gives (7905 + 15) / 31 = 255, and 16 gives (4080 +
    // 15) / 31 = 132.
    return uint32_t((value * 255 + max / 2) / max);
}

uint32_t FromQuad(const RGBQUAD& q) {
    // The reserved byte of the palette entry is ignored; palette colours are always opaque.
    return 0xFF000000u | uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

}  // namespace

uint32_t PixelAt(const BITMAPINFOHEADER& header, const RGBQUAD* palette, const uint8_t* bits,
                 uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask, int x,
                 int y) {
    const int depth = header.biBitCount;
    const int32_t stride = RowStride(header.biWidth, depth);
    // Rows are stored bottom-up, so y counted from the top maps to row biHeight - 1 - y.
    const uint8_t* row = bits + size_t(header.biHeight - 1 - y) * size_t(stride);
    switch (depth) {
        case 1:
            return FromQuad(palette[(row[x / 8] >> (7 - x % 8)) & 1]);
        case 4:
            return FromQuad(palette[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15]);
        case 8:
            return FromQuad(palette[row[x]]);
        case 24: {
            const uint8_t* p = row + 3 * x;
            return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        case 16:
        case 32: {
            uint32_t value = 0;
            // Only depth / 8 bytes are copied into the zeroed value; on a little-endian host this
            // gives the pixel's value as the masks expect.
            std::memcpy(&value, row + x * (depth / 8), depth / 8);
            const uint32_t alpha = alphaMask != 0 ? Channel(value, alphaMask) : 0xFF;
            return alpha << 24 | Channel(value, redMask) << 16 | Channel(value, greenMask) << 8 |
                   Channel(value, blueMask);
        }
        default:
            // Any other depth, such as 2, is not handled and stops the test program.
            std::abort();
    }
}

uint32_t PixelAt(const ImageRecord& image, int x, int y) {
    return PixelAt(image.header, image.palette, image.bits, image.redMask, image.greenMask,
                   image.blueMask, image.alphaMask, x, y);
}

RgbaImage ToRgba(const ImageRecord& image) {
    RgbaImage out;
    out.width = image.header.biWidth;
    out.height = image.header.biHeight;
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x)
            out.pixels[size_t(y) * out.width + x] = PixelAt(image, x, y);
    }
    return out;
}

int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // All four bytes are compared, so alpha counts too unless the caller has made it equal on
        // both sides.
        const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        if (d > worst) worst = d;
    }
    return worst;
}

}  // namespace pelora::test
