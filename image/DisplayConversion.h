// Turning a record into what a display needs: fitted sizes and placements,
// its palette, a 32-bit screen buffer, and conversion to another depth and
// size in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/ImageRecord.h"
#include "image/PixelRows.h"

namespace pelora {

struct FittedSize {
    int width = 0;
    int height = 0;
    bool shrunk = false;
};

// The picture's size when it fits in maxWidth x maxHeight, else its size
// divided by the larger of the two ratios, truncated (never below 1).
[[nodiscard]] FittedSize FitSize(int width, int height, int maxWidth, int maxHeight);

struct Placement {
    int x = 0;  // top-left corner of the drawn picture
    int y = 0;
    int width = 0;  // drawn size
    int height = 0;
    bool shrunk = false;
};

// Where a fitted bitmap draws a picture in a box: shrunk to (size / ratio - 1)
// when it does not fit, else 1:1; centred, the odd pixel to the right and below.
[[nodiscard]] Placement FittedPlacement(int width, int height, int boxLeft, int boxTop,
                                        int boxWidth, int boxHeight);

// The colours of the record's palette in use (biClrUsed entries); empty when
// it has none.
[[nodiscard]] std::vector<RGBQUAD> CreateRecordPalette(const ImageRecord& image);

// The depth ConvertRecord makes of a requested one: 1, 4, 8 or 24.
[[nodiscard]] int ConvertedBitCount(int requested);

// Converts a Complete record in place to depth 1, 4, 8 or 24 (the requested
// depth rounded up to one of them) at width x height. False, with the record
// unchanged, when it is not Complete, a size is not positive or memory runs out.
[[nodiscard]] bool ConvertRecord(ImageRecord& image, int depth, int width, int height);

// The picture of a Complete, normalised record converted as ConvertRecord
// would, into `out` (its own pixels; no frames or sequence), leaving `image`
// as it is. `out` is overwritten, not released. False when ConvertRecord
// would fail.
[[nodiscard]] bool ConvertedCopy(const ImageRecord& image, int depth, int width, int height,
                                 ImageRecord& out);

// The picture as 32-bit pixels (0xAARRGGBB, top row first, `strideBytes`
// apart), the layout of a QImage in Format_RGB32 or Format_ARGB32. Alpha is
// 0xFF unless the picture has an alpha mask. False for an unreadable picture.
[[nodiscard]] bool ToDisplayBuffer(const PictureView& picture, uint32_t* out, size_t strideBytes);

}  // namespace pelora
