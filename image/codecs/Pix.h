// Alias PIX: run-length packets of 24-bit colour or 8-bit grey in; 24-bit out.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadPix(const char* path, ImageRecord& image, int option);
[[nodiscard]] int SavePix(const char* path, const ImageRecord& image, const int32_t options[4]);

}  // namespace pelora
