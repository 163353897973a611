// X bitmaps: C source holding the bits, in the 8-bit (char) and the older
// 16-bit (short) form in, the 8-bit form out.
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadXbm(const char* path, ImageRecord& image, int option);
// The array is named after the file; the option words are not used.
[[nodiscard]] int SaveXbm(const char* path, const ImageRecord& image, const int32_t options[4]);

}  // namespace pelora
