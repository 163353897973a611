// Truevision TGA: colour-mapped, true-colour and grey files, raw or
// run-length encoded, in; uncompressed 8-bit mapped or true colour out.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadTga(const char* path, ImageRecord& image, int option);
[[nodiscard]] int SaveTga(const char* path, const ImageRecord& image, const int32_t options[4]);

}  // namespace pelora
