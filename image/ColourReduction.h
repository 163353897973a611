// Reducing colours to a palette: nearest-entry mapping, palettes built from a
// picture (median cut), and error diffusion.
#pragma once

#include <cstdint>
#include <vector>

#include "image/ImageRecord.h"

namespace pelora {

// The 16 standard VGA colours in their usual order.
[[nodiscard]] const RGBQUAD* VgaPalette();

// Index of the palette entry nearest to a colour (squared distance; the first
// of equals wins).
[[nodiscard]] uint8_t NearestEntry(const RGBQUAD* palette, int entries, uint8_t blue, uint8_t green,
                                   uint8_t red);

// Up to `colours` entries that represent the picture (blue, green, red rows
// of width x height, `stride` bytes apart), by median cut over its colours.
[[nodiscard]] std::vector<RGBQUAD> MedianCutPalette(const uint8_t* bgr, int width, int height,
                                                    int32_t stride, int colours);

// Maps blue, green, red rows to palette indices (one byte a pixel, `width`
// bytes a row) with Floyd-Steinberg error diffusion, or to the nearest entry
// when diffuse is false.
void ReduceToPalette(const uint8_t* bgr, int width, int height, int32_t stride,
                     const RGBQUAD* palette, int entries, bool diffuse, uint8_t* indices);

// Black and white by luminance, with error diffusion: 0 black, 1 white.
void ReduceToBlackAndWhite(const uint8_t* bgr, int width, int height, int32_t stride,
                           uint8_t* indices);

}  // namespace pelora
