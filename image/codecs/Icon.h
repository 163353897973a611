// Windows icons (ico) and cursors (cur): every image of the file, drawn as it
// would look on a white background. There are no writers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadIcon(const char* path, ImageRecord& image, int option);
[[nodiscard]] int LoadCursor(const char* path, ImageRecord& image, int option);

// The same as the loaders on a file already in memory (call it through
// GuardedLoad); fileType is 1 for an icon, 2 for a cursor.
[[nodiscard]] int DecodeIconFile(const uint8_t* data, size_t size, int fileType,
                                 ImageRecord& image);

// Where one picture of an icon image goes: the record or a frame.
struct IconTarget {
    BITMAPINFOHEADER& header;
    RGBQUAD* palette;
    uint8_t*& bits;
    uint32_t* masks[4];  // red, green, blue, alpha
    int32_t& bottomUp;
};
[[nodiscard]] IconTarget TargetOf(ImageRecord& image);
[[nodiscard]] IconTarget TargetOf(FrameRecord& frame);

// Turns one icon image (a 40-byte bitmap header, colour table, XOR bitmap
// and AND mask, all inside data[0, size)) into pixels: 0, 2 when damaged or
// not a bitmap (PNG images included), 4 when out of memory. `pixelBytes`
// counts the pixel memory of the whole file, which may not pass the limit of
// one picture: directory entries can all point at the same image data.
[[nodiscard]] int DecodeIconImage(const uint8_t* data, size_t size, IconTarget target,
                                  size_t& pixelBytes);

}  // namespace pelora
