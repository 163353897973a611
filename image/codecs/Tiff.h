// TIFF files through libtiff: every page of a file in (the first into the
// record, the others as a frame chain), single pages out, uncompressed or
// JPEG-compressed.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadTiff(const char* path, ImageRecord& image, int option);
// options[0]: 0 no compression, 1 JPEG (24-bit records only; palettes stay uncompressed).
[[nodiscard]] int SaveTiff(const char* path, const ImageRecord& image, const int32_t options[4]);

}  // namespace pelora
