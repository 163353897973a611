// Portable anymaps: bitmaps, greymaps and pixmaps, plain (ASCII) or raw, with
// maximum values up to 255, in and out.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadPnm(const char* path, ImageRecord& image, int option);
// options[0]: 1 writes the plain form, any other non-negative value the raw form.
[[nodiscard]] int SavePnm(const char* path, const ImageRecord& image, const int32_t options[4]);

}  // namespace pelora
