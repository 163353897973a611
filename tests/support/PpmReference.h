// Reads a binary PPM (P6, maxval 255, comments allowed), the form in which
// netpbm and ImageMagick hand over what they decoded.
#pragma once

#include <string>

#include "tests/support/PngReference.h"

namespace pelora::test {

// False when the file is not such a PPM or is cut short.
[[nodiscard]] bool ReadPpm(const std::string& path, RgbaImage& image);

}  // namespace pelora::test
