// Reads one pixel of a record as 8-bit RGBA, whatever its depth: palette
// indices through the palette, 16 and 32 bits through the colour masks.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"
#include "tests/support/PngReference.h"

namespace pelora::test {

// (x, y) with y counted from the top row. Alpha is 0xFF unless alphaMask says otherwise.
[[nodiscard]] uint32_t PixelAt(const BITMAPINFOHEADER& header, const RGBQUAD* palette,
                               const uint8_t* bits, uint32_t redMask, uint32_t greenMask,
                               uint32_t blueMask, uint32_t alphaMask, int x, int y);
[[nodiscard]] uint32_t PixelAt(const ImageRecord& image, int x, int y);

// The whole record as RGBA, top row first.
[[nodiscard]] RgbaImage ToRgba(const ImageRecord& image);

// Per channel absolute difference, the largest of the four.
[[nodiscard]] int ChannelDistance(uint32_t a, uint32_t b);

}  // namespace pelora::test
