// PNG files over libpng: palette, grey (1 to 8 bits), RGB and alpha in;
// every record written back Adam7-interlaced.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadPng(const char* path, ImageRecord& image, int option);
[[nodiscard]] int SavePng(const char* path, const ImageRecord& image, const int32_t options[4]);

}  // namespace pelora
