// Sun raster files: 1, 8, 24 and 32 bits, plain or byte-encoded, with no
// colour map, an RGB map or a raw map in; uncompressed 24 bits out.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadSunRaster(const char* path, ImageRecord& image, int option);
// Records of any depth are written at 24 bits; the caller's record is not changed.
[[nodiscard]] int SaveSunRaster(const char* path, const ImageRecord& image,
                                const int32_t options[4]);

}  // namespace pelora
